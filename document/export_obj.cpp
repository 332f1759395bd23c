// The OBJ + MTL export.
#include <charconv>
#include <cmath>
#include <string>

#include "document/exchange.h"
#include "document/file_replace_internal.h"
#include "document/picture_blob_internal.h"
#include "document/world_mesh_internal.h"
#include "foundation/zk_utf8.h"
#include "render/material.h"

using torvane::foundation::Utf16ToUtf8;

using namespace torvane::document;

namespace {

namespace fs = std::filesystem;

void AppendFloat(std::string& s, float v) {
    char buf[32];
    // to_chars gives the shortest text that reads back as the same float and ignores the locale,
    // so the decimal mark stays a point. Infinities and NaN are written as 0 to keep every number
    // readable.
    const auto r = std::to_chars(buf, buf + sizeof buf, std::isfinite(v) ? v : 0.0f);
    // to_chars adds no terminating zero; r.ptr marks the end of the text.
    s.append(buf, r.ptr);
}

void AppendVec(std::string& s, const char* key, float x, float y, float z) {
    s += key;
    s += ' ';
    AppendFloat(s, x);
    s += ' ';
    AppendFloat(s, y);
    s += ' ';
    AppendFloat(s, z);
    s += '\n';
}

// A name that stays one word of one line in OBJ and MTL files.
std::string OneWord(const std::string& name) {
    std::string out;
    // The cast matters: UTF-8 bytes above 127 may be negative as char and would count as below a
    // space. '#' is replaced because it starts a comment. "a b#c" becomes "a_b_c".
    for (char c : name) out += (static_cast<unsigned char>(c) <= ' ' || c == '#') ? '_' : c;
    return out;
}

TDocumentResult Write(const fs::path& path, const std::string& text) {
    return ReplaceFileContents(path, {reinterpret_cast<const uint8_t*>(text.data()), text.size()},
                               nullptr);
}

} // namespace

// Gathers both texts and all encoded pictures in memory, and writes files only after every object
// has been handled. Running out of memory while gathering therefore leaves the disk untouched.
TDocumentResult Export_SceneObj(const TScene3D& scene, const fs::path& objPath,
                                const TObjExportOptions& options) {
    if (objPath.empty()) return TDocumentResult::Failure(DOC_E_ARGUMENT, "no file name");
    fs::path mtlPath = objPath;
    mtlPath.replace_extension(".mtl");
    const std::string stem = objPath.stem().string();
    try {
        std::string obj =
            "# Torvane 3D scene, world space, " + std::string(options.YUp ? "y up" : "z up") + "\n";
        // Only the file name is written, without its folder, so the set can be moved together.
        obj += "mtllib " + mtlPath.filename().string() + "\n";
        std::string mtl = "# Torvane 3D materials\n";
        std::vector<std::pair<fs::path, std::vector<uint8_t>>> pictures;
        std::vector<std::pair<const HZK_BITMAP__*, std::string>> pictureNames;
        // Returns the file name for a bitmap, encoding it on first use, or an empty string when
        // there is no bitmap or it cannot be encoded. The empty name is remembered too, so a
        // failing bitmap is tried once.
        auto picture = [&](const HZK_BITMAP__* b) -> std::string {
            if (b == nullptr) return std::string();
            for (const auto& [handle, name] : pictureNames)
                if (handle == b) return name;
            std::vector<uint8_t> png;
            std::string name;
            if (EncodePng(b, &png)) {
                // Numbered by pictures encoded so far, so failures leave no gaps in the names.
                name = stem + "_" + std::to_string(pictures.size()) + ".png";
                pictures.emplace_back(objPath.parent_path() / name, std::move(png));
            }
            pictureNames.emplace_back(b, name);
            return name;
        };
        // OBJ indices start at 1 and run on through the whole file, counted separately for
        // positions, texture coordinates and normals.
        uint64_t baseV = 1, baseT = 1, baseN = 1;
        for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
            const TObject3D& o = *scene.GetObject3Ds(i);
            TWorldMesh m;
            if (!ReadWorldMesh(o, &m)) continue;
            std::string name = OneWord(Utf16ToUtf8(o.GetName()));
            if (name.empty()) name = Utf16ToUtf8(o._GetClassName());
            const std::string material = "material_" + std::to_string(i);
            // The index keeps objects with equal names apart.
            obj += "o " + name + "_" + std::to_string(i) + "\n";
            auto vec = [&](const char* key, const _ZK_VEC3D_F32& v) {
                if (options.YUp)
                    AppendVec(obj, key, v.x, v.z, -v.y);
                else
                    AppendVec(obj, key, v.x, v.y, v.z);
            };
            for (const _ZK_VEC3D_F32& p : m.Pos) vec("v", p);
            // The mesh's v runs down the picture, OBJ's up.
            for (const _ZK_VEC3D_F32& t : m.Uv) AppendVec(obj, "vt", t.x, 1.0f - t.y, 0.0f);
            for (const _ZK_VEC3D_F32& n : m.Norm) vec("vn", n);
            obj += "usemtl " + material + "\n";
            const bool uv = !m.UvFaces.empty();
            for (size_t f = 0; f < m.PosFaces.size(); ++f) {
                const _ZK_LFACE& p = m.PosFaces[f];
                const _ZK_LFACE& n = m.NormFaces[f];
                const int32_t pi[3] = {p.i0, p.i1, p.i2}, ni[3] = {n.i0, n.i1, n.i2};
                int32_t ti[3] = {0, 0, 0};
                if (uv) ti[0] = m.UvFaces[f].i0, ti[1] = m.UvFaces[f].i1, ti[2] = m.UvFaces[f].i2;
                obj += 'f';
                for (int k = 0; k < 3; ++k) {
                    // If the first object has 8 positions, baseV is 9 for the second, whose vertex
                    // 0 is written as 9. Without texture coordinates the middle field stays empty,
                    // as in "9//9"; both slashes are needed for the last number to be read as a
                    // normal.
                    obj += ' ' + std::to_string(baseV + uint32_t(pi[k])) + '/';
                    if (uv) obj += std::to_string(baseT + uint32_t(ti[k]));
                    obj += '/' + std::to_string(baseN + uint32_t(ni[k]));
                }
                obj += '\n';
            }
            // Advanced only after the faces are written, since those still count from this
            // object's first entries.
            baseV += m.Pos.size();
            baseT += m.Uv.size();
            baseN += m.Norm.size();

            _MATERIAL_STRUCT ms;
            scene.GetMaterials(i)->GetMaterialStruct(&ms);
            mtl += "newmtl " + material + "\n";
            AppendVec(mtl, "Kd", ms.DiffuseColor.x, ms.DiffuseColor.y, ms.DiffuseColor.z);
            // MTL has no separate specular level, so it is multiplied into the colour; with
            // specular off, Ks is black.
            const float s = ms.SpecularEnable != 0 ? ms.Specular_Level : 0.0f;
            AppendVec(mtl, "Ks", ms.SpecularColor.x * s, ms.SpecularColor.y * s,
                      ms.SpecularColor.z * s);
            mtl += "illum 2\n";
            // A weight of 1 or more means the plain colour covers the picture, so no map is named
            // and the bitmap is not encoded for it. The specular map below follows the same rule;
            // the normal map has no weight and is used whenever it is present.
            if (ms.DiffuseColor.w < 1.0f)
                if (const std::string p = picture(ms.DiffuseMap); !p.empty())
                    mtl += "map_Kd " + p + "\n";
            if (ms.SpecularEnable != 0 && ms.SpecularColor.w < 1.0f)
                if (const std::string p = picture(ms.SpecularMap); !p.empty())
                    mtl += "map_Ks " + p + "\n";
            if (const std::string p = picture(ms.NormalMap); !p.empty())
                mtl += "map_Bump " + p + "\n";
        }
        // Each picture's path is its folder and a non-empty name.
        for (const auto& [path, png] : pictures)
            if (TDocumentResult r = ReplaceFileContents(path, png, nullptr); !r.Ok()) return r;
        // Files are written in order of dependence: pictures, then the MTL that names them, then
        // the OBJ that names the MTL. The first failure stops the rest, so a new OBJ is not
        // written unless the files it leads to were.
        TDocumentResult r = Write(mtlPath, mtl);
        if (r.Ok()) r = Write(objPath, obj);
        return r;
    } catch (const std::bad_alloc&) {
        return TDocumentResult::Failure(DOC_E_MEMORY, "out of memory while exporting");
    }
}
