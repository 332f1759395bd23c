// Test helpers of the document library: a scene with one object of every
// class, textures and a light; a flat description of a document to compare
// two of them value by value; archive rewriting for damaged files.
#ifndef TORVANE_DOCUMENT_DOCUMENT_TESTUTIL_H
#define TORVANE_DOCUMENT_DOCUMENT_TESTUTIL_H

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "document/object_factory.h"
#include "document/scene_document.h"
#include "document/scene_file.h"
#include "document/zip_archive_internal.h"
#include "foundation/zk_utf8.h"
#include "render/material.h"
#include "render/zk_mesh.h"
#include "scene/geom_circle.h"
#include "scene/geom_cone.h"
#include "scene/geom_fixed_mesh.h"
#include "scene/geom_plane.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/geom_torus.h"
#include "scene/light_plane.h"
#include "testing/handle_ptr.h"

namespace torvane::document::test {

using foundation::Utf16ToUtf8;

using handle_ptr::TMeshPtr;

// A mesh of 2 faces with every fixed channel, maps 0 and 5 and face IDs, all
// values distinct so a swapped channel or face shows.
inline TMeshPtr MakeTestMesh() {
    HZK_MESH__* m = nullptr;
    // The arguments are 2 faces, 4 positions, then 1, 2 and 3 vertices for the x, y and z normal
    // channels. The SetVerts calls below fill exactly these counts, so a change here must be made
    // there too. The three normal counts differ, so mixed-up channels also show by size.
    EXPECT_EQ(ZK_Mesh_Create(&m, 2, 4, 1, 2, 3), 0);
    const _ZK_VEC3D_F32 pos[4] = {{0, 0, 0}, {1.5f, 0, 0.25f}, {0, 2, -1}, {3, 2.5f, 1}};
    const _ZK_LFACE pf[2] = {{0, 1, 2}, {1, 3, 2}};
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(m), pos, 0, 4);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(m), pf, 0, 2);
    const _ZK_VEC3D_F32 nx[1] = {{0.5f, 0, 0}};
    const _ZK_VEC3D_F32 ny[2] = {{0, 0.25f, 0}, {0, -0.25f, 0}};
    const _ZK_VEC3D_F32 nz[3] = {{0, 0, 1}, {0.6f, 0, 0.8f}, {0, -0.6f, 0.8f}};
    // Each face list may only name vertices of its own channel. NormX has a single vertex, so both
    // faces must use index 0; yf stays below 2 and zf below 3.
    const _ZK_LFACE zero[2] = {{0, 0, 0}, {0, 0, 0}};
    const _ZK_LFACE yf[2] = {{0, 1, 0}, {1, 1, 0}};
    const _ZK_LFACE zf[2] = {{0, 1, 2}, {2, 1, 0}};
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormX(m), nx, 0, 1);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormX(m), zero, 0, 2);
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormY(m), ny, 0, 2);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormY(m), yf, 0, 2);
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(m), nz, 0, 3);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(m), zf, 0, 2);
    // A map has to be enabled with its vertex count before its vertices and faces are set. Maps 1
    // to 4 are not enabled here, so code that numbers the maps one after another would put map 5
    // in the wrong place.
    EXPECT_EQ(ZK_Mesh_SetMapEnable(m, 0, 3), 0);
    EXPECT_EQ(ZK_Mesh_SetMapEnable(m, 5, 2), 0);
    const _ZK_VEC3D_F32 uv[3] = {{0, 0, 0}, {1, 0, 0}, {0.5f, 1, 0}};
    const _ZK_VEC3D_F32 uv5[2] = {{0.125f, 0.75f, 0}, {0.875f, 0.25f, 1}};
    const _ZK_LFACE u5f[2] = {{1, 0, 1}, {0, 1, 1}};
    // Map 0 can share zf with the z normals because it has three vertices as well.
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(m, 0), uv, 0, 3);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(m, 0), zf, 0, 2);
    ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(m, 5), uv5, 0, 2);
    ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(m, 5), u5f, 0, 2);
    // The negative material ID shows whether the sign survives a save and a load.
    const int32_t mat[2] = {7, -3}, obj[2] = {11, 12};
    ZK_Mesh_SetFaceMatIDs(m, mat, 0, 2);
    ZK_Mesh_SetFaceObjIDs(m, obj, 0, 2);
    return TMeshPtr(m);
}

// A w x h bitmap of format whose bytes count up from seed.
inline HZK_BITMAP__* MakeBitmap(uint32_t w, uint32_t h, uint32_t format, uint8_t seed) {
    const _ZK_BITMAP_STRUCT desc = {w, h, format};
    HZK_BITMAP__* b = nullptr;
    EXPECT_EQ(ZK_Bitmap_Create(&b, &desc), 0);
    // A row's size comes from the pixel format, so the same code fills byte and float pictures.
    const uint64_t rowBytes = ZK_PixFmt_GetPixelsSize(format, w);
    std::vector<uint8_t> row(rowBytes);
    for (uint32_t y = 0; y < h; ++y) {
        // The sum is cut to 8 bits and may wrap. With seed 40, byte 2 of row 1 is 40 + 31 + 14 =
        // 85, so a shifted row or swapped channel changes the bytes.
        for (size_t i = 0; i < row.size(); ++i) row[i] = uint8_t(seed + y * 31 + i * 7);
        if (format == ZK_PIXFMT_RGBA_F32) // real floats, not bit patterns
            for (size_t i = 0; i < row.size() / 4; ++i) {
                // This replaces the byte pattern, which could form NaNs or infinities. Dividing by
                // 64 is exact in binary: seed 3, row 1, float 2 gives (3 + 3 + 2) / 64 = 0.125.
                const float f = float(seed + y * 3 + i) / 64.0f;
                std::memcpy(&row[i * 4], &f, 4);
            }
        ZK_Bitmap_SetPixelsData(b, row.data(), y, 0, 0);
    }
    // The plain handle is handed to the caller, who has to pass it on to an owner, as
    // BuildEveryClassScene does with AdoptBitmap.
    return b;
}

// Finds the property by name and hands over the raw address of the value, so the pointed-to type
// must match the property's type; nothing here checks that. A failed ASSERT leaves only this
// helper, so the calling test goes on with the property unset.
inline void SetProperty(TObject3D& obj, const char16_t* name, const void* value) {
    const unsigned int i = obj.Property_GetIndexByName(name);
    ASSERT_NE(i, PROP_INDEX_NONE) << Utf16ToUtf8(name);
    ASSERT_EQ(obj.Property_SetValue(i, value), 1u);
}
// The parameter type fixes the stored bits: the int literal -4 becomes -4.0f before its address is
// taken. Use SetUInt for integer properties, as float bits there would read as a huge number.
inline void SetFloat(TObject3D& obj, const char16_t* name, float v) {
    SetProperty(obj, name, &v);
}
inline void SetUInt(TObject3D& obj, const char16_t* name, uint32_t v) {
    SetProperty(obj, name, &v);
}

// One object of every class with parameters, placement, names and colours
// away from their defaults; materials with colours, curves and textures (an
// RGBA_U8 picture shared by two materials, a float normal map); a disabled
// and an enabled light; environment, settings and a changed viewport.
inline void BuildEveryClassScene(TSceneDocument& doc) {
    TScene3D& scene = doc.Scene();
    int n = 0;
    // Gives the object a placement, colour and name that depend on its position n in the scene,
    // then appends it. Object 2 gets position (3, -0.25, 0.2), y scale 2.5 and wire colour
    // 0x0306090C, so two objects exchanged by mistake do not compare equal.
    auto add = [&](TObject3D* obj) {
        const _ZK_VEC3D_F32 pos = {1.5f * n, -2.25f + n, 0.1f * n};
        const _ZK_VEC3D_F32 rot = {10.0f + n, -20.5f, 33.3f};
        const _ZK_VEC3D_F32 scl = {1.0f, 0.5f + n, 2.0f};
        obj->SetPos(&pos);
        obj->SetRot(&rot);
        obj->SetScl(&scl);
        obj->SetWireColorL(0x01020304u * uint32_t(n + 1));
        // The name mixes Arabic-script letters with an emoji that needs a surrogate pair in
        // UTF-16, which exercises the conversion to UTF-8 and back. Past 9 the digit runs on in
        // the character table: objects 10 and 11 get ':' and ';', which are still distinct.
        const std::u16string name = u"شیء " + std::u16string(1, char16_t(u'0' + n)) + u" 🙂";
        obj->SetName(name.c_str());
        scene.PushBackObject3D(obj);
        ++n;
        return obj;
    };
    TObject3D* o = add(new TGeomPlane(2, 4));
    SetFloat(*o, u"Width", 12.75f);
    // Negative and zero sizes, here and in the shapes below, must come back unchanged; a reader
    // that clamped them or took them for missing would fail the comparison.
    SetFloat(*o, u"Length", -3.5f);
    o = add(new TGeomBox(1, 1, 1, 1, 1));
    SetFloat(*o, u"Width", 10);
    // 0.1f has no exact binary form, so text with too few digits reads back as different bits.
    SetFloat(*o, u"Length", 0.1f);
    SetFloat(*o, u"Height", -4);
    o = add(new TGeomPyramid(1, 1, 1, 1, 1));
    SetFloat(*o, u"Width1", 5);
    SetFloat(*o, u"Length1", 6);
    SetFloat(*o, u"Width2", 0.3f);
    SetFloat(*o, u"Length2", 0);
    SetFloat(*o, u"Height", 7.125f);
    SetUInt(*o, u"ForceBox", 0);
    o = add(new TGeomCircle(1, 3));
    SetFloat(*o, u"Radius", 9.5f);
    SetUInt(*o, u"Sides", 17);
    o = add(new TGeomSphere(1, 4));
    SetFloat(*o, u"Radius", 24.0f);
    SetUInt(*o, u"Segments", 33);
    o = add(new TGeomCone(1, 1, 1, 3));
    SetFloat(*o, u"Radius1", 22);
    SetFloat(*o, u"Radius2", 0.7f);
    SetFloat(*o, u"Height", 55);
    SetUInt(*o, u"Sides", 31);
    SetUInt(*o, u"ForceCylinder", 0);
    o = add(new TGeomCylinder(1, 1, 1, 3));
    SetFloat(*o, u"Radius", 16.25f);
    SetFloat(*o, u"Height", -50);
    SetUInt(*o, u"Sides", 12);
    o = add(new TGeomTorus(1, 1, 3, 3));
    SetFloat(*o, u"Radius1", 22);
    SetFloat(*o, u"Radius2", 7);
    SetUInt(*o, u"Segments", 48);
    SetUInt(*o, u"Sides", 16);
    auto* fixed = new TGeomFixedMesh();
    // The temporary TMeshPtr lives until the end of this statement, so its handle stays valid
    // throughout the SetMesh call.
    EXPECT_EQ(fixed->SetMesh(MakeTestMesh().get()), 0);
    add(fixed);
    // add returns the base pointer; the cast back is valid because the object was created as a
    // TLightPlane in the same expression.
    auto* light = static_cast<TLightPlane*>(add(new TLightPlane(40, 30)));
    light->SetMultiplier(0.8);
    const _ZK_VEC3D_F64 color = {1.0, 0.25, 0.125};
    light->SetColor(&color);
    light->SetNumXSamples(3);
    light->SetNumYSamples(5);
    light->SetNumPatterns(17);
    auto* off = static_cast<TLightPlane*>(add(new TLightPlane(1, 2)));
    off->SetEnabled(0);
    add(new TGeomFixedMesh()); // no mesh yet

    // The bitmaps must exist before the loop, since the material structs store their handles.
    HZK_BITMAP__* picture = doc.AdoptBitmap(MakeBitmap(5, 3, ZK_PIXFMT_RGBA_U8, 40));
    HZK_BITMAP__* normals = doc.AdoptBitmap(MakeBitmap(2, 2, ZK_PIXFMT_RGBA_F32, 3));
    for (unsigned int i = 0; i < scene.GetNumMaterials(); ++i) {
        _MATERIAL_STRUCT m;
        // The struct is read first and written back whole, so fields not assigned here keep their
        // values.
        scene.GetMaterials(i)->GetMaterialStruct(&m);
        // The values vary with i so that neighbouring materials differ. Material 4, for example,
        // gets colour (0.4, 0.5, 0.7, 1), specular on, level 4.75 and, as the only one,
        // reflection.
        m.DiffuseColor = {0.1f * i, 0.5f, 0.9f - 0.05f * i, i % 2 ? 0.25f : 1.0f};
        m.SpecularEnable = i % 3 == 0 ? 0 : 1;
        m.Specular_Level = 0.75f + i;
        m.Specular_PwrUp = 2.0f + 0.5f * i;
        m.Specular_PwrDn = 400.5f;
        m.SpecularColor = {1, 0.9f, 0.8f, 0.5f};
        m.ReflectionEnable = i == 4 ? 1 : 0;
        if (i == 1) m.DiffuseMap = picture;
        // The same picture sits in another slot of another material, so sharing is tested across
        // slots as well as across materials.
        if (i == 2) m.SpecularMap = picture;
        if (i == 2) m.NormalMap = normals;
        scene.GetMaterials(i)->SetMaterialStruct(&m);
    }

    const _ZK_VEC4D_F32 env = {0.55f, 0.65f, 0.85f, 1.25f};
    scene.SetEnvironmentColor(&env);
    scene.SetSkyLightQuality(77);
    // Index 4 is the sphere, the fifth object added, so this has to follow the add calls.
    scene._SetSelectedIndex(4);
    doc.RenderSettings() = {640, 360, 3};

    // Only viewport 0 is changed. Describe walks all viewports, so settings restored to the wrong
    // one show up.
    TViewport3D& vp = *scene.VP3D_GetViewport(0);
    vp.View_SetType(VIEW3D_ORTHOGRAPHIC);
    vp.ShadeStyle_Set(SHADE_CARTOON);
    vp.DrawOptions_Set(5);
    vp.View_SetShowSafeFrame(0);
    vp.View_SetWH(800, 450, 1200, 700);
    vp.View_SetZ_Range(0.25, 5000);
    vp.Camera_Orbit(37, -12);
    vp.Camera_Pan(5, 3);
    vp.Camera_Zoom(9);
}

inline std::string Bits(const void* p, size_t n) {
    static const char* hex = "0123456789abcdef";
    std::string s;
    const auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) {
        s += hex[b[i] >> 4];
        s += hex[b[i] & 15];
    }
    return s;
}
template <class T>
std::string Bits(const T& v) {
    // The raw bytes of v itself are used, so a pointer passed without a size would be written as
    // an address and not as what it points to.
    return Bits(&v, sizeof v);
}

// Every value of a document that a file keeps, as key -> bits: two documents
// hold the same values when their descriptions are equal.
inline std::map<std::string, std::string> Describe(const TSceneDocument& doc) {
    // Keys are paths such as "objects[3].Radius", so a failed comparison names the value that
    // differs. A value added to the file format needs a key here, or its loss goes unnoticed.
    std::map<std::string, std::string> d;
    const TScene3D& scene = doc.Scene();
    _ZK_VEC4D_F32 env;
    d["environment.color"] = Bits(*scene.GetEnvironmentColor(&env));
    d["environment.skyLightQuality"] = std::to_string(scene.GetSkyLightQuality());
    d["selected"] = std::to_string(scene._GetSelectedIndex());
    d["renderViewport"] = std::to_string(scene.VP3D_GetRenderViewportIndex());
    const TSceneRenderSettings& rs = doc.RenderSettings();
    d["render"] = std::to_string(rs.Width) + "x" + std::to_string(rs.Height) + "x" +
                  std::to_string(rs.PixelSamples);
    for (unsigned int v = 0; v < scene.VP3D_GetNumViewports(); ++v) {
        const TViewport3D& vp = *scene.VP3D_GetViewport(v);
        const std::string k = "viewports[" + std::to_string(v) + "].";
        d[k + "type"] = std::to_string(vp.View_GetType());
        d[k + "shade"] = std::to_string(vp.ShadeStyle_Get());
        d[k + "drawOptions"] = std::to_string(vp.DrawOptions_Get());
        d[k + "safeFrame"] = std::to_string(vp.View_GetShowSafeFrame());
        // Decimal numbers vary in length, so blanks keep them from running together; the hex
        // values below have a fixed width per type and need none.
        d[k + "sizes"] =
            std::to_string(vp.View_GetRefWidth()) + " " + std::to_string(vp.View_GetRefHeight()) +
            " " + std::to_string(vp.View_GetWindowWidth()) + " " +
            std::to_string(vp.View_GetWindowHeight()) + " " +
            std::to_string(vp.View_GetClientLeft()) + " " + std::to_string(vp.View_GetClientTop()) +
            " " + std::to_string(vp.View_GetClientWidth()) + " " +
            std::to_string(vp.View_GetClientHeight());
        d[k + "zRange"] = Bits(vp.View_GetZ_Min()) + Bits(vp.View_GetZ_Max());
        d[k + "camera"] = Bits(vp.Camera_GetTransData());
        _ZK_MAT4X4_F64 m;
        // The matrices are compared bit for bit too, so a loaded viewport must arrive at exactly
        // the same results and not merely close ones.
        d[k + "TM_CPV"] = Bits(*vp.GetTM_CPV_f64(&m));
        d[k + "TM_invCPV"] = Bits(*vp.GetTM_invCPV_f64(&m));
        d[k + "TM_Cam"] = Bits(*vp.GetTM_Cam_f64(&m));
    }
    // Bitmap handles differ between two documents, so a picture is identified by the first slot
    // that uses it. This shows whether shared pictures are still shared after loading.
    std::map<const HZK_BITMAP__*, int> firstUse;
    for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
        const TObject3D& o = *scene.GetObject3Ds(i);
        const std::string k = "objects[" + std::to_string(i) + "].";
        d[k + "class"] = Utf16ToUtf8(o._GetClassName());
        d[k + "name"] = Utf16ToUtf8(o.GetName());
        d[k + "wireColor"] = std::to_string(o.GetWireColorL());
        // One local serves all three getters because Bits turns the value into text before the
        // next call reuses it.
        _ZK_VEC3D_F32 v;
        d[k + "position"] = Bits(*o.GetPos(&v));
        d[k + "rotation"] = Bits(*o.GetRot(&v));
        d[k + "scale"] = Bits(*o.GetScl(&v));
        _ZK_MAT4X4_F32 t;
        d[k + "transform"] = Bits(*o.GetTransform(&t));
        for (unsigned int p = 0; p < o.Property_GetNumProperties(); ++p) {
            // The buffer is cleared for each property so that bytes beyond a short value are equal
            // in both documents. It must hold the largest property type; 24 bytes are enough for
            // three doubles.
            alignas(8) unsigned char buf[24] = {};
            o.Property_GetValue(p, buf);
            d[k + Utf16ToUtf8(o.Property_GetName(p))] =
                std::to_string(o.Property_GetType(p)) + ":" + Bits(buf, sizeof buf);
        }
        if (const auto* light = dynamic_cast<const TLight_Object*>(&o))
            d[k + "enabled"] = std::to_string(light->GetEnabled());
        if (const auto* f = dynamic_cast<const TGeomFixedMesh*>(&o)) {
            // The const is dropped only to call the mesh functions; the calls below just read.
            HZK_MESH__* mesh = const_cast<HZK_MESH__*>(f->GetMesh());
            std::string s = mesh == nullptr ? "none" : std::to_string(ZK_Mesh_GetNumFaces(mesh));
            for (uint32_t c = 0; mesh != nullptr && c < ZK_MESH_NUM_SUBMESHES; ++c) {
                HZK_MESH_VF sub = ZK_Mesh_GetSubMesh(mesh, c);
                const uint32_t nv = ZK_Mesh_VF_GetNumVerts(sub), nf = ZK_Mesh_GetNumFaces(mesh);
                // Empty channels leave no text. The channel number written before the others still
                // shows where each one belongs.
                if (nv == 0) continue;
                std::vector<_ZK_VEC3D_F32> verts(nv);
                std::vector<_ZK_LFACE> faces(nf);
                ZK_Mesh_VF_GetVerts(sub, verts.data(), 0, nv);
                ZK_Mesh_VF_GetFaces(sub, faces.data(), 0, nf);
                // A vertex is three floats and a face three 32-bit indices, 12 bytes each. The
                // test mesh's 4 positions therefore give 96 hex digits, and its 2 faces 48.
                s += " " + std::to_string(c) + ":" + Bits(verts.data(), nv * 12) + "/" +
                     Bits(faces.data(), nf * 12);
            }
            if (mesh != nullptr) {
                // One array holds both lists, material IDs in the first half and object IDs in the
                // second. The test mesh gives 7, -3, 11, 12.
                std::vector<int32_t> ids(ZK_Mesh_GetNumFaces(mesh) * 2);
                ZK_Mesh_GetFaceMatIDs(mesh, ids.data(), 0, 0);
                ZK_Mesh_GetFaceObjIDs(mesh, ids.data() + ids.size() / 2, 0, 0);
                s += " ids:" + Bits(ids.data(), ids.size() * 4);
            }
            d[k + "mesh"] = s;
        }
        _MATERIAL_STRUCT m;
        // Materials go by object index: material i belongs to object i.
        scene.GetMaterials(i)->GetMaterialStruct(&m);
        d[k + "material.colors"] = Bits(m.DiffuseColor) + Bits(m.SpecularColor);
        d[k + "material.specular"] = std::to_string(m.SpecularEnable) + Bits(m.Specular_Level) +
                                     Bits(m.Specular_PwrUp) + Bits(m.Specular_PwrDn);
        d[k + "material.reflection"] = std::to_string(m.ReflectionEnable);
        // This order sets the slot numbers 0 to 2 used in the keys and in firstUse.
        const HZK_BITMAP__* maps[3] = {m.DiffuseMap, m.SpecularMap, m.NormalMap};
        for (int mi = 0; mi < 3; ++mi) {
            std::string s = "none";
            if (maps[mi] != nullptr) {
                _ZK_BITMAP_STRUCT desc;
                ZK_Bitmap_GetStruct(maps[mi], &desc);
                const uint64_t rowBytes = ZK_PixFmt_GetPixelsSize(desc.PixelFormat, desc.Width);
                // Rows are packed without gaps. The 5 x 3 RGBA_U8 picture has 20 bytes a row, so
                // its rows start at 0, 20 and 40 of 60 bytes.
                std::vector<uint8_t> px(rowBytes * desc.Height);
                for (uint32_t y = 0; y < desc.Height; ++y)
                    ZK_Bitmap_GetPixelsData(maps[mi], &px[y * rowBytes], y, 0, 0);
                // emplace leaves an existing entry alone, so the first slot wins. The shared
                // picture is met at material 1, diffuse (1 * 3 + 0 = 3), and again at material 2,
                // specular (7); both report 3. Had loading split it in two, the second would
                // report 7.
                firstUse.emplace(maps[mi], int(i * 3 + mi));
                s = std::to_string(desc.Width) + "x" + std::to_string(desc.Height) + " " +
                    std::to_string(desc.PixelFormat) + " first used at " +
                    std::to_string(firstUse[maps[mi]]) + " " + Bits(px.data(), px.size());
            }
            d[k + "material.map" + std::to_string(mi)] = s;
        }
    }
    return d;
}

inline void ExpectSameValues(const TSceneDocument& a, const TSceneDocument& b) {
    const auto da = Describe(a), db = Describe(b);
    // Goes on after a difference so that one run reports them all.
    for (const auto& [key, value] : da) {
        const auto it = db.find(key);
        if (it == db.end()) {
            ADD_FAILURE() << key << " is missing";
            continue;
        }
        EXPECT_EQ(value, it->second) << key;
    }
    // The loop finds only keys that b lacks. Once all of a's keys are found, equal sizes prove
    // that b has no extra ones.
    EXPECT_EQ(da.size(), db.size());
}

// An archive's entries, and an archive made from entries.
using TEntries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// Together with FindEntry and WriteEntries this lets a test unpack a file, change one entry and
// pack it again. The list keeps the order given by Names(), which a map would lose.
inline TEntries ReadEntries(const std::vector<uint8_t>& file) {
    TZipReader zip;
    std::string error;
    EXPECT_EQ(zip.Open(file.data(), file.size(), &error), 0) << error;
    TEntries entries;
    for (const std::string& name : zip.Names()) {
        std::vector<uint8_t> data;
        EXPECT_EQ(zip.Read(name, 1u << 30, &data, &error), 0) << error;
        entries.emplace_back(name, std::move(data));
    }
    return entries;
}

// The writer is used in the order Begin, Add for each entry, Finish, and only Finish fills out.
// The archive is built anew around the changed bytes, so a test can damage an entry's content
// without damaging the archive itself.
inline std::vector<uint8_t> WriteEntries(const TEntries& entries) {
    TZipWriter zip;
    std::string error;
    EXPECT_EQ(zip.Begin(&error), 0);
    for (const auto& [name, data] : entries) EXPECT_EQ(zip.Add(name, data, 6, &error), 0) << error;
    std::vector<uint8_t> out;
    EXPECT_EQ(zip.Finish(&out, &error), 0) << error;
    return out;
}

// Returns the first entry of that name, or null if there is none, so check before use. The pointer
// reaches into entries: changes through it are what WriteEntries packs, and adding or removing
// entries may invalidate it.
inline std::vector<uint8_t>* FindEntry(TEntries& entries, const std::string& name) {
    for (auto& [n, data] : entries)
        if (n == name) return &data;
    return nullptr;
}

} // namespace torvane::document::test

#endif
