// Print data: the bytes of a connection from the first one that is not a
// command to its end are a job, kept in the job folder; the printer reports
// "printing" while one arrives.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "sim/printer_data.h"
#include "sim/sim_printer.h"
#include "sim/status_codes.h"
#include "sim_test_util.h"

namespace prn::sim {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::H;

uint32_t MainStatus(const SimPrinter& p) {
    const auto b = p.Block(BlockSpace::Status, kStatusBlock);
    if (!b) return 0;
    return (uint32_t{(*b)[kStatusMain]} << 24) | (uint32_t{(*b)[kStatusMain + 1]} << 16) |
           (uint32_t{(*b)[kStatusMain + 2]} << 8) | uint32_t{(*b)[kStatusMain + 3]};
}

std::vector<std::string> Jobs(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("job-", 0) == 0) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(PrintData, CommandsThenAJobOnOneConnection) {
    const Bytes modelId = H("1C 72 81 00 00 00 00 00");
    Bytes data(100 * 1024);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 'X');
    struct Case {
        const char* what;
        bool commandAlone;  // the command in a packet of its own, or with the data's start
    } const cases[] = {{"separate", true}, {"same packet", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string jobs = dir / "jobs";
        std::filesystem::create_directory(jobs);
        SimConfig config;
        config.tcp_address = "127.0.0.2";
        config.tcp_port = 0;
        config.module = false;
        config.job_dir = jobs;
        config.log_file = dir / "log";
        SimPrinter p(config);
        ASSERT_TRUE(p.Start());
        const uint32_t before = MainStatus(p);

        UniqueFd fd = test::ConnectTcp("127.0.0.2", p.TcpPort());
        ASSERT_TRUE(fd.Valid());
        Bytes first = modelId;
        if (!c.commandAlone) first.insert(first.end(), data.begin(), data.begin() + 10);
        ASSERT_TRUE(test::SendBytes(fd.Get(), first));
        EXPECT_EQ(test::ReadUntil(fd.Get(), 17, 2000ms).size(), 17u) << "the command is answered";
        ASSERT_TRUE(
            test::SendBytes(fd.Get(), Bytes(data.begin() + (c.commandAlone ? 0 : 10), data.end())));
        for (int i = 0; i < 200 && MainStatus(p) != status::kMainPrinting; ++i)
            std::this_thread::sleep_for(5ms);
        EXPECT_EQ(MainStatus(p), status::kMainPrinting) << "while the job arrives";
        fd = UniqueFd();  // the end of the connection is the end of the job

        std::vector<std::string> done;
        for (int i = 0; i < 200 && (done = Jobs(jobs)).empty(); ++i)
            std::this_thread::sleep_for(5ms);
        ASSERT_EQ(done.size(), 1u);
        EXPECT_TRUE(ReadAll(done[0]) == data);
        for (int i = 0; i < 200 && MainStatus(p) != before; ++i) std::this_thread::sleep_for(5ms);
        EXPECT_EQ(MainStatus(p), before);
        // Only the command is in the packet record; the log shows the job's size.
        size_t recorded = 0;
        for (const auto& packet : p.Packets()) recorded += packet.bytes.size();
        EXPECT_EQ(recorded, c.commandAlone ? modelId.size() : modelId.size() + 10);
        const Bytes log = ReadAll(dir / "log");
        EXPECT_NE(std::string(log.begin(), log.end()).find("print job: 102400 bytes"),
                  std::string::npos);
    }
}

}  // namespace
}  // namespace prn::sim
