#include "document/file_replace_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "document/document_status.h"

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

// Writes data into a new file at tmp, flushed to disk, with mode.
bool WriteNewFile(const fs::path& tmp, std::span<const uint8_t> data, mode_t mode) {
    const int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, data.data(), data.size()) && fsync(fd) == 0;
    const int saved = errno;
    ok = close(fd) == 0 && ok;
    if (!ok) {
        unlink(tmp.c_str());
        errno = saved != 0 ? saved : errno;
    }
    return ok;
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

void SyncFolder(const fs::path& file) {
    fs::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

int32_t Fail(std::string* error, const fs::path& path, const char* what) {
    *error = "cannot " + std::string(what) + " '" + path.string() + "': " + std::strerror(errno);
    return DOC_E_WRITE;
}

} // namespace

int32_t ReplaceFileContents(const fs::path& path, std::span<const uint8_t> data,
                            const fs::path* backup, std::string* error) {
    if (path.empty()) {
        *error = "no file name";
        return DOC_E_ARGUMENT;
    }
    // A replaced file keeps its permissions.
    struct stat old;
    const bool exists = stat(path.c_str(), &old) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        errno = EISDIR;
        if (!S_ISDIR(old.st_mode)) errno = EINVAL;
        return Fail(error, path, "replace");
    }
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;

    const fs::path tmp = TemporaryBeside(path);
    if (!WriteNewFile(tmp, data, mode)) return Fail(error, path, "write");
    if (exists) fchmodat(AT_FDCWD, tmp.c_str(), mode, 0); // past the umask

    if (backup != nullptr && exists) {
        const fs::path bakTmp = TemporaryBeside(*backup);
        const bool kept = link(path.c_str(), bakTmp.c_str()) == 0 || CopyFile(path, bakTmp, mode);
        if (!kept || rename(bakTmp.c_str(), backup->c_str()) != 0) {
            const int saved = errno;
            unlink(bakTmp.c_str());
            unlink(tmp.c_str());
            errno = saved;
            return Fail(error, *backup, "keep the previous version as");
        }
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        const int saved = errno;
        unlink(tmp.c_str());
        errno = saved;
        return Fail(error, path, "write");
    }
    SyncFolder(path);
    return DOC_OK;
}

} // namespace torvane::document
