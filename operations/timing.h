#pragma once
// The fixed waits of PrnSetup's operations. The window's state carries one
// table; the defaults are the documented values and one test pins them.

namespace prn {

struct OperationTiming {
    int blockStepMs = 200;        // before each block transfer
    int writeReplyDelayMs = 500;  // between sending a block write and reading its reply
    int headSerialWaitMs = 100;
    int waitForPrinterFirstMs = 5000;
    int waitForPrinterRetryMs = 2000;
    int waitForPrinterTries = 11;
    int statusPollMs = 3000;          // the status monitor's interval
    int statusRefusalPauseMs = 1000;  // after the printer refused a status poll
};

}  // namespace prn
