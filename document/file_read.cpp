/*
 * Loads one regular file completely into a byte vector, or hands back a status and a reason. The
 * size is taken from the opened descriptor and checked against the limit before memory is set
 * aside for it. The descriptor is a plain int with no owner object, so each way out after open
 * closes it before calling fail, whose strings could throw.
 */
#include "document/file_read_internal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "document/document_status.h"

namespace torvane::document {

TFileBytes ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes) noexcept {
    TFileBytes file;
    try {
        auto fail = [&](int32_t status, std::string why) {
            file.Status = status;
            file.Reason = std::move(why);
            file.Bytes.clear();
            return std::move(file);
        };
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return fail(DOC_E_READ, std::strerror(errno));
        struct stat st;
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return fail(DOC_E_READ, "not a regular file");
        }
        if (uint64_t(st.st_size) > maxBytes) {
            close(fd);
            return fail(DOC_E_TOO_LARGE, std::to_string(st.st_size) + " bytes is more than the " +
                                             std::to_string(maxBytes) + " this reader accepts");
        }
        try {
            file.Bytes.resize(size_t(st.st_size));
        } catch (const std::bad_alloc&) {
            close(fd);
            return fail(DOC_E_MEMORY, "out of memory");
        }
        size_t got = 0;
        int readErrno = 0;
        // A read may deliver less than asked, so got moves on until the vector is full: for 100
        // bytes, reads of 60 and 40 finish it. Zero means the file now ends earlier.
        while (got < file.Bytes.size()) {
            const ssize_t n = read(fd, file.Bytes.data() + got, file.Bytes.size() - got);
            if (n < 0 && errno == EINTR) continue;
            // Kept at once, since close below may overwrite errno.
            if (n < 0) readErrno = errno;
            if (n <= 0) break;
            got += size_t(n);
        }
        close(fd);
        if (got != file.Bytes.size())
            return fail(DOC_E_READ,
                        readErrno != 0 ? std::strerror(readErrno) : "the file changed size");
        return file;
    } catch (const std::bad_alloc&) {
        // Only the text of a reason can fail here; this one fits in place.
        file.Status = DOC_E_MEMORY;
        file.Reason = "out of memory";
        file.Bytes.clear();
        return file;
    }
}

} // namespace torvane::document
