// Test helpers of the display library: a QGuiApplication on the offscreen
// platform for the whole test binary, a scene object with hand-made polygons,
// a platform that records presented frames, and pixel access (with the
// helpers of display_shared_testutil.h).
#ifndef TORVANE_DISPLAY_DISPLAY_TESTUTIL_H
#define TORVANE_DISPLAY_DISPLAY_TESTUTIL_H

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "display/display_shared_testutil.h"
#include "display/wgdi_bitmap.h"
#include "platform/platform.h"
#include "scene/object3d.h"

namespace torvane::display::test {

// One QGuiApplication for the test binary (text needs it), on the offscreen
// platform unless QT_QPA_PLATFORM says otherwise.
class TQtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "display_tests";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QGuiApplication>(argc, argv);
    }
    void TearDown() override { app_.reset(); }

private:
    std::unique_ptr<QGuiApplication> app_;
};
inline ::testing::Environment* const kQtEnvironment =
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);

// An object whose draw geometry is the polygons given, in object space.
// Counts how often its geometry is built; RenewShape draws a new MeshID.
class TTestPolyObject : public TGeom_Object {
public:
    TTestPolyObject(std::vector<_ZK_VEC3D_F32> verts, std::vector<std::vector<uint32_t>> polys,
                    uint32_t twoSided, unsigned int classType = OBJ3D_CLASS_GEOMETRY)
        : verts_(std::move(verts)), polys_(std::move(polys)), twoSided_(twoSided),
          classType_(classType) {}

    unsigned int GetObject3DClassType() const override { return classType_; }
    TGDIGeometry* CreateDrawGeometry() const override {
        ++builds_;
        return NewDrawGeometry(verts_, polys_, twoSided_);
    }
    HZK_MESH__* CreateRenderMesh(const _ZK_MAT4X4_F32*) const override { return nullptr; }
    unsigned int Property_GetNumProperties() const override { return 0; }
    unsigned int Property_GetType(unsigned int) const override { return PROP_TYPE_NONE; }
    std::u16string Property_GetName(unsigned int) const override { return {}; }
    void* Property_GetValue(unsigned int, void*) const override { return nullptr; }
    unsigned int Property_SetValue(unsigned int, const void*) override { return 0; }

    void RenewShape() { __UpdateCurrentMeshID(); }
    int Builds() const { return builds_; }

private:
    std::vector<_ZK_VEC3D_F32> verts_;
    std::vector<std::vector<uint32_t>> polys_;
    uint32_t twoSided_;
    unsigned int classType_;
    mutable int builds_ = 0;
};

// A platform that keeps a copy of every presented frame.
class TRecordingPlatform : public TPlatform {
public:
    struct TFrame {
        HPLATFORM_WINDOW Window;
        int32_t Width, Height, Stride;
        const uint32_t* Pixels;
    };
    void Message_Show(const std::string&, const std::string&, TMessageKind) override {}
    bool Key_IsEscapeDown() override { return false; }
    void Window_Present(HPLATFORM_WINDOW window, const uint32_t* pixels, int32_t width,
                        int32_t height, int32_t stride) override {
        frames.push_back({window, width, height, stride, pixels});
    }
    std::vector<TFrame> frames;
};

// The colour of a surface pixel as 0xRRGGBB (the unused byte dropped).
inline uint32_t Rgb(_HWGDI_BITMAP__* s, int x, int y) {
    const uint32_t* p = WGDI_Bitmap_Pixels(s, uint32_t(x), uint32_t(y));
    return p != nullptr ? (*p & 0x00FFFFFFu) : 0xFFFFFFFFu;
}

// The surface's top-left w x h pixels as 0xRRGGBB values, row by row.
inline std::vector<uint32_t> Snapshot(_HWGDI_BITMAP__* s, int w, int h) {
    std::vector<uint32_t> out;
    out.reserve(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) out.push_back(Rgb(s, x, y));
    return out;
}

} // namespace torvane::display::test

#endif
