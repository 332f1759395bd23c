/*
 * Turns each DOC_ status code into its own spelling for logs and tests; an unlisted value gives
 * "unknown", so the result isn't null.
 */
#include "document/document_status.h"

const char* Document_StatusString(int32_t status) {
    switch (status) {
    case DOC_OK: return "DOC_OK";
    case DOC_E_ARGUMENT: return "DOC_E_ARGUMENT";
    case DOC_E_READ: return "DOC_E_READ";
    case DOC_E_WRITE: return "DOC_E_WRITE";
    case DOC_E_FORMAT: return "DOC_E_FORMAT";
    case DOC_E_TOO_LARGE: return "DOC_E_TOO_LARGE";
    case DOC_E_MEMORY: return "DOC_E_MEMORY";
    default: return "unknown";
    }
}
