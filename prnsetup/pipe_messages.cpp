/*
 * Decodes one connection's bytes as UTF-16LE text, cuts it at the first zero code unit and
 * classifies it by its leading keyword.
 */
#include "prnsetup/pipe_messages.h"

#include <algorithm>

#include "platform/utf.h"

namespace prn::pipemsg {
namespace {

bool StartsWith(std::u16string_view text, std::u16string_view word) {
    // substr clamps to the text's length, so a text shorter than word compares unequal instead of
    // throwing.
    return text.substr(0, word.size()) == word;
}

}  // namespace

Message ReadMessage(const uint8_t* bytes, size_t count) {
    Message m;
    m.text = LeBytesToUtf16(bytes, count);
    // find gives npos when there is no zero, so min keeps the whole text. Otherwise it drops the
    // zero-filled tail of the buffer.
    m.text.resize(std::min(m.text.size(), m.text.find(u'\0')));
    // Keywords match as prefixes, so "Exit/" counts as Exit. Text matching none stays Kind::Other.
    if (StartsWith(m.text, kUpdateStatus))
        m.kind = Kind::UpdateStatus;
    else if (StartsWith(m.text, kEndPrintJob))
        m.kind = Kind::EndPrintJob;
    else if (StartsWith(m.text, kStartPrintJob))
        m.kind = Kind::StartPrintJob;
    else if (StartsWith(m.text, kExit))
        m.kind = Kind::Exit;
    return m;
}

}  // namespace prn::pipemsg
