/*
 * Checks and changes the printer's service password over a one-shot LinkConnection. The check
 * sends a read-item packet and rejects a failed, refused or empty reply. It then copies at most
 * six password bytes and compares their UTF-8 form with the typed text. The change converts the
 * new password to the code page, zero-fills it into a six-byte field and sends it without reading
 * an answer.
 */
#include "operations/password.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "link/connection.h"
#include "link/packets.h"
#include "link/reply.h"
#include "platform/codepage.h"
#include "platform/settings.h"

namespace prn {
namespace {

void ShowError(MessageOwner& owner, const std::string& text) {
    owner.MessageBox(msg::kErrorCaption, text, MessageIcon::Error, MessageButtons::Ok);
}

}  // namespace

bool VerifyServicePassword(MessageOwner& owner, const LinkServices& services,
                           const std::string& queue, const std::string& typed,
                           const std::string& wrongText) {
    // An empty typed password fails with no message and no connection opened.
    if (typed.empty()) return false;
    const auto packet = BuildPacket(cmd::ReadItem, type::ItemPassword);
    if (packet.empty()) return false;

    LinkConnection link(services);
    // Only 1 counts as an open link; any other result is reported as an interrupted connection.
    if (link.Open(queue) != 1) {
        ShowError(owner, msg::ConnectionInterrupted());
        return false;
    }
    const auto [result, reply] = link.ExchangeOnce(packet);
    if (result < 0) {
        ShowError(owner, msg::ConnectionInterrupted());
        return false;
    }
    // The refusal check comes before the empty-reply check, so a refusal gets the busy message.
    if (RefusalReply(reply.data(), reply.size())) {
        ShowError(owner, msg::InterfaceBusy());
        return false;
    }
    // The printer closed the link without an answer (TCP): as good as a cut cable.
    if (reply.empty()) {
        ShowError(owner, msg::ConnectionInterrupted());
        return false;
    }

    // At most six bytes, in an area that stays zero-terminated.
    std::array<char, kServicePasswordSize + 1> stored{};
    const size_t announced = ItemDataLength(reply.data(), reply.size());
    const size_t available = reply.size() > reply::kItemData ? reply.size() - reply::kItemData : 0;
    // The copy takes the smallest of the announced length, the bytes after kItemData and six. For
    // example, a reply announcing 8 with 10 bytes after the offset copies 6. A reply no longer
    // than kItemData copies nothing, so text is empty and cannot equal the non-empty typed
    // password.
    const size_t n = std::min({announced, available, kServicePasswordSize});
    if (n > 0) std::memcpy(stored.data(), reply.data() + reply::kItemData, n);
    const std::string text = CodePageToUtf8(stored.data(), settings::CodePage());
    if (text == typed) return true;
    ShowError(owner, wrongText);
    return false;
}

bool WriteServicePassword(MessageOwner& owner, const LinkServices& services,
                          const std::string& queue, const std::string& newPassword) {
    if (newPassword.empty()) return false;
    const std::string bytes = Utf8ToCodePage(newPassword, settings::CodePage());
    // The limit counts code-page bytes, not characters. Three characters that take two bytes each
    // already fill the six.
    if (bytes.size() > kServicePasswordSize) {
        ShowError(owner, msg::kPasswordTooLong);
        return false;
    }
    // Zero-initialised, so a shorter password is padded with zero bytes.
    std::array<uint8_t, kServicePasswordSize> field{};
    std::memcpy(field.data(), bytes.data(), bytes.size());
    const auto packet = BuildPacket(cmd::WriteItem, type::WriteItemPassword, field);
    if (packet.empty()) return false;

    LinkConnection link(services);
    if (link.Open(queue) != 1) {
        ShowError(owner, msg::ConnectionInterrupted());
        return false;
    }
    // Only a send failure is reported, so true means the packet left, not that the printer applied
    // it.
    if (link.SendAndClose(packet) < 0) {
        ShowError(owner, msg::ConnectionInterrupted());
        return false;
    }
    return true;
}

}  // namespace prn
