// Reading a whole file that the user named (a scene file, a glTF file and
// its external buffers) into memory: a regular file only, no larger than the
// reader's limit, with a one-line reason when it cannot be read.
//
// Threads: any thread.
#ifndef TORVANE_DOCUMENT_FILE_READ_INTERNAL_H
#define TORVANE_DOCUMENT_FILE_READ_INTERNAL_H

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace torvane::document {

struct TFileBytes {
    // DOC_OK; DOC_E_READ (cannot be opened, not a regular file, a read
    // failed or the file changed size while it was read); DOC_E_TOO_LARGE
    // (more than the limit); DOC_E_MEMORY.
    int32_t Status = 0;
    std::string Reason;         // why, when Status is not DOC_OK ("not a regular file")
    std::vector<uint8_t> Bytes; // the whole file, when Status is DOC_OK
};

// Reads the regular file at path, refusing one of more than maxBytes bytes.
// Does not throw.
TFileBytes ReadWholeFile(const std::filesystem::path& path, uint64_t maxBytes) noexcept;

} // namespace torvane::document

#endif
