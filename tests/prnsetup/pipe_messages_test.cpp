// The bytes of one pipe connection read as a message: UTF-16LE text up to
// its first zero code unit, recognised by how it begins.

#include "prnsetup/pipe_messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace prn {
namespace {

// Writes each UTF-16 code unit low byte first: u'E' (0x0045) becomes 0x45, 0x00.
std::vector<uint8_t> Le(std::u16string_view text) {
    std::vector<uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<uint8_t>(c));
        bytes.push_back(static_cast<uint8_t>(c >> 8));
    }
    return bytes;
}

// The kind comes from a case-sensitive prefix: "Exitus" is Exit, "exit" is Other, and "Update" is
// too short for UpdateStatus; text is always the whole message.
TEST(PipeMessage, RecognisedByItsBeginning) {
    using pipemsg::Kind;
    struct Case {
        std::u16string text;
        Kind kind;
    };
    const Case cases[] = {
        {u"UpdateStatus/1/2/3/4/5/", Kind::UpdateStatus},
        {u"EndPrintJob", Kind::EndPrintJob},
        {u"StartPrintJob/extra", Kind::StartPrintJob},
        {u"Exit/", Kind::Exit},
        {u"Exitus", Kind::Exit},
        {u"Update", Kind::Other},
        {u"exit", Kind::Other},
        {u"", Kind::Other},
    };
    for (const Case& c : cases) {
        const auto bytes = Le(c.text);
        const auto message = pipemsg::ReadMessage(bytes.data(), bytes.size());
        EXPECT_EQ(message.kind, c.kind) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(message.text, c.text);
    }
}

TEST(PipeMessage, TextEndsAtTheFirstZeroAndAnOddByteIsDropped) {
    // The length 24 (11 + 1 + 12) keeps the embedded zero, which the plain literal constructor
    // would stop at.
    auto bytes = Le(std::u16string(u"EndPrintJob\0UpdateStatus", 24));
    EXPECT_EQ(pipemsg::ReadMessage(bytes.data(), bytes.size()).text, u"EndPrintJob");
    EXPECT_EQ(pipemsg::ReadMessage(bytes.data(), bytes.size()).kind, pipemsg::Kind::EndPrintJob);
    bytes = Le(u"Exit");
    // Nine bytes: the last, half a code unit, is dropped.
    bytes.push_back('/');
    EXPECT_EQ(pipemsg::ReadMessage(bytes.data(), bytes.size()).text, u"Exit");
    // No bytes at all give Other.
    EXPECT_EQ(pipemsg::ReadMessage(nullptr, 0).kind, pipemsg::Kind::Other);
}

}  // namespace
}  // namespace prn
