// The status pipe's messages (prnsetup/pipe_messages.h, prnsetup/status_update.h):
// the input is the bytes of one connection (at most the 2048 bytes the pipe
// reads). The message is recognised; an "UpdateStatus" is applied to status
// texts, whose fields must follow the '/'-ended fields of the message.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_util.h"
#include "operations/state.h"
#include "platform/pipe.h"
#include "prnsetup/pipe_messages.h"
#include "prnsetup/status_update.h"

using prn::fuzz::Check;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The status texts come from the status-strings file shipped in data/.
    ::setenv("PRNSETUP_DATA_DIR", PRN_SOURCE_DIR "/data", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > prn::kPipeMessageMax) return 0;
    const std::vector<uint8_t> bytes(data, data + size);
    const auto message = prn::pipemsg::ReadMessage(bytes.data(), bytes.size());
    Check(message.text.size() <= size / 2, "more text than bytes");
    Check(message.text.find(u'\0') == std::u16string::npos, "text runs past its end");
    for (size_t i = 0; i < message.text.size(); ++i)
        Check(message.text[i] == static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8)),
              "text is not the UTF-16LE of the bytes");
    if (message.kind != prn::pipemsg::Kind::UpdateStatus) return 0;

    const prn::StatusTexts before{"head", "heater", "main", "sub"};
    prn::StatusTexts texts = before;
    prn::ApplyStatusUpdate(message.text, texts);
    // The fields after the keyword and its separator, each ended by '/'.
    std::vector<std::u16string_view> fields;
    const std::u16string_view text(message.text);
    for (size_t pos = prn::pipemsg::kUpdateStatus.size() + 1;
         pos <= text.size() && fields.size() < 5;) {
        const size_t slash = text.find(u'/', pos);
        if (slash == std::u16string_view::npos) break;
        fields.push_back(text.substr(pos, slash - pos));
        pos = slash + 1;
    }
    Check(fields.size() >= 1 || texts.mainStatus == before.mainStatus, "main text changed early");
    Check(fields.size() >= 3 || texts.subStatus == before.subStatus, "sub text changed early");
    Check(fields.size() >= 4
              ? texts.headTemp == prn::TemperatureText(prn::ParseStatusField(fields[3]))
              : texts.headTemp == before.headTemp,
          "head temperature is wrong");
    Check(fields.size() >= 5
              ? texts.heaterTemp == prn::TemperatureText(prn::ParseStatusField(fields[4]))
              : texts.heaterTemp == before.heaterTemp,
          "heater temperature is wrong");
    return 0;
}
