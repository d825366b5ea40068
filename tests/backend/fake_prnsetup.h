#pragma once
// PrnSetup's end of the status pipe, as the backend sees it: a pipe server
// for one queue that records every message and acknowledges "StartPrintJob"
// (unless told not to). onStart runs before the acknowledgement goes out.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pipe.h"
#include "platform/utf.h"
#include "prnsetup/pipe_messages.h"

namespace prn::test {

class FakePrnSetup {
  public:
    FakePrnSetup(const std::string& dir, const std::string& queue, bool acknowledge = true,
                 std::function<void()> onStart = {})
        : acknowledge_(acknowledge), onStart_(std::move(onStart)) {
        ok_ = server_.Create(dir, queue);
        if (ok_) thread_ = std::thread([this] { Serve(); });
    }
    ~FakePrnSetup() {
        server_.Stop();
        if (thread_.joinable()) thread_.join();
    }
    bool Ok() const { return ok_; }
    const std::string& Error() const { return server_.Error(); }

    std::vector<std::u16string> Messages() const {
        std::lock_guard l(mu_);
        return messages_;
    }
    // The messages' keywords, in order ("StartPrintJob", "UpdateStatus", ...).
    std::vector<std::string> Kinds() const {
        std::vector<std::string> out;
        for (const auto& m : Messages()) {
            std::string k;
            for (const char16_t c : m) {
                if (c == u'/') break;
                k.push_back(static_cast<char>(c));
            }
            out.push_back(k);
        }
        return out;
    }

  private:
    void Serve() {
        for (;;) {
            std::unique_ptr<PipeConnection> c;
            const PipeAccept r = server_.Accept(c, -1);
            if (r == PipeAccept::Stopped || r == PipeAccept::Failed) return;
            if (r != PipeAccept::Connected) continue;
            uint8_t buf[kPipeMessageMax] = {};
            const int n = c->Read(buf, sizeof buf, 10000);
            if (n <= 0) continue;
            const pipemsg::Message m = pipemsg::ReadMessage(buf, static_cast<size_t>(n));
            {
                std::lock_guard l(mu_);
                messages_.push_back(m.text);
            }
            if (m.kind == pipemsg::Kind::StartPrintJob) {
                if (onStart_) onStart_();
                if (acknowledge_) {
                    c->Write(buf, sizeof buf, 10000);
                } else {
                    // Keeps the client waiting until it gives up.
                    c->Read(buf, sizeof buf, 30000);
                }
            }
        }
    }

    PipeServer server_;
    bool ok_ = false;
    const bool acknowledge_;
    std::function<void()> onStart_;
    mutable std::mutex mu_;
    std::vector<std::u16string> messages_;
    std::thread thread_;
};

}  // namespace prn::test
