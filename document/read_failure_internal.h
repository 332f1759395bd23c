// How the file readers (scene files, glTF import) stop at the first fault:
// a check that fails throws a TReadFailure, and the reader's entry point
// turns it into its status and message. It never leaves the library.
//
// Threads: any thread.
#ifndef TORVANE_DOCUMENT_READ_FAILURE_INTERNAL_H
#define TORVANE_DOCUMENT_READ_FAILURE_INTERNAL_H

#include <cstdint>
#include <string>

#include "document/document_status.h"

namespace torvane::document {

// Ends a read: the status and the message for the user.
struct TReadFailure {
    int32_t Status;
    std::string Message;
};

// Throws a TReadFailure saying "where: what" ("what" alone when where is
// empty).
[[noreturn]] inline void FailRead(const std::string& where, const std::string& what,
                                  int32_t status = DOC_E_FORMAT) {
    throw TReadFailure{status, where.empty() ? what : where + ": " + what};
}

} // namespace torvane::document

#endif
