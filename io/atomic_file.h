// Saving a file so that it is either complete or untouched.
//
// The contents go to a temporary file in the same folder, named
// "<path>.<process id>.<counter>.tmp" (a name nothing uses yet), which is
// flushed to the disk and renamed over path only when everything was
// written. When anything fails the temporary file is removed and a file that
// was at path stays as it was. A file that replaces another keeps the other's
// permissions. A path that names something other than a regular file (a
// device such as /dev/null, a pipe) is written in place, as there is nothing
// to keep.
//
// Thread-safe: saves may run at once on different threads (the counter keeps
// their temporary names apart). C++ only.
#ifndef TORVANE_IO_ATOMIC_FILE_H
#define TORVANE_IO_ATOMIC_FILE_H

#include <cstdio>
#include <functional>
#include <string>

namespace torvane::io {

// Writes the file at path through writer(stream), a stream opened for binary
// writing that the helper flushes and closes; writer returns false when it
// could not write everything. True when the whole file is at path. On false,
// *reason (when given) says what failed, e.g. "cannot create
// out/a.png.123.0.tmp: Permission denied". An exception from writer removes
// the temporary file and passes on.
bool WriteFileAtomically(const std::string& path, const std::function<bool(std::FILE*)>& writer,
                         std::string* reason = nullptr);

// The same for writers that create the file themselves by name (picture
// encoders, the memory stream): writer(name) writes the whole file under the
// temporary name it is given, which nothing uses yet, and returns false on
// failure (its own messages, such as the memory stream's, reach the user).
bool WriteFileAtomicallyByName(const std::string& path,
                               const std::function<bool(const std::string& name)>& writer,
                               std::string* reason = nullptr);

} // namespace torvane::io

#endif
