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

#include "document/document_status.h"

namespace torvane::document {

// Writes data to path. With a backup path, the file that was at path (if
// any) is kept there, replacing an older backup. Success, DOC_E_ARGUMENT for
// an empty path, or DOC_E_WRITE, each failure with its message; on failure
// path and the backup are as they were and no temporary file is left.
TDocumentResult ReplaceFileContents(const std::filesystem::path& path,
                                    std::span<const uint8_t> data,
                                    const std::filesystem::path* backup);

} // namespace torvane::document

#endif
