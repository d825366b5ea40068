#include "link/context.h"

#include "link/echo.h"

namespace prn {

LinkServices DefaultLinkServices(UsbShare share) {
    // One spooler and one device list for the life of the process; both
    // look their sources up afresh on every call (the spooler even decides
    // on every call between the description file and CUPS).
    static const std::unique_ptr<Spooler> spooler = MakeDefaultSpooler();
    static const std::unique_ptr<UsbPrinterDevices> usb = MakeDefaultUsbPrinterDevices();
    LinkServices s;
    s.spooler = spooler.get();
    s.usb = usb.get();
    s.usbShare = share;
    return s;
}

LinkContext::LinkContext(const LinkServices& services)
    : module(services.modulePort, services.timing), services_(services) {
    if (!services_.echo)
        services_.echo = [timing = services.timing](const std::string& address) {
            return RunEchoProbe(address, timing);
        };
}

LinkContext::~LinkContext() {
    module.Shutdown();
}

}  // namespace prn
