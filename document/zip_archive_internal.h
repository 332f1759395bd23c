// Zip archives held in memory (libzip): the container of scene files.
#ifndef TORVANE_DOCUMENT_ZIP_ARCHIVE_INTERNAL_H
#define TORVANE_DOCUMENT_ZIP_ARCHIVE_INTERNAL_H

#include <cstdint>
#include <string>
#include <vector>

typedef struct zip zip_t;
typedef struct zip_source zip_source_t;

namespace torvane::document {

// Reads entries of an archive in memory; the bytes must outlive the reader.
class TZipReader {
public:
    TZipReader() = default;
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    // DOC_OK, or DOC_E_FORMAT / DOC_E_MEMORY with *error.
    int32_t Open(const void* data, size_t size, std::string* error);
    bool Has(const std::string& name) const;
    // The names of every entry, in archive order.
    std::vector<std::string> Names() const;
    // The whole entry into out. An entry larger than maxBytes is refused
    // before it is read (DOC_E_TOO_LARGE); a damaged one (bad checksum,
    // wrong size, encrypted) is DOC_E_FORMAT.
    int32_t Read(const std::string& name, uint64_t maxBytes, std::vector<uint8_t>* out,
                 std::string* error) const;

private:
    zip_t* zip_ = nullptr;
};

// Builds an archive in memory. Entries keep their bytes until Finish.
class TZipWriter {
public:
    TZipWriter() = default;
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    int32_t Begin(std::string* error);
    // Adds name with data; compressLevel 0 stores it, 1 ... 9 deflates.
    int32_t Add(const std::string& name, std::vector<uint8_t> data, int compressLevel,
                std::string* error);
    // Writes the archive into out.
    int32_t Finish(std::vector<uint8_t>* out, std::string* error);

private:
    zip_source_t* target_ = nullptr;
    zip_t* zip_ = nullptr;
    std::vector<std::vector<uint8_t>> data_;
};

} // namespace torvane::document

#endif
