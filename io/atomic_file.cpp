// Write to a temporary file beside the target, sync, rename over it.
#include "io/atomic_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace torvane::io {
namespace {

// Tells the saves of this process apart.
std::atomic<uint32_t> g_counter{0};

void SetReason(std::string* reason, const char* what, const std::string& name, int error) {
    if (reason == nullptr) return;
    *reason = std::string(what) + " " + name;
    if (error != 0) *reason += ": " + std::generic_category().message(error);
}

// Removes the temporary file when it goes out of scope, unless it was
// renamed into place.
class TTemporaryName {
public:
    explicit TTemporaryName(std::string name) : name_(std::move(name)) {}
    ~TTemporaryName() {
        if (!name_.empty()) ::unlink(name_.c_str());
    }
    TTemporaryName(const TTemporaryName&) = delete;
    TTemporaryName& operator=(const TTemporaryName&) = delete;
    const std::string& Name() const { return name_; }
    void Keep() { name_.clear(); }

private:
    std::string name_;
};

// What is at path now: nothing (or nothing we can see), a regular file, or
// something else that is written in place.
enum class TTarget { Missing, Regular, Other };

TTarget Inspect(const std::string& path, struct stat& st) {
    if (::stat(path.c_str(), &st) != 0) return TTarget::Missing;
    return S_ISREG(st.st_mode) ? TTarget::Regular : TTarget::Other;
}

std::string TemporaryName(const std::string& path) {
    return path + "." + std::to_string(static_cast<long>(::getpid())) + "." +
           std::to_string(g_counter.fetch_add(1)) + ".tmp";
}

// A temporary name beside path that nothing uses yet (a name left by an
// earlier process with the same id is skipped).
std::string FreeTemporaryName(const std::string& path) {
    std::string name = TemporaryName(path);
    struct stat st {};
    for (int attempt = 0; attempt < 64 && ::lstat(name.c_str(), &st) == 0; ++attempt)
        name = TemporaryName(path);
    return name;
}

// Creates a new temporary file beside path, with the permissions of the file
// it will replace (st, when target is Regular). Its descriptor, or -1 with
// errno set; *name is the name tried last.
int CreateTemporary(const std::string& path, TTarget target, const struct stat& st,
                    std::string* name) {
    // A name left by an earlier process with the same id is skipped.
    for (int attempt = 0; attempt < 64; ++attempt) {
        *name = TemporaryName(path);
        const int fd = ::open(name->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            if (target == TTarget::Regular) (void)::fchmod(fd, st.st_mode & 07777);
            return fd;
        }
        if (errno != EEXIST) return -1;
    }
    return -1;
}

// Flushes and closes a stream the writer filled; true when everything
// reached the file (and the disk, when sync is set).
bool CloseWritten(std::FILE* f, bool written, bool sync, const std::string& name,
                  std::string* reason) {
    int error = 0;
    if (written && std::ferror(f)) {
        written = false;
        error = errno;
    }
    if (written && std::fflush(f) != 0) {
        written = false;
        error = errno;
    }
    if (written && sync && ::fsync(::fileno(f)) != 0) {
        written = false;
        error = errno;
    }
    if (std::fclose(f) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) SetReason(reason, "cannot write", name, error);
    return written;
}

// Makes the rename itself durable; a folder that cannot be synced changes
// nothing about the file, so this is best effort.
void SyncFolderOf(const std::string& path) {
    std::string folder = std::filesystem::path(path).parent_path().string();
    if (folder.empty()) folder = ".";
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

// Runs the writer on f; when it throws, f is closed before the exception
// goes on.
bool CallWriter(const std::function<bool(std::FILE*)>& writer, std::FILE* f) {
    try {
        return writer(f);
    } catch (...) {
        std::fclose(f);
        throw;
    }
}

bool RenameIntoPlace(TTemporaryName& temporary, const std::string& path, std::string* reason) {
    if (::rename(temporary.Name().c_str(), path.c_str()) != 0) {
        const int error = errno;
        SetReason(reason, "cannot rename", temporary.Name() + " to " + path, error);
        return false;
    }
    temporary.Keep();
    SyncFolderOf(path);
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writer,
                         std::string* reason) {
    struct stat st {};
    const TTarget target = Inspect(path, st);
    if (target == TTarget::Other) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f == nullptr) {
            SetReason(reason, "cannot open", path, errno);
            return false;
        }
        return CloseWritten(f, CallWriter(writer, f), false, path, reason);
    }
    std::string name;
    const int fd = CreateTemporary(path, target, st, &name);
    if (fd < 0) {
        SetReason(reason, "cannot create", name, errno);
        return false;
    }
    TTemporaryName temporary(name);
    std::FILE* f = ::fdopen(fd, "wb");
    if (f == nullptr) {
        const int error = errno;
        ::close(fd);
        SetReason(reason, "cannot open", name, error);
        return false;
    }
    return CloseWritten(f, CallWriter(writer, f), true, name, reason) &&
           RenameIntoPlace(temporary, path, reason);
}

bool WriteFileAtomicallyByName(const std::string& path,
                               const std::function<bool(const std::string& name)>& writer,
                               std::string* reason) {
    struct stat st {};
    const TTarget target = Inspect(path, st);
    if (target == TTarget::Other) {
        if (writer(path)) return true;
        SetReason(reason, "cannot write", path, 0);
        return false;
    }
    // The writer creates the file itself, so that its own messages about a
    // folder it cannot write to reach the user; the name is one nothing uses.
    std::string name = FreeTemporaryName(path);
    TTemporaryName temporary(name);
    if (!writer(name)) {
        SetReason(reason, "cannot write", name, 0);
        return false;
    }
    if (target == TTarget::Regular) (void)::chmod(name.c_str(), st.st_mode & 07777);
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        SetReason(reason, "cannot write", name, error);
        return false;
    }
    ::close(fd);
    return RenameIntoPlace(temporary, path, reason);
}

} // namespace torvane::io
