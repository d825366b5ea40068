// Status texts from the status-strings file in the data folder.

#include "params/status_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace prn {
namespace {

namespace fs = std::filesystem;

// Points PRNSETUP_DATA_DIR at a folder for the life of the object.
class DataDir {
  public:
    // Keeps any earlier value so the destructor can put it back; setenv is called with overwrite
    // set.
    explicit DataDir(const std::string& dir) {
        if (const char* old = std::getenv("PRNSETUP_DATA_DIR")) saved_ = old;
        setenv("PRNSETUP_DATA_DIR", dir.c_str(), 1);
    }
    // Restores the earlier folder, or unsets the variable if there was none, so one test's folder
    // does not leak into later tests.
    ~DataDir() {
        if (saved_)
            setenv("PRNSETUP_DATA_DIR", saved_->c_str(), 1);
        else
            unsetenv("PRNSETUP_DATA_DIR");
    }

  private:
    std::optional<std::string> saved_;
};

// Each test gets a folder under the temp directory, named by process id, which is removed with its
// contents afterwards.
class StatusTextTest : public ::testing::Test {
  protected:
    StatusTextTest() {
        dir_ = fs::temp_directory_path() / ("params-status-" + std::to_string(getpid()));
        fs::create_directories(dir_);
    }
    ~StatusTextTest() override { fs::remove_all(dir_); }

    void WriteFile(const std::string& content) {
        // The temporary stream truncates the file and closes at the end of the statement, so the
        // whole content is on disk before the next lookup.
        std::ofstream(dir_ / kStatusStringsFile) << content;
    }
    std::string Dir() const { return dir_.string(); }

  private:
    fs::path dir_;
};

// Keys are upper-case hex with no leading zeros, and zero gives "0".
TEST(StatusKey, UpperCaseHexWithoutLeadingZeros) {
    EXPECT_EQ(StatusKey(0x45008006), "45008006");
    EXPECT_EQ(StatusKey(0x4500A001), "4500A001");
    EXPECT_EQ(StatusKey(0x000000FF), "FF");
    EXPECT_EQ(StatusKey(0), "0");
}

TEST_F(StatusTextTest, FindsKeysWhateverTheirCase) {
    // Only the [English] section counts, and a lower-case key in the file still matches an
    // upper-case code.
    WriteFile(
        "[Other]\n4500A001=wrong section\n"
        "[English]\n4500a001=RFID module failure\nFF=Low code\n0=Zero\n"
        "57000001=\n");
    DataDir data(Dir());
    std::string text = "previous";
    EXPECT_TRUE(LookupStatusText(0x4500A001, text));
    EXPECT_EQ(text, "RFID module failure");
    EXPECT_TRUE(LookupStatusText(0xFF, text));
    EXPECT_EQ(text, "Low code");
    EXPECT_TRUE(LookupStatusText(0, text));
    EXPECT_EQ(text, "Zero");
    // An empty value and a missing key leave the text alone.
    EXPECT_FALSE(LookupStatusText(0x57000001, text));
    EXPECT_FALSE(LookupStatusText(0x12345678, text));
    EXPECT_EQ(text, "Zero");
}

TEST_F(StatusTextTest, LongTextsAreCut) {
    WriteFile("[English]\n1=" + std::string(300, 'x') + "\n");
    DataDir data(Dir());
    std::string text;
    ASSERT_TRUE(LookupStatusText(1, text));
    // A 300-character value comes back cut to 259 characters.
    EXPECT_EQ(text.size(), 259u);
}

TEST_F(StatusTextTest, WithoutTheFileEveryTextIsMissing) {
    DataDir data(Dir());
    std::string text = "kept";
    EXPECT_FALSE(LookupStatusText(0x4D000201, text));
    EXPECT_EQ(text, "kept");
}

// The second text is seen without any reset, so the file is read again on each lookup.
TEST_F(StatusTextTest, ReadsTheFileAfreshOnEveryCall) {
    DataDir data(Dir());
    std::string text;
    WriteFile("[English]\n4D000201=First\n");
    ASSERT_TRUE(LookupStatusText(0x4D000201, text));
    EXPECT_EQ(text, "First");
    WriteFile("[English]\n4D000201=Second\n");
    ASSERT_TRUE(LookupStatusText(0x4D000201, text));
    EXPECT_EQ(text, "Second");
}

// The file shipped in data/ covers the codes the simulated printer reports
// and the printer status codes of the text catalogue.
TEST(ShippedStatusStrings, CoverTheReportedCodes) {
    // Points at the data folder of the source tree, so this checks the shipped strings file.
    DataDir data(std::string(PRN_SOURCE_DIR) + "/data");
    const uint32_t codes[] = {
        0x4D000101, 0x4D000201, 0x4D000301, 0x4D000401, 0x4D000501, 0x4D000601,  // main
        0x45000000, 0x45008001, 0x45008002, 0x45008003, 0x45008006, 0x4500A001, 0x4500A006,
        0x4500A007,
        0x4500A002,                                      // errors
        0x57000000, 0x57000001, 0x57000002, 0x57000003,  // warnings
        0x45008007, 0x45008008, 0x45008009, 0x4500800A, 0x4500800B, 0x00450002, 0x00570003,
    };
    for (uint32_t code : codes) {
        std::string text;
        EXPECT_TRUE(LookupStatusText(code, text)) << std::hex << code;
    }
    std::string text;
    ASSERT_TRUE(LookupStatusText(0x4500800A, text));
    EXPECT_EQ(text, "FPGA failure");
}

}  // namespace
}  // namespace prn
