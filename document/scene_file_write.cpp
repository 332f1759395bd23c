// The scene file's writer: scene.json, mesh blobs and pictures into a zip
// archive, then into the file.
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include <nlohmann/json.hpp>

#include "document/file_replace_internal.h"
#include "document/mesh_blob_internal.h"
#include "document/picture_blob_internal.h"
#include "document/scene_file.h"
#include "document/scene_file_internal.h"
#include "document/zip_archive_internal.h"
#include "foundation/zk_utf8.h"
#include "render/material.h"
#include "scene/geom_fixed_mesh.h"
#include "viewport/viewport3d.h"

using torvane::foundation::Utf16ToUtf8;

namespace torvane::document {

namespace {

using Json = nlohmann::ordered_json;

// A value that cannot be written (not finite): the writer stops with it.
struct TWriteError {
    // Path of the value inside the description, such as objects[0].position. SceneFile_WriteMemory
    // catches the error and puts this path in its message.
    std::string Where;
};

// The double whose shortest form is the float's shortest form, so the file
// shows 0.6 rather than 0.60000002384185791, and reading it back gives the
// same float.
double FloatValue(float f, const std::string& where) {
    // JSON has no form for NaN or infinity, so the save stops here instead of losing the value.
    if (!std::isfinite(f)) throw TWriteError{where};
    char buf[64];
    // Without a precision, to_chars gives the fewest digits that still identify the float. 0.1f
    // becomes "0.1", which is then parsed as the double 0.1.
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    // Rounding to double and then to float can in principle miss the original. In that case the
    // exact widening is written, with more digits but the same float on reading.
    return static_cast<float>(d) == f ? d : double(f);
}

double DoubleValue(double d, const std::string& where) {
    if (!std::isfinite(d)) throw TWriteError{where};
    return d;
}

// All n numbers share one location, so an error names the whole vector or color.
Json Floats(const float* v, int n, const std::string& where) {
    Json a = Json::array();
    for (int i = 0; i < n; ++i) a.push_back(FloatValue(v[i], where));
    return a;
}

Json Vec3(const _ZK_VEC3D_F32& v, const std::string& where) {
    const float f[3] = {v.x, v.y, v.z};
    return Floats(f, 3, where);
}

Json Vec4(const _ZK_VEC4D_F32& v, const std::string& where) {
    const float f[4] = {v.x, v.y, v.z, v.w};
    return Floats(f, 4, where);
}

Json Vec3d(const _ZK_VEC3D_F64& v, const std::string& where) {
    return Json::array({DoubleValue(v.x, where), DoubleValue(v.y, where), DoubleValue(v.z, where)});
}

// A flag as a boolean when it is 0 or 1, else as the number it is.
Json Flag(uint32_t v) {
    // 0 becomes false and 1 becomes true, while 2 stays 2, so an unusual value is not flattened to
    // true.
    return v <= 1 ? Json(v == 1) : Json(v);
}

// The lowest byte is written first: 0xFF332211 gives "#112233ff". The top byte needs no mask
// because the value is 32 bits wide.
std::string HexColor(uint32_t packed) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x%02x", packed & 0xFF, (packed >> 8) & 0xFF,
                  (packed >> 16) & 0xFF, packed >> 24);
    return buf;
}

// The archive's pictures: one entry per distinct bitmap.
class TPictureTable {
public:
    // The entry name of bitmap (encoded on first use), or empty when the
    // handle names no valid bitmap.
    std::string Name(const HZK_BITMAP__* bitmap) {
        if (bitmap == nullptr) return std::string();
        // Bitmaps are told apart by handle, not by content: two handles with the same pixels get
        // two entries.
        const auto it = names_.find(bitmap);
        if (it != names_.end()) return it->second;
        std::vector<uint8_t> data;
        bool png = false;
        std::string name;
        if (EncodePicture(bitmap, &data, &png)) {
            // The number is the count of entries so far, so the first picture is 0 and the next is
            // 1, whichever ending each gets.
            name = "textures/" + std::to_string(entries_.size()) + (png ? ".png" : ".raw");
            entries_.push_back({name, std::move(data), png});
        }
        // A failed encoding is remembered too, as an empty name. It uses up no number and is not
        // tried again for the next material that shares the handle.
        names_.emplace(bitmap, name);
        return name;
    }
    struct TEntry {
        std::string Name;
        std::vector<uint8_t> Data;
        // Chooses both the ending of the entry name and, later, the compression setting passed to
        // the archive.
        bool Png;
    };
    // Not const, because SceneFile_WriteMemory moves the data out of the entries while filling the
    // archive. After that the table must not be used for pictures again.
    std::vector<TEntry>& Entries() { return entries_; }

private:
    std::map<const HZK_BITMAP__*, std::string> names_;
    std::vector<TEntry> entries_;
};

// The order of the three Name calls, diffuse, specular, normal, decides how new pictures are
// numbered. A map without a usable bitmap gets no key at all, rather than an empty one.
Json MaterialJson(const TMaterial& material, TPictureTable& pictures, const std::string& where) {
    _MATERIAL_STRUCT m;
    material.GetMaterialStruct(&m);
    Json j = Json::object();
    j["diffuseColor"] = Vec4(m.DiffuseColor, where + ".diffuseColor");
    const std::string diffuse = pictures.Name(m.DiffuseMap);
    if (!diffuse.empty()) j["diffuseMap"] = diffuse;
    j["specularEnable"] = Flag(m.SpecularEnable);
    j["specularLevel"] = FloatValue(m.Specular_Level, where + ".specularLevel");
    j["specularPowerUp"] = FloatValue(m.Specular_PwrUp, where + ".specularPowerUp");
    j["specularPowerDown"] = FloatValue(m.Specular_PwrDn, where + ".specularPowerDown");
    j["specularColor"] = Vec4(m.SpecularColor, where + ".specularColor");
    const std::string specular = pictures.Name(m.SpecularMap);
    if (!specular.empty()) j["specularMap"] = specular;
    const std::string normal = pictures.Name(m.NormalMap);
    if (!normal.empty()) j["normalMap"] = normal;
    j["reflectionEnable"] = Flag(m.ReflectionEnable);
    return j;
}

// The object's parameters under their protocol names.
void PropertiesJson(const TObject3D& obj, Json& j, const std::string& where) {
    for (unsigned int i = 0; i < obj.Property_GetNumProperties(); ++i) {
        const std::string name = Utf16ToUtf8(obj.Property_GetName(i));
        const std::string at = where + "." + name;
        // Holds one value of whichever type the property has. Each case copies out exactly the
        // size of its own type, so a type larger than PROP_VALUE_MAX_BYTES must not be added
        // without raising that limit.
        alignas(8) unsigned char buf[PROP_VALUE_MAX_BYTES] = {};
        // A property that yields no value is left out of the file instead of being written as
        // zero.
        if (obj.Property_GetValue(i, buf) == nullptr) continue;
        switch (obj.Property_GetType(i)) {
        case PROP_TYPE_BOOL: {
            uint32_t v;
            std::memcpy(&v, buf, sizeof v);
            j[name] = Flag(v);
            break;
        }
        case PROP_TYPE_UINT: {
            uint32_t v;
            std::memcpy(&v, buf, sizeof v);
            j[name] = v;
            break;
        }
        case PROP_TYPE_FLOAT: {
            float v;
            std::memcpy(&v, buf, sizeof v);
            j[name] = FloatValue(v, at);
            break;
        }
        case PROP_TYPE_DOUBLE: {
            double v;
            std::memcpy(&v, buf, sizeof v);
            j[name] = DoubleValue(v, at);
            break;
        }
        case PROP_TYPE_VEC3D_F64: {
            _ZK_VEC3D_F64 v;
            std::memcpy(&v, buf, sizeof v);
            j[name] = Vec3d(v, at);
            break;
        }
        default: break; // a type this writer does not know is left out
        }
    }
}

Json ViewportJson(const TViewport3D& vp, const std::string& where) {
    Json j = Json::object();
    // Enumerations are stored as their numbers, so renumbering them would change the meaning of
    // saved files.
    j["viewType"] = uint32_t(vp.View_GetType());
    j["shadeStyle"] = uint32_t(vp.ShadeStyle_Get());
    j["drawOptions"] = vp.DrawOptions_Get();
    j["showSafeFrame"] = Flag(vp.View_GetShowSafeFrame());
    j["safeFrameSize"] = Json::array({vp.View_GetRefWidth(), vp.View_GetRefHeight()});
    j["windowSize"] = Json::array({vp.View_GetWindowWidth(), vp.View_GetWindowHeight()});
    // Both ends of the range are reported under the same location.
    j["depthRange"] = Json::array({DoubleValue(vp.View_GetZ_Min(), where + ".depthRange"),
                                   DoubleValue(vp.View_GetZ_Max(), where + ".depthRange")});
    const C3DTM_TransData& td = vp.Camera_GetTransData();
    const std::string cam = where + ".camera";
    Json c = Json::object();
    c["offset"] = Vec3d(td.Offset, cam + ".offset");
    c["angleZ1"] = DoubleValue(td.AngleZ1, cam + ".angleZ1");
    c["angleX"] = DoubleValue(td.AngleX, cam + ".angleX");
    c["angleZ2"] = DoubleValue(td.AngleZ2, cam + ".angleZ2");
    c["target"] = Vec3d(td.Target, cam + ".target");
    c["fov"] = DoubleValue(td.FOV01, cam + ".fov");
    j["camera"] = c;
    return j;
}

} // namespace

} // namespace torvane::document

using namespace torvane::document;

// Builds the description while setting meshes and pictures aside, then packs everything into the
// archive. Exceptions thrown on the way are turned into results. out is handed over only in
// zip.Finish, so a failure before that step leaves the caller's vector untouched.
TDocumentResult SceneFile_WriteMemory(const TSceneDocument& document, std::vector<uint8_t>* out) {
    if (out == nullptr) return TDocumentResult::Failure(DOC_E_ARGUMENT, "no output");
    try {
        const TScene3D& scene = document.Scene();
        TPictureTable pictures;
        // Held back until the description is complete, since scene.json has to be the first entry.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> meshes;

        Json root = Json::object();
        // This JSON type keeps insertion order, so whatever is assigned first stands first in the
        // file. Keep format and version ahead of everything else.
        root["format"] = kSceneFormatName;
        root["version"] = kSceneFormatVersion;

        _ZK_VEC4D_F32 env;
        scene.GetEnvironmentColor(&env);
        Json environment = Json::object();
        environment["color"] = Vec4(env, "environment.color");
        environment["skyLightQuality"] = scene.GetSkyLightQuality();
        root["environment"] = environment;

        const TSceneRenderSettings& rs = document.RenderSettings();
        root["render"] = Json::object(
            {{"width", rs.Width}, {"height", rs.Height}, {"pixelSamples", rs.PixelSamples}});

        Json viewports = Json::array();
        for (unsigned int i = 0; i < scene.VP3D_GetNumViewports(); ++i)
            viewports.push_back(
                ViewportJson(*scene.VP3D_GetViewport(i), "viewports[" + std::to_string(i) + "]"));
        root["viewports"] = viewports;
        // The render viewport and the selection are stored as indexes, so the viewports and
        // objects arrays have to stay in scene order.
        root["renderViewport"] = scene.VP3D_GetRenderViewportIndex();
        root["selected"] = scene._GetSelectedIndex();

        Json objects = Json::array();
        for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
            const TObject3D& obj = *scene.GetObject3Ds(i);
            const std::string where = "objects[" + std::to_string(i) + "]";
            Json o = Json::object();
            o["class"] = Utf16ToUtf8(obj._GetClassName());
            o["name"] = Utf16ToUtf8(obj.GetName());
            o["wireColor"] = HexColor(obj.GetWireColorL());
            // One scratch vector serves all three getters. That works because each result is
            // turned into JSON before the next call reuses it.
            _ZK_VEC3D_F32 v;
            o["position"] = Vec3(*obj.GetPos(&v), where + ".position");
            o["rotation"] = Vec3(*obj.GetRot(&v), where + ".rotation");
            o["scale"] = Vec3(*obj.GetScl(&v), where + ".scale");
            // The parameters land beside the fixed keys in the same object, and a parameter with
            // an equal name would replace the value already there.
            PropertiesJson(obj, o, where);
            // A fixed mesh object whose mesh is null is still saved, just without a "mesh" key.
            if (const auto* fixed = dynamic_cast<const TGeomFixedMesh*>(&obj);
                fixed != nullptr && fixed->GetMesh() != nullptr) {
                std::vector<uint8_t> blob;
                // One mesh that cannot be encoded fails the whole save; the object is not dropped
                // silently.
                if (!EncodeMeshBlob(fixed->GetMesh(), &blob))
                    return TDocumentResult::Failure(DOC_E_FORMAT,
                                                    "cannot save: " + where + " has a broken mesh");
                // Uses the object index, not a running count, so the names can have gaps: a lone
                // mesh at object 8 is meshes/8.bin.
                const std::string name = "meshes/" + std::to_string(i) + ".bin";
                o["mesh"] = name;
                meshes.emplace_back(name, std::move(blob));
            }
            if (const TMaterial* m = scene.GetMaterials(i); m != nullptr)
                o["material"] = MaterialJson(*m, pictures, where + ".material");
            objects.push_back(std::move(o));
        }
        root["objects"] = std::move(objects);

        // dump throws when a string is not valid UTF-8; the last handler below reports that as a
        // failed save.
        const std::string text = root.dump(1) + "\n";
        TZipWriter zip;
        std::string error;
        // From here on each step runs only while status is DOC_OK. After a failure the remaining
        // steps are skipped, so error still holds the text of the one that failed.
        int32_t status = zip.Begin(&error);
        if (status == DOC_OK)
            status = zip.Add(kSceneJsonEntry, std::vector<uint8_t>(text.begin(), text.end()),
                             kJsonCompression, &error);
        for (auto& [name, blob] : meshes)
            if (status == DOC_OK) status = zip.Add(name, std::move(blob), kMeshCompression, &error);
        // PNG data is compressed already, so it is passed 0, while raw pictures get the same
        // setting as meshes.
        for (TPictureTable::TEntry& e : pictures.Entries())
            if (status == DOC_OK)
                status = zip.Add(e.Name, std::move(e.Data), e.Png ? 0 : kMeshCompression, &error);
        if (status == DOC_OK) status = zip.Finish(out, &error);
        if (status != DOC_OK) return TDocumentResult::Failure(status, error);
        return TDocumentResult{};
    } catch (const TWriteError& e) {
        return TDocumentResult::Failure(DOC_E_FORMAT,
                                        "cannot save: " + e.Where + " is not a finite number");
    } catch (const std::bad_alloc&) {
        // bad_alloc derives from std::exception, so this handler has to stay ahead of the general
        // one. TWriteError has no base class and needs its own handler.
        return TDocumentResult::Failure(DOC_E_MEMORY, "out of memory while saving");
    } catch (const std::exception& e) {
        return TDocumentResult::Failure(DOC_E_FORMAT, std::string("cannot save: ") + e.what());
    }
}

namespace {

// Encodes the whole document in memory before the file is touched, so a value that cannot be
// written leaves the existing file as it was.
TDocumentResult SaveTo(const TSceneDocument& document, const std::filesystem::path& path,
                       bool keepBackup) {
    std::vector<uint8_t> bytes;
    TDocumentResult r = SceneFile_WriteMemory(document, &bytes);
    if (!r.Ok()) return r;
    const std::filesystem::path backup = SceneFile_BackupPath(path);
    // A null backup path asks for a replacement that keeps no previous version.
    return ReplaceFileContents(path, bytes, keepBackup ? &backup : nullptr);
}

} // namespace

TDocumentResult SceneFile_Save(const TSceneDocument& document, const std::filesystem::path& path) {
    return SaveTo(document, path, true);
}

TDocumentResult SceneFile_SaveCopy(const TSceneDocument& document,
                                   const std::filesystem::path& path) {
    return SaveTo(document, path, false);
}

std::filesystem::path SceneFile_BackupPath(const std::filesystem::path& path) {
    std::filesystem::path b = path;
    // Appends to the full name instead of replacing the extension: room.tvs gives room.tvs.bak.
    b += ".bak";
    return b;
}

// Looks at XDG_DATA_HOME first, then HOME, and creates the folder if needed. With HOME=/home/u and
// no XDG_DATA_HOME the result is /home/u/.local/share/torvane3d/autosave. An empty path means
// there is no usable folder, and callers must check for it.
std::filesystem::path SceneFile_AutosaveFolder() {
    namespace fs = std::filesystem;
    fs::path base;
    // An empty XDG_DATA_HOME is not an absolute path either, so it also falls through to HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    // The XDG rule: a relative XDG_DATA_HOME is ignored.
    if (xdg != nullptr && fs::path(xdg).is_absolute())
        base = xdg;
    else if (home != nullptr && fs::path(home).is_absolute())
        base = fs::path(home) / ".local/share";
    else
        return fs::path();
    const fs::path folder = base / "torvane3d" / "autosave";
    std::error_code ec;
    // The error is not examined here because the next line decides: a folder that already existed
    // counts as success, while a plain file of that name gives an empty path. The error_code forms
    // keep both calls from throwing on file system errors.
    fs::create_directories(folder, ec);
    return fs::is_directory(folder, ec) ? folder : fs::path();
}
