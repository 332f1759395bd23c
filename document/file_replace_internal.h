// Replacing a file safely (io/atomic_file.h): the new content goes into a
// temporary file in the same folder, is flushed to disk and then renamed over
// the old file, so the path always names either the complete old file or the
// complete new one. Optionally the old file stays behind under a backup name.
#ifndef TORVANE_DOCUMENT_FILE_REPLACE_INTERNAL_H
#define TORVANE_DOCUMENT_FILE_REPLACE_INTERNAL_H

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace torvane::document {

// Writes data to path. With a backup path, the file that was at path (if
// any) is kept there, replacing an older backup. DOC_OK, or DOC_E_WRITE with
// *error; on failure path and the backup are as they were and no temporary
// file is left.
int32_t ReplaceFileContents(const std::filesystem::path& path, std::span<const uint8_t> data,
                            const std::filesystem::path* backup, std::string* error);

} // namespace torvane::document

#endif
