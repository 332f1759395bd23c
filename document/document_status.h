// Status codes and results of the document library (scene files, export and
// import).
//
// Every operation reports a status code and, on failure, a one-line message
// for the user that says what is wrong and where ("scene.json:
// objects[3].Radius: not a finite number"). Nothing throws out of the
// library.
#ifndef TORVANE_DOCUMENT_DOCUMENT_STATUS_H
#define TORVANE_DOCUMENT_DOCUMENT_STATUS_H

#include <cstdint>
#include <string>

// Status codes.
enum : int32_t {
    DOC_OK = 0,
    DOC_E_ARGUMENT = -1,  // null or empty argument
    DOC_E_READ = -2,      // a file could not be opened or read
    DOC_E_WRITE = -3,     // a file could not be written (the old one is kept)
    DOC_E_FORMAT = -4,    // broken content: not the format, or a value outside its limits
    DOC_E_TOO_LARGE = -5, // a size beyond the reader's limits
    DOC_E_MEMORY = -6,    // memory ran out
};

// The name of a status code ("DOC_E_FORMAT"), "unknown" otherwise.
const char* Document_StatusString(int32_t status);

// What an operation did: DOC_OK, or a failure and its message.
struct TDocumentResult {
    int32_t Status = DOC_OK;
    std::string Message; // empty on success

    bool Ok() const { return Status == DOC_OK; }
    static TDocumentResult Failure(int32_t status, std::string message) {
        return TDocumentResult{status, std::move(message)};
    }
};

#endif
