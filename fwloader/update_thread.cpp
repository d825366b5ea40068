#include "fwloader/update_thread.h"

#include <array>
#include <cstdio>
#include <vector>

#include "fwloader/firmware_file.h"
#include "fwloader/ready_check.h"
#include "fwloader/texts.h"
#include "link/connection.h"
#include "link/reply.h"

namespace prn {
namespace {

// How the transfer ended, and the message that says so.
struct Ending {
    UpdateOutcome outcome;
    const char* title;
    const char* text;
};

// Steps up to the result message. The file and the link are closed when it
// returns, before the message is shown.
Ending SendFirmware(const UpdateRequest& request, const LinkServices& services,
                    UpdateWindow& window) {
    window.ShowProgress(true);
    window.ShowHelp(false);

    FirmwareFile file;
    if (const FileStatus status = file.Open(request.path); status != FileStatus::Ok)
        return {UpdateOutcome::FileUnreadable, fwtext::kTitleError, FileStatusText(status)};

    LinkConnection link(services);
    if (link.Open(request.queue) != 1)
        return {UpdateOutcome::NoPrinter, fwtext::kNoPrinter, fwtext::kNoPrinter};

    if (request.mode == UpdateMode::Normal && !CheckPrinterReady(link, request.readyCheck))
        return {UpdateOutcome::NotReady, fwtext::kNotReady, fwtext::kNotReady};

    std::vector<uint8_t> image;
    {
        std::vector<uint8_t> content;
        if (const FileStatus status = file.ReadAll(content); status != FileStatus::Ok)
            return {UpdateOutcome::FileUnreadable, fwtext::kTitleError, FileStatusText(status)};
        image = FirmwareImage(content, request.mode);
    }

    const int32_t total = static_cast<int32_t>(image.size());
    int32_t chunk = ChunkSize(total);
    window.SetProgressRange(0, total);
    window.SetProgressPosition(0);
    window.SetProgressStep(chunk);
    window.SetPercentText(PercentText(0));

    // Only a USB printer can take raw firmware in its update mode.
    if (request.mode == UpdateMode::Root && link.Kind() == PortKind::Network)
        return {UpdateOutcome::WrongPortType, fwtext::kWrongPortType, fwtext::kWrongPortType};

    int32_t sent = 0;
    for (int k = 0; sent < total; ++k) {
        const int32_t remaining = total - sent;
        if (chunk >= remaining) {
            chunk = remaining;
            window.SetProgressStep(chunk);
        }
        const int result =
            link.Send(std::span<const uint8_t>(image.data() + sent, static_cast<size_t>(chunk)));
        if (result <= 0)
            return {UpdateOutcome::SendFailed, fwtext::kTitleError, fwtext::kSendFailed};
        sent += result;
        window.StepProgress();
        window.SetPercentText(PercentText(k));
    }

    if (request.mode == UpdateMode::Normal) {
        // The printer answers the image once. A late or missing answer
        // changes nothing, nor does a printer that closes the link after
        // taking every byte (it may be restarting into the new firmware);
        // only a refusal (on TCP it may come with the refusals of the image
        // bytes that followed the header) says it did not take the image.
        const auto [got, reply] = link.Receive();
        if (got > 0 && RefusalReply(reply.data(), 1))
            return {UpdateOutcome::SendFailed, fwtext::kTitleError, fwtext::kSendFailed};
    }
    return {UpdateOutcome::Sent, fwtext::kTitleFinish, fwtext::kSent};
}

}  // namespace

LinkServices FwLoaderLinkServices() {
    return DefaultLinkServices(UsbShare::Exclusive);
}

std::string PercentText(int value) {
    char text[16];
    std::snprintf(text, sizeof text, fwtext::kPercentFormat, value);
    return text;
}

UpdateOutcome UpdateThread(const UpdateRequest& request, const LinkServices& services,
                           UpdateWindow& window) {
    const Ending ending = SendFirmware(request, services, window);
    const UpdateOutcome outcome = ending.outcome;
    window.MessageBox(ending.title, ending.text,
                      outcome == UpdateOutcome::Sent ? UpdateIcon::Information : UpdateIcon::Error);
    // The end step, on every path: back to the idle window.
    window.SetProgressPosition(0);
    window.ShowProgress(false);
    window.EnableControls(true);
    window.ShowHelp(true);
    return outcome;
}

}  // namespace prn
