/*
 * Reads and builds zip archives in memory on top of libzip, turning its errors into a DOC_ status
 * and a message. A reader is opened once over the caller's bytes and then looks entries up by
 * name. A writer runs Begin, then Add for each entry, then Finish: libzip collects references to
 * the entry buffers, writes the archive into a memory source when it is closed, and Finish copies
 * that source out. Much of the code is about who frees a libzip object after success and after
 * failure.
 */
#include "document/zip_archive_internal.h"

#include <zip.h>

#include <cstdio>

#include "document/document_status.h"

namespace torvane::document {

namespace {

std::string ErrorText(zip_error_t* e) {
    const char* s = zip_error_strerror(e);
    return s != nullptr ? s : "unknown error";
}

} // namespace

TZipReader::~TZipReader() {
    if (zip_ != nullptr) zip_discard(zip_);
}

int32_t TZipReader::Open(const void* data, size_t size, std::string* error) {
    zip_error_t ze;
    zip_error_init(&ze);
    // The 0 leaves ownership of data with the caller; libzip reads straight from it while zip_ is
    // open.
    zip_source_t* src = zip_source_buffer_create(data, size, 0, &ze);
    if (src == nullptr) {
        *error = "out of memory";
        zip_error_fini(&ze);
        return DOC_E_MEMORY;
    }
    zip_ = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &ze);
    if (zip_ == nullptr) {
        // A failed open leaves the source to its caller, while a successful one hands it to zip_,
        // which frees it.
        zip_source_free(src);
        const int code = zip_error_code_zip(&ze);
        *error = code == ZIP_ER_NOZIP ? std::string("not a zip archive")
                                      : "a damaged zip archive (" + ErrorText(&ze) + ")";
        zip_error_fini(&ze);
        return code == ZIP_ER_MEMORY ? DOC_E_MEMORY : DOC_E_FORMAT;
    }
    zip_error_fini(&ze);
    return DOC_OK;
}

bool TZipReader::Has(const std::string& name) const {
    return zip_ != nullptr && zip_name_locate(zip_, name.c_str(), 0) >= 0;
}

std::vector<std::string> TZipReader::Names() const {
    std::vector<std::string> names;
    const zip_int64_t n = zip_ != nullptr ? zip_get_num_entries(zip_, 0) : 0;
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* name = zip_get_name(zip_, zip_uint64_t(i), 0);
        if (name != nullptr) names.emplace_back(name);
    }
    return names;
}

int32_t TZipReader::Read(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>* out,
                         std::string* error) const {
    const zip_int64_t index = zip_ != nullptr ? zip_name_locate(zip_, name.c_str(), 0) : -1;
    if (index < 0) {
        *error = "missing from the archive";
        return DOC_E_FORMAT;
    }
    zip_stat_t st;
    zip_stat_init(&st);
    // The size must be marked valid, as it sets the limit check, the allocation and the read loop
    // below.
    if (zip_stat_index(zip_, zip_uint64_t(index), 0, &st) != 0 || (st.valid & ZIP_STAT_SIZE) == 0) {
        *error = "a damaged archive entry";
        return DOC_E_FORMAT;
    }
    if (st.size > maxBytes) {
        *error = std::to_string(st.size) + " bytes is more than the " + std::to_string(maxBytes) +
                 " this reader accepts";
        return DOC_E_TOO_LARGE;
    }
    zip_file_t* f = zip_fopen_index(zip_, zip_uint64_t(index), 0);
    if (f == nullptr) {
        zip_error_t* ze = zip_get_error(zip_);
        *error = "cannot be read (" + ErrorText(ze) + ")";
        return zip_error_code_zip(ze) == ZIP_ER_MEMORY ? DOC_E_MEMORY : DOC_E_FORMAT;
    }
    std::vector<uint8_t> data(st.size);
    zip_uint64_t got = 0;
    int32_t status = DOC_OK;
    while (got < st.size) {
        const zip_int64_t n = zip_fread(f, data.data() + got, st.size - got);
        if (n <= 0) break;
        got += zip_uint64_t(n);
    }
    // The end of the entry: its checksum is compared here, and data beyond
    // the stated size shows up.
    uint8_t extra;
    // An empty entry skips the loop and still gets this read. Zero means a clean end, a negative
    // value a read or checksum error, and 1 means data past the stated size.
    const zip_int64_t tail = got == st.size ? zip_fread(f, &extra, 1) : -1;
    if (got != st.size || tail != 0) {
        zip_error_t* ze = zip_file_get_error(f);
        *error = got != st.size || tail < 0 ? "cannot be read (" + ErrorText(ze) + ")"
                                            : std::string("holds more than its stated size");
        status = DOC_E_FORMAT;
    }
    zip_fclose(f);
    if (status == DOC_OK) *out = std::move(data);
    return status;
}

TZipWriter::~TZipWriter() {
    // Discards pending changes without writing. The buffers in data_ are still alive here, as
    // members are destroyed after this body.
    if (zip_ != nullptr) zip_discard(zip_);
    if (target_ != nullptr) zip_source_free(target_);
}

int32_t TZipWriter::Begin(std::string* error) {
    zip_error_t ze;
    zip_error_init(&ze);
    target_ = zip_source_buffer_create(nullptr, 0, 0, &ze);
    if (target_ != nullptr) {
        // The open archive owns one reference and drops it when closed; this extra one keeps
        // target_ alive for Finish to read.
        zip_source_keep(target_);
        zip_ = zip_open_from_source(target_, ZIP_TRUNCATE, &ze);
    }
    const bool ok = zip_ != nullptr;
    if (!ok) *error = "cannot start the archive (" + ErrorText(&ze) + ")";
    zip_error_fini(&ze);
    return ok ? DOC_OK : DOC_E_MEMORY;
}

int32_t TZipWriter::Add(const std::string& name, std::vector<uint8_t> data, int compressLevel,
                        std::string* error) {
    // libzip keeps a pointer to these bytes until zip_close. When data_ grows, the inner vectors
    // are moved, which leaves their heap buffers in place, so earlier pointers stay valid.
    data_.push_back(std::move(data));
    const std::vector<uint8_t>& d = data_.back();
    zip_source_t* s = zip_source_buffer(zip_, d.data(), d.size(), 0);
    zip_int64_t index = -1;
    if (s != nullptr) {
        index = zip_file_add(zip_, name.c_str(), s, ZIP_FL_ENC_UTF_8);
        // Ownership of the source passes to the archive only when the add succeeds.
        if (index < 0) zip_source_free(s);
    }
    if (index < 0 || zip_set_file_compression(zip_, zip_uint64_t(index),
                                              compressLevel == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                              zip_uint32_t(compressLevel)) != 0) {
        *error = "cannot add " + name + " (" + ErrorText(zip_get_error(zip_)) + ")";
        return DOC_E_MEMORY;
    }
    return DOC_OK;
}

int32_t TZipWriter::Finish(std::vector<uint8_t>* out, std::string* error) {
    // On failure the archive stays open, and zip_ is kept so that the destructor discards it.
    if (zip_close(zip_) != 0) {
        *error = "cannot write the archive (" + ErrorText(zip_get_error(zip_)) + ")";
        return DOC_E_MEMORY;
    }
    // A successful close has freed the handle; clearing it stops the destructor from discarding it
    // again.
    zip_ = nullptr;
    // The entry buffers are read during zip_close, so they can be released only after it.
    data_.clear();
    std::vector<uint8_t> bytes;
    bool ok = zip_source_open(target_) == 0;
    if (ok) {
        // The end position gives the size of the finished archive; the source is then rewound and
        // read in one go.
        ok = zip_source_seek(target_, 0, SEEK_END) == 0;
        const zip_int64_t size = ok ? zip_source_tell(target_) : -1;
        ok = size >= 0 && zip_source_seek(target_, 0, SEEK_SET) == 0;
        if (ok) {
            bytes.resize(size_t(size));
            ok = zip_source_read(target_, bytes.data(), bytes.size()) == size;
        }
        zip_source_close(target_);
    }
    if (!ok) {
        *error = "cannot collect the archive";
        return DOC_E_MEMORY;
    }
    *out = std::move(bytes);
    return DOC_OK;
}

} // namespace torvane::document
