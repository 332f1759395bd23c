#include "document/file_replace_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "document/document_status.h"
#include "io/atomic_file.h"

namespace torvane::document {

namespace {

namespace fs = std::filesystem;

std::atomic<uint32_t> g_counter{0};

// A name beside path that no other writer picks: pid and a counter.
fs::path TemporaryBeside(const fs::path& path) {
    fs::path t = path;
    t += ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(g_counter.fetch_add(1));
    return t;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
    while (n > 0) {
        const ssize_t w = write(fd, p, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= size_t(w);
    }
    return true;
}

// Copies the file at from into a new file at to (when it cannot be linked).
bool CopyFile(const fs::path& from, const fs::path& to, mode_t mode) {
    const int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    bool ok = out >= 0;
    uint8_t buf[1 << 16];
    while (ok) {
        const ssize_t n = read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = WriteAll(out, buf, size_t(n));
    }
    ok = ok && fsync(out) == 0;
    if (out >= 0) ok = close(out) == 0 && ok;
    close(in);
    if (!ok && out >= 0) unlink(to.c_str());
    return ok;
}

} // namespace

TDocumentResult ReplaceFileContents(const fs::path& path, std::span<const uint8_t> data,
                                    const fs::path* backup) {
    if (path.empty()) return TDocumentResult::Failure(DOC_E_ARGUMENT, "no file name");
    struct stat old;
    const bool exists = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    std::string backupError;
    // The backup is made once the new contents are complete and before they
    // replace the old file, so a failed write keeps the old backup too.
    const auto writer = [&](std::FILE* f) {
        if (std::fwrite(data.data(), 1, data.size(), f) != data.size()) return false;
        if (backup == nullptr || !exists) return true;
        const fs::path bakTmp = TemporaryBeside(*backup);
        const bool kept =
            link(path.c_str(), bakTmp.c_str()) == 0 || CopyFile(path, bakTmp, old.st_mode & 07777);
        if (!kept || rename(bakTmp.c_str(), backup->c_str()) != 0) {
            backupError = "cannot keep the previous version as '" + backup->string() +
                          "': " + std::strerror(errno);
            unlink(bakTmp.c_str());
            return false;
        }
        return true;
    };
    std::string reason;
    if (!torvane::io::WriteFileAtomically(path.string(), writer, &reason)) {
        return TDocumentResult::Failure(
            DOC_E_WRITE,
            !backupError.empty() ? backupError : "cannot write '" + path.string() + "': " + reason);
    }
    return TDocumentResult{};
}

} // namespace torvane::document
