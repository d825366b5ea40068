#pragma once
// Every fixed wait of the printer link and of the printer operations, in one
// table. The defaults are the documented values; tests shrink the table to
// run quickly and one test pins the defaults.

namespace prn {

struct Timing {
    // Link transfers.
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
    // Printer operations.
    int blockStepMs = 200;        // before each block transfer
    int writeReplyDelayMs = 500;  // between sending a block write and reading its reply
    int headSerialWaitMs = 100;
    int waitForPrinterFirstMs = 5000;
    int waitForPrinterRetryMs = 2000;
    int waitForPrinterTries = 11;
    int statusPollMs = 3000;          // the status monitor's interval
    int statusRefusalPauseMs = 1000;  // after the printer refused a status poll
    int displayRefreshMs = 100;       // display timer when a refresh begins
    int displayAfterPollMs = 200;     // display timer after each poll
    // Firmware update.
    int readyCheckAttempts = 5;
    int readyCheckDelayMs = 100;
    int readyCheckRetryMs = 1000;
};

// The table in force (a copy; safe from any thread).
Timing CurrentTiming();
// Replaces the table; tests call it before they start workers.
void SetTiming(const Timing& timing);
// Puts the documented defaults back.
void ResetTiming();

}  // namespace prn
