#pragma once
// Every fixed wait of the printer link, in one table. A copy travels with
// the link services (and with each open link), so a program or a test sets
// its waits where it builds its services; the defaults are the documented
// values and one test pins them.

#include <cstdint>

namespace prn {

struct LinkTiming {
    // Transfers.
    int usbExchangeStepMs = 3000;  // ExchangeOnce / Exchange, per USB step
    int usbStepMs = 5000;          // the other transfers, per USB step
    int tcpReplyWindowMs = 5000;   // every receiving transfer over TCP
    int tcpPollMs = 200;           // wait between receive attempts over TCP
    int tcpConnectMs = 5000;       // raw TCP connect
    int tcpSendWindowMs = 5000;    // a socket that accepts nothing this long fails the send
    // Echo probe.
    int echoAttempts = 4;
    int echoTimeoutMs = 1000;
    int echoSliceMs = 100;
    // Network module protocol.
    int moduleReplyMs = 500;
    int moduleThreadStartMs = 3000;
    int moduleLookupPauseMs = 100;  // after each local address
    int moduleLockRetryMs = 5;
};

}  // namespace prn
