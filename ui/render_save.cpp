// Saving the last render as RFB, PNG or OpenEXR.
#include "ui/render_save.h"

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <QFile>
#include <QImage>

#include "io/atomic_file.h"
#include "io/rfb_writer.h"
#include "platform/platform.h"
#include "platform/qt/display_bitmap_image.h"
#include "render/render_manager.h"
#include "texts/ui_texts.h"
#include "ui/ui_strings.h"

namespace {

namespace tx = torvane::texts::ui;

// The dialog filter of the raw float bitmap: the "description|pattern"
// text's description, which already names the pattern.
QString RfbFilter() {
    return QString::fromUtf8(tx::kSaveFilterRfb).section(QLatin1Char('|'), 0, 0);
}

void ShowNoImage(uint32_t w, uint32_t h) {
    TPlatform::Get().Message_Show(std::string(tx::kRenderBufferEmpty) + std::to_string(w) +
                                  tx::kRenderBufferSizeTimes + std::to_string(h));
}

void ShowFailed(const QString& path) {
    TPlatform::Get().Message_Show(std::string(tx::kSaveFailed) + path.toStdString(), std::string(),
                                  TMessageKind::Error);
}

// Writes path through writer(name) so that the file appears only when
// complete; false when anything failed.
bool SaveAtomically(const QString& path, const std::function<bool(const std::string&)>& writer) {
    // The writer must write to the name it is given, not to path, or the file could appear half
    // written.
    return torvane::io::WriteFileAtomicallyByName(FsPath(path).string(), writer);
}

int32_t SavePng(TRenderManager& manager, const QString& path) {
    QImage image;
    // The deep copy lets the image outlive the callback, so the slow encoding and file writing
    // happen after Draw has returned.
    manager.Draw([&](const TDisplayBitmap& b) { image = DisplayBitmapImage(b).copy(); });
    if (image.isNull()) {
        ShowNoImage(0, 0);
        return UI_SAVE_E_NO_IMAGE;
    }
    const bool saved = SaveAtomically(path, [&](const std::string& name) {
        // The format is named explicitly, so it doesn't depend on the extension of the name passed
        // in.
        return image.save(QFile::decodeName(name.c_str()), "PNG");
    });
    if (!saved) {
        ShowFailed(path);
        return UI_SAVE_E_FILE;
    }
    return UI_SAVE_OK;
}

int32_t SaveExr(TRenderManager& manager, const QString& path) {
    // Read once: the buffer, the row copies, the header and the strides below must all agree on
    // this one size.
    const uint32_t w = manager.GetRenderBuffer_Width(), h = manager.GetRenderBuffer_Height();
    if (w == 0 || h == 0) {
        ShowNoImage(w, h);
        return UI_SAVE_E_NO_IMAGE;
    }
    std::vector<_ZK_VEC4D_F32> pixels;
    try {
        // Widened before multiplying, because a 32-bit product would wrap: 65536 x 65536 would
        // give 0.
        pixels.resize(static_cast<size_t>(w) * h);
    } catch (const std::bad_alloc&) {
        ShowFailed(path);
        return UI_SAVE_E_FILE;
    }
    // Row y lands at index y * w, so the rows lie without gaps, as yStride expects.
    for (uint32_t y = 0; y < h; ++y)
        if (manager.GetRenderBuffer_LinePixels(&pixels[static_cast<size_t>(y) * w], y, 0, w) ==
            nullptr) {
            ShowFailed(path); // the buffer changed size while it was read
            return UI_SAVE_E_FILE;
        }
    const bool saved = SaveAtomically(path, [&](const std::string& fileName) {
        // OpenEXR reports every failure as an exception.
        try {
            Imf::Header header(static_cast<int>(w), static_cast<int>(h));
            header.compression() = Imf::ZIP_COMPRESSION;
            const char* names[4] = {"R", "G", "B", "A"};
            for (const char* name : names) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
            Imf::FrameBuffer frame;
            char* base = reinterpret_cast<char*>(pixels.data());
            // The four channels are interleaved, so each slice starts c floats into the first
            // pixel and steps over whole pixels. With w = 1024, xStride is 16 and yStride 16384,
            // and G of the pixel at x = 2, y = 1 lies at byte 4 + 32 + 16384 = 16420. This relies
            // on x, y, z, w being stored in the order R, G, B, A.
            const size_t xStride = sizeof(_ZK_VEC4D_F32), yStride = xStride * w;
            for (int c = 0; c < 4; ++c)
                frame.insert(names[c],
                             Imf::Slice(Imf::FLOAT, base + c * sizeof(float), xStride, yStride));
            Imf::OutputFile out(fileName.c_str(), header);
            out.setFrameBuffer(frame);
            out.writePixels(static_cast<int>(h));
            // Leaving the block destroys out, which closes the file before SaveAtomically's helper
            // sees the result.
            return true;
        } catch (const std::exception&) {
            // Turned into false so that the failure is reported once, below, with the path the
            // user chose.
            return false;
        }
    });
    if (!saved) {
        ShowFailed(path);
        return UI_SAVE_E_FILE;
    }
    return UI_SAVE_OK;
}

} // namespace

QStringList UI_RenderSaveFilters() {
    return {RfbFilter(), QString::fromUtf8(tx::kSaveFilterPng),
            QString::fromUtf8(tx::kSaveFilterExr)};
}

TRenderFileFormat UI_RenderFormatOfFilter(const QString& filter) {
    // The whole filter text is compared, so filter should be one of the strings from
    // UI_RenderSaveFilters. Anything else, an empty string included, selects RFB.
    if (filter == QString::fromUtf8(tx::kSaveFilterPng)) return TRenderFileFormat::Png;
    if (filter == QString::fromUtf8(tx::kSaveFilterExr)) return TRenderFileFormat::Exr;
    return TRenderFileFormat::Rfb;
}

int32_t UI_SaveRender(TRenderManager& manager, const QString& path, TRenderFileFormat format) {
    switch (format) {
    case TRenderFileFormat::Png: return SavePng(manager, path);
    case TRenderFileFormat::Exr: return SaveExr(manager, path);
    case TRenderFileFormat::Rfb: break;
    }
    // Reached for RFB only. Unlike the other two formats, the writer's result is passed on
    // unchanged and no message is shown here.
    return RFB_SaveRenderBuffer(manager, path.toStdString().c_str());
}
