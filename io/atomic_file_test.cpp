#include "io/atomic_file.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testing/temp_folder.h"

namespace torvane::io::test {
namespace {

namespace fs = std::filesystem;

// A fresh folder for one test, removed afterwards.
class AtomicFile : public temp_folder::TTempFolderTest {
protected:
    AtomicFile() : TTempFolderTest("atomic_file_") {}
    // The names in the folder, to see that no temporary file is left.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::string Contents(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static void Put(const std::string& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
};

// A writer that writes text and reports success.
auto Writes(const std::string& text) {
    return
        [text](std::FILE* f) { return std::fwrite(text.data(), 1, text.size(), f) == text.size(); };
}

TEST_F(AtomicFile, WritesNewFilesAndReplacesOldOnes) {
    const std::string path = PathOf("out.bin");
    std::string reason;
    ASSERT_TRUE(WriteFileAtomically(path, Writes("first"), &reason)) << reason;
    EXPECT_EQ(Contents(path), "first");
    ASSERT_TRUE(WriteFileAtomically(path, Writes("second, longer"), &reason)) << reason;
    EXPECT_EQ(Contents(path), "second, longer");
    ASSERT_TRUE(WriteFileAtomicallyByName(
        path, [](const std::string& name) { return std::ofstream(name) << "by name", true; },
        &reason))
        << reason;
    EXPECT_EQ(Contents(path), "by name");
    EXPECT_EQ(Names(), std::vector<std::string>{"out.bin"});
}

// Every way a save can fail leaves the old file as it was and no
// temporary file behind; a new name gets no file at all.
TEST_F(AtomicFile, FailuresKeepTheOldFileAndLeaveNothingBehind) {
    const std::string old = PathOf("old.bin"), fresh = PathOf("new.bin");
    Put(old, "old contents");
    const std::function<bool(std::FILE*)> failing[] = {
        [](std::FILE* f) { return std::fputs("half", f) >= 0 && false; }, // the writer gives up
        [](std::FILE* f) { // the writer thinks it is done, but nothing can reach the file
            std::fputs("half", f);
            ::close(::fileno(f));
            return true;
        },
    };
    for (const auto& writer : failing) {
        for (const std::string& path : {old, fresh}) {
            std::string reason;
            EXPECT_FALSE(WriteFileAtomically(path, writer, &reason)) << path;
            EXPECT_NE(reason, "") << path;
        }
        EXPECT_EQ(Contents(old), "old contents");
        EXPECT_EQ(Names(), std::vector<std::string>{"old.bin"});
    }
    for (const std::string& path : {old, fresh}) {
        EXPECT_FALSE(WriteFileAtomicallyByName(path, [](const std::string& name) {
            std::ofstream(name) << "half";
            return false;
        }));
        EXPECT_THROW(WriteFileAtomically(path,
                                         [](std::FILE* f) -> bool {
                                             std::fputs("half", f);
                                             throw std::runtime_error("writer failed");
                                         }),
                     std::runtime_error);
    }
    EXPECT_EQ(Contents(old), "old contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"old.bin"});
}

// A disk that fills up while the file is written: the write error reaches
// the result (simulated by a file size limit, which fails the write with
// EFBIG as a full disk fails it with ENOSPC).
TEST_F(AtomicFile, ADiskThatFillsUpFailsTheSave) {
    const std::string old = PathOf("old.bin");
    Put(old, "old contents");
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    std::string reason;
    const bool ok = WriteFileAtomically(old, Writes(std::string(100000, 'x')), &reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(ok);
    EXPECT_NE(reason.find("cannot write"), std::string::npos) << reason;
    EXPECT_EQ(Contents(old), "old contents");
    EXPECT_EQ(Names(), std::vector<std::string>{"old.bin"});
}

// Devices are written in place: /dev/full fails with its error, /dev/null
// takes anything, and neither is replaced by a file.
TEST_F(AtomicFile, DevicesAreWrittenInPlace) {
    std::string reason;
    EXPECT_FALSE(WriteFileAtomically("/dev/full", Writes("data"), &reason));
    EXPECT_NE(reason.find("No space left"), std::string::npos) << reason;
    EXPECT_TRUE(WriteFileAtomically("/dev/null", Writes("data")));
    struct stat st {};
    ASSERT_EQ(::stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST_F(AtomicFile, ImpossibleTargetsFailWithAReason) {
    fs::create_directory(PathOf("folder"));
    struct Case {
        std::string path, reason;
    } cases[] = {
        {PathOf("folder"), "cannot open"},            // a folder is not replaced
        {PathOf("missing/out.bin"), "cannot create"}, // no such folder
    };
    for (const Case& c : cases) {
        std::string reason;
        EXPECT_FALSE(WriteFileAtomically(c.path, Writes("data"), &reason)) << c.path;
        EXPECT_EQ(reason.rfind(c.reason, 0), 0u) << reason;
    }
    EXPECT_TRUE(fs::is_directory(PathOf("folder")));
    EXPECT_EQ(Names(), std::vector<std::string>{"folder"});
}

TEST_F(AtomicFile, AReplacedFileKeepsItsPermissions) {
    const std::string path = PathOf("script.sh");
    Put(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0750), 0);
    ASSERT_TRUE(WriteFileAtomically(path, Writes("new")));
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0750u);
}

} // namespace
} // namespace torvane::io::test
