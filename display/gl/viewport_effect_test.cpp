// The viewport effect on the pixels it draws: matrices, the depth range,
// the flat, shaded and wire passes.
#include "display/gl/viewport_effect.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "display/gl/gl_context.h"
#include "display/gl/gl_mesh_cache.h"
#include "display/gl/gl_testutil.h"

namespace torvane::display_gl::test {
namespace {

constexpr int kW = 64, kH = 48;

_ZK_MAT4X4_F32 Identity() {
    _ZK_MAT4X4_F32 m = {};
    for (int i = 0; i < 4; ++i) m.m[i][i] = 1.0f;
    return m;
}

// A quad from (x0, y0) to (x1, y1) at height z, facing +z, every corner with
// the normal n.
HZK_MESH__* Quad(float x0, float y0, float x1, float y1, float z, _ZK_VEC3D_F32 n = {0, 0, 1}) {
    return MakeMesh({{x0, y0, z}, {x1, y0, z}, {x1, y1, z}, {x0, y1, z}}, {n, n, n, n},
                    {{0, 1, 2}, {0, 2, 3}});
}

class ViewportEffectTest : public ::testing::Test {
protected:
    // The target, the device and the effect, or a skip.
    void Start(int samples = 0) {
        target_ = TGLOffscreenTarget::Create(kW, kH, samples, &error_);
        if (target_ == nullptr) return;
        ASSERT_TRUE(target_->Begin());
        device_ = TGLDevice::Create(&error_);
        ASSERT_NE(device_, nullptr) << error_;
        effect_ = TViewportEffect::Create(*device_, nullptr, &error_);
        ASSERT_NE(effect_, nullptr) << error_;
        Clear();
        Set("WorldViewProjTM", Identity());
        Set("WorldTM", Identity());
        Set("CameraTM", Identity());
        effect_->SetFloat(effect_->GetParameterByName("InvViewWidth"), 1.0f / kW);
        effect_->SetFloat(effect_->GetParameterByName("InvViewHeight"), 1.0f / kH);
    }
    void TearDown() override {
        if (target_ != nullptr) target_->Begin();
        meshes_.clear();
        effect_.reset();
        device_.reset();
    }
    void Clear() {
        TGLFunctions& gl = device_->Gl();
        gl.glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
        gl.glClearDepth(1.0);
        gl.glDepthMask(GL_TRUE);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    void Set(const char* name, const _ZK_MAT4X4_F32& m) {
        effect_->SetMatrix(effect_->GetParameterByName(name), m);
    }
    void Set(const char* name, _ZK_VEC4D_F32 v) {
        effect_->SetVector(effect_->GetParameterByName(name), v);
    }
    void Set(const char* name, bool b) { effect_->SetBool(effect_->GetParameterByName(name), b); }
    void Set(const char* name, float f) { effect_->SetFloat(effect_->GetParameterByName(name), f); }

    // Builds the device copy of mesh (released here) and geometry.
    const TDX9PolygonalMesh& Upload(HZK_MESH__* mesh, const TGDIGeometry* geometry = nullptr) {
        meshes_.push_back(std::make_unique<TDX9PolygonalMesh>(*device_, mesh, geometry, 1));
        if (mesh != nullptr) ZK_Mesh_Release(mesh);
        return *meshes_.back();
    }
    // Runs one pass over the triangles (passes 0, 1) or the edges (2 ... 5).
    void Pass(unsigned pass, const TDX9PolygonalMesh& mesh) {
        ASSERT_EQ(effect_->Begin(), TViewportEffect::kPassCount);
        effect_->BeginPass(pass);
        if (pass < 2)
            mesh.DrawTriangles();
        else
            mesh.DrawEdges();
        effect_->EndPass();
        effect_->End();
    }
    QImage Image() {
        QImage image = target_->Image();
        target_->Begin();
        return image;
    }

    std::string error_;
    std::unique_ptr<TGLOffscreenTarget> target_;
    std::unique_ptr<TGLDevice> device_;
    std::unique_ptr<TViewportEffect> effect_;
    std::vector<std::unique_ptr<TDX9PolygonalMesh>> meshes_;
};

#define START_OR_SKIP(samples)                                                                     \
    Start(samples);                                                                                \
    if (target_ == nullptr) GTEST_SKIP() << "no OpenGL 3.3 context here: " << error_;              \
    if (HasFatalFailure()) return

TEST_F(ViewportEffectTest, ParametersAndTechniqueByName) {
    START_OR_SKIP(0);
    for (const char* name :
         {"WorldViewProjTM", "WorldTM", "CameraTM", "DiffuseColor", "SpecularColor",
          "Specular_Level", "Specular_PwrUp", "Specular_PwrDn", "InvViewWidth", "InvViewHeight",
          "Wireframe_Enabled", "Cartoon_Enabled", "ShadeSmooth_Enabled", "TextureDiffuse_Enabled",
          "ViewportToTarget"})
        EXPECT_GE(effect_->GetParameterByName(name), 0) << name;
    // Values the effect works out itself are not parameters.
    for (const char* name :
         std::initializer_list<const char*>{"Light0Dir", "CameraPos", "worldtm", "", nullptr})
        EXPECT_EQ(effect_->GetParameterByName(name), -1) << (name ? name : "null");
    EXPECT_TRUE(effect_->SetTechnique("T0"));
    EXPECT_FALSE(effect_->SetTechnique("T1"));
}

TEST_F(ViewportEffectTest, CompileErrorsNameThePassAndTheStage) {
    START_OR_SKIP(0);
    std::string errors;
    EXPECT_EQ(TViewportEffect::Create(*device_, "void main() { no such thing; }", &errors),
              nullptr);
    EXPECT_NE(errors.find("PASS_SHADED"), std::string::npos) << errors;
    EXPECT_NE(errors.find("vertex stage"), std::string::npos) << errors;
}

// The flat pass writes DiffuseColor as it is; a row-vector matrix moves the
// quad by its last row (a transposed upload would not).
TEST_F(ViewportEffectTest, FlatPassWritesTheDiffuseColourWhereTheMatrixPutsIt) {
    START_OR_SKIP(0);
    _ZK_MAT4X4_F32 move = Identity();
    move.m[3][0] = 0.5f;  // right by a quarter of the width
    move.m[3][1] = -0.5f; // down by a quarter of the height
    Set("WorldViewProjTM", move);
    Set("DiffuseColor", _ZK_VEC4D_F32{0.2f, 0.4f, 0.6f, 1.0f});
    Pass(1, Upload(Quad(-0.25f, -0.25f, 0.25f, 0.25f, 0.5f)));
    const QImage image = Image();
    // The quad spans client x 0.25 ... 0.75 and y -0.75 ... -0.25: pixels 40
    // ... 55 across and, y down, 30 ... 41.
    EXPECT_EQ(Rgb(image, 47, 35), 0x336699u);
    EXPECT_EQ(Rgb(image, 40, 30), 0x336699u);
    EXPECT_EQ(Rgb(image, 55, 41), 0x336699u);
    EXPECT_EQ(Rgb(image, 39, 35), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 56, 35), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 47, 29), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 47, 42), 0x0000FFu);
    EXPECT_EQ(Rgb(image, 16, 12), 0x0000FFu);
}

// Clip-space depth runs from 0 to w as in Direct3D: what lies outside is
// not drawn, and the nearer of two quads wins in either drawing order.
TEST_F(ViewportEffectTest, DepthRangeIsZeroToOne) {
    START_OR_SKIP(0);
    struct TCase {
        float Z;
        bool Drawn;
    };
    for (const TCase& c :
         {TCase{-0.05f, false}, TCase{0.01f, true}, TCase{0.99f, true}, TCase{1.05f, false}}) {
        Clear();
        Set("DiffuseColor", _ZK_VEC4D_F32{1, 0, 0, 1});
        Pass(1, Upload(Quad(-1, -1, 1, 1, c.Z)));
        EXPECT_EQ(Rgb(Image(), 20, 20), c.Drawn ? 0xFF0000u : 0x0000FFu) << "z " << c.Z;
    }
    const TDX9PolygonalMesh& nearQuad = Upload(Quad(-1, -1, 0.5f, 1, 0.3f));
    const TDX9PolygonalMesh& farQuad = Upload(Quad(-0.5f, -1, 1, 1, 0.6f));
    for (bool nearFirst : {true, false}) {
        Clear();
        for (int k = 0; k < 2; ++k) {
            const bool drawNear = (k == 0) == nearFirst;
            Set("DiffuseColor", drawNear ? _ZK_VEC4D_F32{1, 0, 0, 1} : _ZK_VEC4D_F32{0, 1, 0, 1});
            Pass(1, drawNear ? nearQuad : farQuad);
        }
        const QImage image = Image();
        EXPECT_EQ(Rgb(image, 32, 24), 0xFF0000u) << "near first " << nearFirst;
        EXPECT_EQ(Rgb(image, 60, 24), 0x00FF00u) << "near first " << nearFirst;
        EXPECT_EQ(Rgb(image, 4, 24), 0xFF0000u) << "near first " << nearFirst;
    }
}

// The lit colour computed on the processor in double precision, for a pixel
// at world position p of a surface with world vertex normal vn and triangle
// normal tn.
struct TLighting {
    _ZK_MAT4X4_F32 Camera;
    _ZK_VEC4D_F32 Diffuse, Specular;
    float Level, PwrUp, PwrDn;
    bool Smooth, Cartoon;
};

uint32_t ExpectedLit(const TLighting& l, const double p[3], const double vn[3],
                     const double tn[3]) {
    auto normalise = [](double v[3]) {
        const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        for (int i = 0; i < 3; ++i) v[i] /= len;
    };
    auto rotate = [&](const double v[3], double out[3]) {
        for (int j = 0; j < 3; ++j)
            out[j] = v[0] * l.Camera.m[0][j] + v[1] * l.Camera.m[1][j] + v[2] * l.Camera.m[2][j];
        normalise(out);
    };
    auto dot = [](const double a[3], const double b[3]) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    const double c0[3] = {150, 150, 300}, c1[3] = {-150, -150, -100};
    double l0[3], l1[3];
    rotate(c0, l0);
    rotate(c1, l1);
    const double cam[3] = {l.Camera.m[3][0], l.Camera.m[3][1], l.Camera.m[3][2]};
    double n[3] = {l.Smooth ? vn[0] : tn[0], l.Smooth ? vn[1] : tn[1], l.Smooth ? vn[2] : tn[2]};
    normalise(n);
    const double d0 = std::max(0.0, dot(n, l0)), d1 = std::max(0.0, dot(n, l1));
    double v[3] = {p[0] - cam[0], p[1] - cam[1], p[2] - cam[2]};
    normalise(v);
    const double vdn = dot(v, n);
    const double r[3] = {v[0] - 2 * vdn * n[0], v[1] - 2 * vdn * n[1], v[2] - 2 * vdn * n[2]};
    auto curve = [&](double x) {
        if (x < 0) return 0.0;
        return l.Level * std::pow(std::abs(1 - std::pow(std::abs(1 - x), l.PwrUp)), l.PwrDn);
    };
    double s = curve(d0 * dot(l0, r)) + curve(d1 * dot(l1, r)), d = d0 + d1;
    if (l.Cartoon) {
        s = std::floor(5 * s) / 5;
        d = std::floor(10 * d) / 10;
    }
    const float diffuse[3] = {l.Diffuse.x, l.Diffuse.y, l.Diffuse.z};
    const float specular[3] = {l.Specular.x, l.Specular.y, l.Specular.z};
    uint32_t rgb = 0;
    for (int i = 0; i < 3; ++i) {
        const double spec = specular[i] * s, diff = diffuse[i] * d;
        const double out = std::clamp(diff * (1 - spec) + spec, 0.0, 1.0);
        rgb = (rgb << 8) | uint32_t(std::lround(out * 255));
    }
    return rgb;
}

TEST_F(ViewportEffectTest, ShadedPassFollowsTheLightingFormula) {
    START_OR_SKIP(0);
    // A camera turned 30 degrees about z and standing at (0.3, -0.2, 4).
    _ZK_MAT4X4_F32 camera = Identity();
    const float c = std::cos(0.5235988f), s = std::sin(0.5235988f);
    camera.m[0][0] = c;
    camera.m[0][1] = s;
    camera.m[1][0] = -s;
    camera.m[1][1] = c;
    camera.m[3][0] = 0.3f;
    camera.m[3][1] = -0.2f;
    camera.m[3][2] = 4.0f;
    const _ZK_VEC3D_F32 vertexNormal = {0.3f, -0.4f, 0.8f};
    struct TCase {
        const char* Name;
        bool Smooth, Cartoon;
        float Level, PwrUp, PwrDn;
    };
    const TCase cases[] = {
        {"smooth", true, false, 0.8f, 2.0f, 2.0f},
        {"faceted", false, false, 0.8f, 2.0f, 2.0f},
        {"cartoon", true, true, 0.8f, 2.0f, 2.0f},
        {"steep curve", true, false, 1.5f, 8.0f, 0.5f},
        {"no highlight (a light's numbers)", true, false, 0.0f, 0.0f, 0.0f},
    };
    const TDX9PolygonalMesh& quad = Upload(Quad(-1, -1, 1, 1, 0.5f, vertexNormal));
    for (const TCase& k : cases) {
        const TLighting l = {camera,
                             {0.5f, 0.7f, 0.3f, 1},
                             {0.9f, 0.8f, 1.0f, 1},
                             k.Level,
                             k.PwrUp,
                             k.PwrDn,
                             k.Smooth,
                             k.Cartoon};
        Clear();
        Set("CameraTM", camera);
        Set("DiffuseColor", l.Diffuse);
        Set("SpecularColor", l.Specular);
        Set("Specular_Level", l.Level);
        Set("Specular_PwrUp", l.PwrUp);
        Set("Specular_PwrDn", l.PwrDn);
        Set("ShadeSmooth_Enabled", l.Smooth);
        Set("Cartoon_Enabled", l.Cartoon);
        Pass(0, quad);
        const QImage image = Image();
        const double vn[3] = {vertexNormal.x, vertexNormal.y, vertexNormal.z};
        const double tn[3] = {0, 0, 1};
        for (const auto& [px, py] : {std::pair{5, 7}, std::pair{32, 24}, std::pair{58, 40}}) {
            // The pixel's centre in client coordinates (y up) is its world
            // position: the matrices are identities.
            const double p[3] = {(px + 0.5) / kW * 2 - 1, 1 - (py + 0.5) / kH * 2, 0.5};
            const uint32_t want = ExpectedLit(l, p, vn, tn);
            EXPECT_LE(ChannelDistance(Rgb(image, px, py), want), 1)
                << k.Name << " at " << px << ", " << py << ": " << std::hex << Rgb(image, px, py)
                << " want " << want;
        }
    }
}

// Wire passes: each edge about two pixels wide, in front of a face at the
// same depth; nothing when the wireframe is off.
TEST_F(ViewportEffectTest, WirePassesDrawEdgesAboutTwoPixelsWide) {
    START_OR_SKIP(0);
    // A square outline from client x -0.4 to 0.45 and y -0.45 to 0.3 (window
    // x 19.2 ... 46.4, y 16.8 ... 34.8), over a white face at the same depth.
    const std::vector<_ZK_VEC3D_F32> square = {
        {-0.4f, -0.45f, 0.5f}, {0.45f, -0.45f, 0.5f}, {0.45f, 0.3f, 0.5f}, {-0.4f, 0.3f, 0.5f}};
    const auto outline = MakeGeometry(square, {{0, 1, 2, 3}});
    const TDX9PolygonalMesh& face = Upload(Quad(-1, -1, 1, 1, 0.5f), outline.get());
    EXPECT_EQ(face.GetWireLineCount(), 4u);
    for (bool wire : {true, false}) {
        Clear();
        Set("DiffuseColor", _ZK_VEC4D_F32{1, 1, 1, 1});
        Pass(1, face);
        Set("Wireframe_Enabled", wire);
        for (unsigned pass = 2; pass < 6; ++pass) Pass(pass, face);
        const QImage image = Image();
        int blackInRow = 0, blackInColumn = 0;
        for (int x = 0; x < kW; ++x) blackInRow += Rgb(image, x, 26) == 0 ? 1 : 0;
        for (int y = 0; y < kH; ++y) blackInColumn += Rgb(image, 30, y) == 0 ? 1 : 0;
        if (wire) {
            // Two vertical edges crossed by row 26, two horizontal ones by
            // column 30, each 2 pixels wide (1 to 3 with the rounding).
            EXPECT_GE(blackInRow, 2 * 1) << "row";
            EXPECT_LE(blackInRow, 2 * 3) << "row";
            EXPECT_GE(blackInColumn, 2 * 1) << "column";
            EXPECT_LE(blackInColumn, 2 * 3) << "column";
            EXPECT_EQ(Rgb(image, 19, 26), 0u);
            EXPECT_EQ(Rgb(image, 46, 26), 0u);
            EXPECT_EQ(Rgb(image, 30, 16), 0u);
            EXPECT_EQ(Rgb(image, 30, 35), 0u);
            EXPECT_EQ(Rgb(image, 30, 26), 0xFFFFFFu);
        } else {
            EXPECT_EQ(blackInRow + blackInColumn, 0);
        }
    }
}

} // namespace
} // namespace torvane::display_gl::test
