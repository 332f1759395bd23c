// Test helper: a fixture whose tests each get a fresh, empty folder of their
// own under the test temporary directory, removed with everything in it
// when the test ends.
#ifndef TORVANE_TESTING_TEMP_FOLDER_H
#define TORVANE_TESTING_TEMP_FOLDER_H

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

namespace temp_folder {

class TTempFolderTest : public ::testing::Test {
protected:
    // The folder is named prefix and six random characters.
    explicit TTempFolderTest(std::string prefix) : prefix_(std::move(prefix)) {}
    void SetUp() override {
        std::string pattern = ::testing::TempDir() + prefix_ + "XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr) << pattern;
        folder_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    // The path of name inside the folder.
    std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

    std::filesystem::path folder_;

private:
    std::string prefix_;
};

} // namespace temp_folder

#endif
