#include "io/rfb_writer.h"

#include <bit>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "io/atomic_file.h"
#include "io/mem_stream.h"
#include "io/rfb_format_internal.h"
#include "platform/platform.h"
#include "render/render_manager.h"

static_assert(std::endian::native == std::endian::little,
              "the file's floats are written as they lie in memory");

namespace {

// Frees a memory stream when it goes out of scope.
struct TStreamHolder {
    HMEMSTREAM__* Stream = nullptr;
    ~TStreamHolder() {
        if (Stream != nullptr) MemStream_Release(Stream);
    }
};

int32_t Fail(int32_t status, const std::string& fileName) {
    TPlatform::Get().Message_Show("ذخیره تصویر انجام نشد:\n" + fileName, std::string(),
                                  TMessageKind::Error);
    return status;
}

} // namespace

int32_t RFB_SaveRenderBuffer(TRenderManager& manager, const char* fileName) {
    if (fileName == nullptr) return RFB_E_ARGUMENT;
    const std::string name(fileName);
    const uint32_t w = manager.GetRenderBuffer_Width();
    const uint32_t h = manager.GetRenderBuffer_Height();
    if (w == 0 || h == 0) {
        TPlatform::Get().Message_Show("تصویر هنوز بروزرسانی نشده است. ابعاد:\n" +
                                      std::to_string(w) + " x " + std::to_string(h));
        return RFB_E_NO_IMAGE;
    }

    TStreamHolder holder;
    std::vector<_ZK_VEC4D_F32> row;
    try {
        row.resize(w);
    } catch (const std::bad_alloc&) {
        return Fail(RFB_E_MEMORY, name);
    }
    if (MemStream_Create(&holder.Stream) != 0) return Fail(RFB_E_MEMORY, name);
    // Reserve the whole file at once instead of growing it row by row.
    const int64_t size = 8 + int64_t{16} * w * h;
    if (MemStream_SetSize(holder.Stream, size) != 0 || MemStream_SetPosition(holder.Stream, 0) != 0)
        return Fail(RFB_E_MEMORY, name);

    uint8_t header[8];
    torvane::io::rfb_format::RfbHeader(w, h, header);
    if (MemStream_Write(holder.Stream, header, sizeof header) != 0) return Fail(RFB_E_MEMORY, name);
    for (uint32_t r = 0; r < h; ++r) {
        if (manager.GetRenderBuffer_LinePixels(row.data(), r, 0, 0) == nullptr)
            return Fail(RFB_E_CHANGED, name);
        if (MemStream_Write(holder.Stream, row.data(), int64_t{16} * w) != 0)
            return Fail(RFB_E_MEMORY, name);
    }
    // A new render may have started meanwhile: only a buffer of the size
    // written at the top belongs in this file.
    if (manager.GetRenderBuffer_Width() != w || manager.GetRenderBuffer_Height() != h)
        return Fail(RFB_E_CHANGED, name);

    // The stream writes its own error texts; the file appears only complete.
    const bool saved =
        torvane::io::WriteFileAtomicallyByName(name, [&](const std::string& temporary) {
            return MemStream_SaveToFileA(holder.Stream, temporary.c_str()) == 0;
        });
    return saved ? RFB_OK : Fail(RFB_E_FILE, name);
}
