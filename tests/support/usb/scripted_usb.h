#pragma once
// A scripted USB printer for the real libusb: a umockdev testbed presents
// printer-class devices (class 7, bulk OUT 0x01, bulk IN 0x82) and answers
// their usbfs requests from a handler connected to the simulated printer's
// engine. Bulk OUT bytes go through a simulator session, its replies come
// back on bulk IN, and the vendor control request is answered from the
// engine's device status, so every packet form is the simulator's.
//
// The process must run under umockdev's preload library (ctest runs the
// tests under umockdev-wrapper); programs it starts inherit the testbed.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "sim/config.h"
#include "sim/engine.h"

namespace prn::test {

struct ScriptedUsbConfig {
    uint8_t port = 1;               // port on the root hub of bus 1
    std::string serial = "SN0001";  // the serial string descriptor; empty: none
    bool usblpBound = true;         // usblp holds the interface until claimed
    sim::SimConfig sim;             // the engine's configuration
};

class ScriptedUsbPrinter {
  public:
    virtual ~ScriptedUsbPrinter() = default;
    virtual sim::Engine& Engine() = 0;
    virtual bool UsblpBound() const = 0;
    virtual bool Claimed() const = 0;
    // Times usblp was detached and re-attached.
    virtual int Detaches() const = 0;
    virtual int Attaches() const = 0;
    // Bulk IN transfers are never answered while set.
    virtual void SetSilent(bool silent) = 0;
    // While set, bulk IN transfers take reply bytes but do not end (a reply
    // that fills whole packets and sends no short one): the host's time
    // limit ends them.
    virtual void SetHoldIn(bool hold) = 0;
    // The next bulk OUT (out) or bulk IN transfer ends in a stall.
    virtual void StallNext(bool out) = 0;
    // Stalls answered since the start, and halts cleared.
    virtual int HaltsCleared() const = 0;
    // Pulls the plug: transfers waiting fail, every later request fails.
    virtual void Unplug() = 0;
    // Waits until a bulk IN transfer is waiting on the device.
    virtual bool WaitForPendingRead(std::chrono::milliseconds timeout) const = 0;
    virtual std::string KernelName() const = 0;  // "1-N"
};

class UsbTestbed {
  public:
    // False from Ok() when not in a umockdev environment.
    UsbTestbed();
    ~UsbTestbed();
    UsbTestbed(const UsbTestbed&) = delete;
    UsbTestbed& operator=(const UsbTestbed&) = delete;

    bool Ok() const;
    std::string Error() const;
    // Adds a printer on bus 1; nullptr (see Error) when it cannot be set up.
    ScriptedUsbPrinter* Add(const ScriptedUsbConfig& config);

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace prn::test
