#include "fwloader/update_thread.h"

#include <array>
#include <cstdio>
#include <vector>

#include "fwloader/firmware_file.h"
#include "fwloader/ready_check.h"
#include "fwloader/texts.h"
#include "link/open_link.h"
#include "link/reply.h"
#include "link/transfers.h"

namespace prn {
namespace {

void Fail(UpdateWindow& window, const char* title, const char* text) {
    window.MessageBox(title, text, UpdateIcon::Error);
}

// Steps up to the result message; the caller runs the end step.
UpdateOutcome SendFirmware(const UpdateRequest& request, const LinkServices& services,
                           UpdateWindow& window) {
    window.ShowProgress(true);
    window.ShowHelp(false);
    LinkContext context(services);

    FirmwareFile file;
    if (const FileStatus status = file.Open(request.path); status != FileStatus::Ok) {
        Fail(window, fwtext::kTitleError, FileStatusText(status));
        return UpdateOutcome::FileUnreadable;
    }

    LinkHandle handle = kNoLink;
    PortKind kind = PortKind::None;
    if (OpenLink(context, request.queue, &handle, &kind, OpenMode::Connect) != 1) {
        file.Close();
        CloseLink(&context, &handle, kind, false);
        Fail(window, fwtext::kNoPrinter, fwtext::kNoPrinter);
        return UpdateOutcome::NoPrinter;
    }
    // Closes the link on any path that has not closed it already.
    LinkGuard guard(context, handle, kind);

    if (request.mode == UpdateMode::Normal && !CheckPrinterReady(&handle, kind)) {
        file.Close();
        CloseLink(&context, &handle, kind, false);
        Fail(window, fwtext::kNotReady, fwtext::kNotReady);
        return UpdateOutcome::NotReady;
    }

    std::vector<uint8_t> image;
    {
        std::vector<uint8_t> content;
        if (const FileStatus status = file.ReadAll(content); status != FileStatus::Ok) {
            CloseLink(&context, &handle, kind, false);
            Fail(window, fwtext::kTitleError, FileStatusText(status));
            return UpdateOutcome::FileUnreadable;
        }
        image = FirmwareImage(content, request.mode);
    }

    const int32_t total = static_cast<int32_t>(image.size());
    int32_t chunk = ChunkSize(total);
    window.SetProgressRange(0, total);
    window.SetProgressPosition(0);
    window.SetProgressStep(chunk);
    window.SetPercentText(PercentText(0));

    // Only a USB printer can take raw firmware in its update mode.
    if (request.mode == UpdateMode::Root && kind == PortKind::Network) {
        CloseLink(&context, &handle, kind, false);
        Fail(window, fwtext::kWrongPortType, fwtext::kWrongPortType);
        return UpdateOutcome::WrongPortType;
    }

    int32_t sent = 0;
    for (int k = 0; sent < total; ++k) {
        const int32_t remaining = total - sent;
        if (chunk >= remaining) {
            chunk = remaining;
            window.SetProgressStep(chunk);
        }
        int32_t written = 0;
        const int result = SendData(&handle, kind, image.data() + sent, chunk, &written);
        if (result <= 0) {
            CloseLink(&context, &handle, kind, false);
            Fail(window, fwtext::kTitleError, fwtext::kSendFailed);
            return UpdateOutcome::SendFailed;
        }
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
        std::array<uint8_t, kReceiveArea> reply{};
        uint8_t* replySlot = reply.data();
        int32_t replySize = static_cast<int32_t>(reply.size());
        const int got = ReceiveAndClose(&handle, kind, &replySlot, &replySize);
        if (got > 0 && RefusalReply(reply.data(), 1)) {
            Fail(window, fwtext::kTitleError, fwtext::kSendFailed);
            return UpdateOutcome::SendFailed;
        }
    }
    CloseLink(&context, &handle, kind, false);
    window.MessageBox(fwtext::kTitleFinish, fwtext::kSent, UpdateIcon::Information);
    return UpdateOutcome::Sent;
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
    const UpdateOutcome outcome = SendFirmware(request, services, window);
    // The end step, on every path: back to the idle window.
    window.SetProgressPosition(0);
    window.ShowProgress(false);
    window.EnableControls(true);
    window.ShowHelp(true);
    return outcome;
}

}  // namespace prn
