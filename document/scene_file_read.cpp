// The scene file's reader: every value of scene.json, every mesh blob and
// every picture checked before it goes into a new document.
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include <nlohmann/json.hpp>

#include "document/file_read_internal.h"
#include "document/json_depth_internal.h"
#include "document/mesh_blob_internal.h"
#include "document/object_factory.h"
#include "document/picture_blob_internal.h"
#include "document/read_failure_internal.h"
#include "document/scene_file.h"
#include "document/scene_file_internal.h"
#include "document/zip_archive_internal.h"
#include "foundation/zk_utf8.h"
#include "render/material.h"
#include "scene/geom_fixed_mesh.h"
#include "viewport/viewport3d.h"

using torvane::foundation::Utf16ToUtf8;
using torvane::foundation::Utf8ToUtf16;

namespace torvane::document {

namespace {

using Json = nlohmann::json;

// Builds the path shown in messages: objects[3] and Radius give objects[3].Radius. The root has an
// empty path, so its keys come out without a leading dot.
std::string Key(const std::string& where, std::string_view key) {
    return where.empty() ? std::string(key) : where + "." + std::string(key);
}

std::string Index(const std::string& where, size_t i) {
    return where + "[" + std::to_string(i) + "]";
}

// to_chars without a precision gives the shortest digits that read back as the same double, such
// as -1.5, and may choose an exponent. It writes no closing zero, so the text ends at r.ptr.
std::string Shortest(double v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// The shortest text that reads back as v, always without an exponent.
std::string Fixed(double v) {
    // Needed for limits such as 0.0001, which Shortest would print as 1e-04. A number must fit 64
    // characters when written out in full, so this is for modest values like the camera's limits,
    // not for numbers from the file.
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
    return std::string(buf, r.ptr);
}

// ---- Values, each checked; where names the value in messages ----

const Json* Find(const Json& obj, std::string_view key) {
    // The pointer leads into obj and is good only as long as the parsed tree lives unchanged. A
    // key whose value is null counts as found, so it is refused by the type check that follows and
    // not treated as left out.
    const auto it = obj.find(key);
    return it != obj.end() ? &*it : nullptr;
}

const Json& Need(const Json& obj, std::string_view key, const std::string& where) {
    const Json* v = Find(obj, key);
    // FailRead throws and does not come back, here and throughout this reader, so the code after
    // such a check can rely on it.
    if (v == nullptr) FailRead(Key(where, key), "missing");
    return *v;
}

void NeedObject(const Json& v, const std::string& where) {
    // Find on something that is not an object finds nothing, so without this check a list or a
    // number would pass as an object with all its optional keys left out.
    if (!v.is_object()) FailRead(where, "not an object");
}

double Number(const Json& v, const std::string& where) {
    if (!v.is_number()) FailRead(where, "not a number");
    // Whole numbers are accepted too and converted, so 5 and 5.0 give the same result.
    const double d = v.get<double>();
    if (!std::isfinite(d)) FailRead(where, "not a finite number");
    return d;
}

float Float(const Json& v, const std::string& where) {
    const double d = Number(v, where);
    // The range is checked before the cast because converting a double beyond the float range is
    // undefined. 1e300 stops here; 0.1 passes and is rounded to the nearest float.
    if (std::fabs(d) > double(std::numeric_limits<float>::max()))
        FailRead(where, "too large for a single-precision number");
    return static_cast<float>(d);
}

uint64_t Whole(const Json& v, const std::string& where, uint64_t lo, uint64_t hi) {
    // The JSON library tells 4 from 4.0 by how it is written, so 4.0 is refused as well as 4.5. A
    // whole number too large for 64 bits is parsed as floating point and ends here too.
    if (!v.is_number_integer()) FailRead(where, "not a whole number");
    if (v.is_number_unsigned()) {
        const uint64_t u = v.get<uint64_t>();
        // A value out of range falls through to the one message at the end. Parsed numbers without
        // a minus sign are held as unsigned, so the branch below mainly meets negative ones; it
        // tests the sign before casting, so that -4 cannot turn into a huge positive number.
        if (u >= lo && u <= hi) return u;
    } else if (v.get<int64_t>() >= 0 && uint64_t(v.get<int64_t>()) >= lo &&
               uint64_t(v.get<int64_t>()) <= hi) {
        return uint64_t(v.get<int64_t>());
    }
    FailRead(where, v.dump() + " is outside " + std::to_string(lo) + " ... " + std::to_string(hi));
}

uint32_t UInt(const Json& v, const std::string& where, uint32_t lo = 0,
              uint32_t hi = std::numeric_limits<uint32_t>::max()) {
    // The cast loses nothing, because hi is itself a 32-bit number and Whole has already refused
    // anything above it.
    return static_cast<uint32_t>(Whole(v, where, lo, hi));
}

// A flag: true / false, or a whole number (0 off, anything else on).
uint32_t Flag(const Json& v, const std::string& where) {
    // A number is passed on as it stands and not reduced to 1, so 7 stays 7. Negative numbers are
    // refused by UInt.
    if (v.is_boolean()) return v.get<bool>() ? 1u : 0u;
    if (!v.is_number_integer()) FailRead(where, "not true or false");
    return UInt(v, where);
}

const Json& Array(const Json& v, size_t n, const std::string& where) {
    // The length must match exactly. It is checked before the elements are touched, since indexing
    // a constant JSON list past its end is undefined.
    if (!v.is_array() || v.size() != n)
        FailRead(where, "not a list of " + std::to_string(n) + " numbers");
    return v;
}

_ZK_VEC3D_F32 Vec3(const Json& v, const std::string& where) {
    Array(v, 3, where);
    // Elements in braces are evaluated from left to right, so when several are bad the message
    // names the first.
    return {Float(v[0], Index(where, 0)), Float(v[1], Index(where, 1)),
            Float(v[2], Index(where, 2))};
}

_ZK_VEC4D_F32 Vec4(const Json& v, const std::string& where) {
    Array(v, 4, where);
    return {Float(v[0], Index(where, 0)), Float(v[1], Index(where, 1)),
            Float(v[2], Index(where, 2)), Float(v[3], Index(where, 3))};
}

_ZK_VEC3D_F64 Vec3d(const Json& v, const std::string& where) {
    Array(v, 3, where);
    // Keeps full double precision, for camera data and for parameters of the double vector type.
    return {Number(v[0], Index(where, 0)), Number(v[1], Index(where, 1)),
            Number(v[2], Index(where, 2))};
}

std::string String(const Json& v, const std::string& where) {
    if (!v.is_string()) FailRead(where, "not a text");
    return v.get<std::string>();
}

uint32_t HexColor(const Json& v, const std::string& where) {
    const std::string s = String(v, where);
    uint32_t rgba = 0;
    // from_chars stops at the first character that is not a hex digit and takes no sign or 0x for
    // an unsigned number, so only eight real digits bring it to the end. For #11223344 rgba is
    // 0x11223344 and the result below is 0x44332211, with red in the lowest byte.
    if (s.size() != 9 || s[0] != '#' ||
        std::from_chars(s.data() + 1, s.data() + 9, rgba, 16).ptr != s.data() + 9)
        FailRead(where, "not a colour written #rrggbbaa");
    // #rrggbbaa -> R | G << 8 | B << 16 | A << 24
    return (rgba >> 24) | ((rgba >> 8) & 0xFF00) | ((rgba << 8) & 0xFF0000) | (rgba << 24);
}

// ---- The reader ----

class TSceneReader {
public:
    // Only references are kept, so the archive and the limits must outlive the reader. A reader is
    // good for one Read, which hands the document away.
    TSceneReader(const TZipReader& zip, const TSceneReadLimits& limits)
        : zip_(zip), limits_(limits) {}

    // The order of steps is fixed by what the checks need, not by the order of keys in the file:
    // format and version come before a document exists, the viewports before the index that picks
    // one, and the objects before the selection.
    std::unique_ptr<TSceneDocument> Read() {
        // Has to live to the end of this method, as the pointers that Find returns lead into it.
        const Json root = ParseJson();
        NeedObject(root, "");
        const std::string format = String(Need(root, "format", ""), "format");
        if (format != kSceneFormatName)
            FailRead("format", "'" + format + "' is not a Torvane scene");
        // The number is only checked and then dropped. There is no upper bound, so a file of
        // version 2 is read by the same rules, with unknown keys passed over.
        UInt(Need(root, "version", ""), "version", 1);

        // Held by the reader while it is filled. If a later value is refused, the exception
        // destroys the reader and the half-filled document with it.
        doc_ = std::make_unique<TSceneDocument>();
        TScene3D& scene = doc_->Scene();
        if (const Json* env = Find(root, "environment")) ReadEnvironment(*env, scene);
        if (const Json* render = Find(root, "render")) ReadRender(*render);

        uint32_t numViewports = 0;
        if (const Json* vps = Find(root, "viewports")) {
            if (!vps->is_array()) FailRead("viewports", "not a list");
            // Counts the entries of the file, not the scene's own viewports. Clamped because the
            // size may be wider than 32 bits.
            numViewports = uint32_t(std::min<size_t>(vps->size(), UINT32_MAX));
            for (size_t i = 0; i < vps->size(); ++i)
                ReadViewport((*vps)[i], Index("viewports", i), scene.VP3D_GetViewport(uint32_t(i)));
        }
        if (const Json* rv = Find(root, "renderViewport")) {
            // With one viewport in the file only 0 is accepted, and 1 is refused as outside 0 ...
            // 0. With none, 0 is still allowed.
            const uint32_t index =
                UInt(*rv, "renderViewport", 0, numViewports > 0 ? numViewports - 1 : 0);
            scene.VP3D_SetRenderViewportIndex(index);
        }

        // Stays 0 when the file has no objects, which leaves -1 as the selection to accept.
        size_t numObjects = 0;
        if (const Json* objects = Find(root, "objects")) {
            if (!objects->is_array()) FailRead("objects", "not a list");
            // Compares the length before the first object is created, so a list that is too long
            // costs no more than its parsing.
            if (objects->size() > limits_.MaxObjects)
                FailRead("objects",
                         std::to_string(objects->size()) + " objects are more than the " +
                             std::to_string(limits_.MaxObjects) + " this reader accepts",
                         DOC_E_TOO_LARGE);
            numObjects = objects->size();
            for (size_t i = 0; i < objects->size(); ++i)
                ReadObject((*objects)[i], Index("objects", i), scene);
        }
        if (const Json* sel = Find(root, "selected")) {
            if (!sel->is_number_integer()) FailRead("selected", "not a whole number");
            const int64_t s = sel->get<int64_t>();
            // With 4 objects the values -1 to 3 pass and 4 is refused. The index is set only now,
            // when the object it names is in the scene.
            if (s < -1 || s >= int64_t(numObjects))
                FailRead("selected", sel->dump() + " names no object");
            scene._SetSelectedIndex(int(s));
        }
        // The move must be written out, because a member is not moved from on return by itself.
        // doc_ is null afterwards.
        return std::move(doc_);
    }

private:
    // Unpacks one entry under the tightest of three limits: the caller's, the one for a single
    // entry and what is left of the total. The text where is empty for scene.json, whose messages
    // then start with the entry name; others read like objects[2].mesh (meshes/2.bin).
    std::vector<uint8_t> Entry(const std::string& name, uint64_t maxBytes,
                               const std::string& where) {
        std::vector<uint8_t> data;
        std::string error;
        // Taking the smaller of the two first keeps the unsigned subtraction from wrapping. With a
        // total of 3200 and 3000 already used, 200 bytes are left.
        const uint64_t left = limits_.MaxTotalBytes - std::min(total_, limits_.MaxTotalBytes);
        const int32_t status =
            zip_.Read(name, std::min({maxBytes, limits_.MaxEntryBytes, left}), &data, &error);
        if (status != DOC_OK)
            FailRead(where.empty() ? name : where + " (" + name + ")", error, status);
        // Counts the unpacked size at each read, so an entry that two objects name as their mesh
        // is charged twice.
        total_ += data.size();
        return data;
    }

    Json ParseJson() {
        const std::vector<uint8_t> text = Entry(kSceneJsonEntry, limits_.MaxJsonBytes, "");
        // The depth is measured on the raw bytes, so a file nested too deeply is refused before a
        // tree is built from it.
        if (JsonDepth(text.data(), text.size()) > kMaxJsonDepth)
            FailRead(kSceneJsonEntry,
                     "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");
        // Catches the library's base exception and not just its parse error, because a number such
        // as 1e999 is reported as out of range.
        try {
            return Json::parse(text.begin(), text.end());
        } catch (const Json::exception& e) {
            // "[json.exception.parse_error.101] parse error at line 3, ..."
            std::string what = e.what();
            const size_t cut = what.find("] ");
            if (cut != std::string::npos) what.erase(0, cut + 2);
            FailRead(kSceneJsonEntry, what);
        }
    }

    void ReadEnvironment(const Json& env, TScene3D& scene) {
        // A key that is left out keeps the new scene's own value; a key that is present must be
        // right or the file is refused.
        NeedObject(env, "environment");
        if (const Json* c = Find(env, "color")) {
            const _ZK_VEC4D_F32 color = Vec4(*c, "environment.color");
            scene.SetEnvironmentColor(&color);
        }
        if (const Json* q = Find(env, "skyLightQuality"))
            scene.SetSkyLightQuality(
                UInt(*q, "environment.skyLightQuality", 0, TScene3D::kMaxSkyLightQuality));
    }

    void ReadRender(const Json& render) {
        NeedObject(render, "render");
        // A reference into the new document, so each value below takes effect at once. That is
        // harmless when a later one fails, since the whole document is then dropped.
        TSceneRenderSettings& rs = doc_->RenderSettings();
        if (const Json* v = Find(render, "width"))
            rs.Width = UInt(*v, "render.width", 1, TSceneRenderSettings::kMaxSide);
        if (const Json* v = Find(render, "height"))
            rs.Height = UInt(*v, "render.height", 1, TSceneRenderSettings::kMaxSide);
        if (const Json* v = Find(render, "pixelSamples"))
            rs.PixelSamples =
                UInt(*v, "render.pixelSamples", 1, TSceneRenderSettings::kMaxPixelSamples);
    }

    // Viewport entries beyond the scene's viewports are checked and dropped.
    void ReadViewport(const Json& j, const std::string& where, TViewport3D* target) {
        NeedObject(j, where);
        // Stands in when the scene has no viewport for this entry, so that the same checks run and
        // the result is thrown away.
        TViewport3D scratch;
        TViewport3D& vp = target != nullptr ? *target : scratch;
        // The number is checked against the last enumerator before the cast, so no value outside
        // the enumeration reaches the viewport.
        if (const Json* v = Find(j, "viewType"))
            vp.View_SetType(_VIEW3D_TYPE(UInt(*v, Key(where, "viewType"), 0, VIEW3D_CAMERA)));
        if (const Json* v = Find(j, "shadeStyle"))
            vp.ShadeStyle_Set(
                _VIEWPORT3D_SHADE_STYLE(UInt(*v, Key(where, "shadeStyle"), 0, SHADE_CARTOON)));
        if (const Json* v = Find(j, "drawOptions"))
            vp.DrawOptions_Set(UInt(*v, Key(where, "drawOptions")));
        if (const Json* v = Find(j, "showSafeFrame"))
            vp.View_SetShowSafeFrame(Flag(*v, Key(where, "showSafeFrame")));
        // Safe frame width and height, then window width and height. 0 marks a size the file
        // leaves out; sizes from the file are at least 1, so the two cannot be confused.
        uint32_t size[4] = {0, 0, 0, 0};
        if (const Json* v = Find(j, "safeFrameSize")) {
            const std::string at = Key(where, "safeFrameSize");
            Array(*v, 2, at);
            size[0] = UInt((*v)[0], Index(at, 0), 1);
            size[1] = UInt((*v)[1], Index(at, 1), 1);
        }
        if (const Json* v = Find(j, "windowSize")) {
            const std::string at = Key(where, "windowSize");
            Array(*v, 2, at);
            size[2] = UInt((*v)[0], Index(at, 0), 1);
            size[3] = UInt((*v)[1], Index(at, 1), 1);
        }
        vp.View_SetWH(size[0], size[1], size[2], size[3]);
        if (const Json* v = Find(j, "depthRange")) {
            const std::string at = Key(where, "depthRange");
            Array(*v, 2, at);
            const double zMin = Number((*v)[0], Index(at, 0)), zMax = Number((*v)[1], Index(at, 1));
            // Equal distances are refused as well, and so is a near distance of 0. Number has
            // already kept out anything that is not finite.
            if (!(zMin > 0 && zMin < zMax)) FailRead(at, "not 0 < near < far");
            vp.View_SetZ_Range(zMin, zMax);
        }
        if (const Json* c = Find(j, "camera")) {
            const std::string at = Key(where, "camera");
            NeedObject(*c, at);
            // Starts from the viewport's present camera, so keys left out keep their values. The
            // checks below look at the combined result, and the camera is set once at the end.
            C3DTM_TransData td = vp.Camera_GetTransData();
            if (const Json* v = Find(*c, "offset")) td.Offset = Vec3d(*v, Key(at, "offset"));
            if (const Json* v = Find(*c, "angleZ1")) td.AngleZ1 = Number(*v, Key(at, "angleZ1"));
            if (const Json* v = Find(*c, "angleX")) td.AngleX = Number(*v, Key(at, "angleX"));
            if (const Json* v = Find(*c, "angleZ2")) td.AngleZ2 = Number(*v, Key(at, "angleZ2"));
            if (const Json* v = Find(*c, "target")) td.Target = Vec3d(*v, Key(at, "target"));
            if (const Json* v = Find(*c, "fov")) td.FOV01 = Number(*v, Key(at, "fov"));
            // The limits the camera's gestures keep.
            if (!(td.FOV01 >= TViewport3D::kFovLo && td.FOV01 <= TViewport3D::kFovHi))
                FailRead(Key(at, "fov"), Shortest(td.FOV01) + " is outside " +
                                             Fixed(TViewport3D::kFovLo) + " ... " +
                                             Fixed(TViewport3D::kFovHi));
            // Tested apart from the other coordinates, because z alone is the distance: an offset
            // of {1, 2, 0} is refused although it is not zero as a whole.
            if (td.Offset.z == 0) FailRead(Key(at, "offset"), "a camera distance of 0");
            vp.Camera_SetTransData(td);
        }
    }

    // Sets parameter i of obj from v and checks that the object kept it: a
    // value its setter would change is outside the parameter's limits.
    void ReadProperty(TObject3D& obj, unsigned int i, const Json& v, const std::string& where) {
        // Both buffers are aligned for doubles and cleared, and have room for the largest
        // parameter type. The switch fills in and notes in bytes how much of it counts.
        alignas(8) unsigned char in[PROP_VALUE_MAX_BYTES] = {};
        alignas(8) unsigned char out[PROP_VALUE_MAX_BYTES] = {};
        size_t bytes = 0;
        const unsigned int type = obj.Property_GetType(i);
        switch (type) {
        case PROP_TYPE_BOOL: {
            // A number other than 0 or 1 gets through Flag, but is accepted below only if the
            // object returns it unchanged.
            const uint32_t f = Flag(v, where);
            std::memcpy(in, &f, bytes = sizeof f);
            break;
        }
        case PROP_TYPE_UINT: {
            const uint32_t u = UInt(v, where);
            std::memcpy(in, &u, bytes = sizeof u);
            break;
        }
        case PROP_TYPE_FLOAT: {
            const float f = Float(v, where);
            std::memcpy(in, &f, bytes = sizeof f);
            break;
        }
        case PROP_TYPE_DOUBLE: {
            const double d = Number(v, where);
            std::memcpy(in, &d, bytes = sizeof d);
            break;
        }
        case PROP_TYPE_VEC3D_F64: {
            const _ZK_VEC3D_F64 d = Vec3d(v, where);
            std::memcpy(in, &d, bytes = sizeof d);
            break;
        }
        // Returns before anything is set, so the value in the file is neither checked nor applied.
        default: return; // a type this reader does not know keeps its default
        }
        obj.Property_SetValue(i, in);
        obj.Property_GetValue(i, out);
        // Example: 2 sides are set, the circle stores 3, the bytes differ and the file is refused.
        // The reader thus needs no table of limits; a parameter's setter decides what is allowed.
        bool kept = std::memcmp(in, out, bytes) == 0;
        // The byte comparison is too strict for one case: -0 and 0 differ in the sign bit but are
        // equal as numbers, so floating-point values get a second comparison by value.
        if (!kept && (type == PROP_TYPE_FLOAT || type == PROP_TYPE_DOUBLE)) {
            // -0 stored as 0 is the same value.
            double a, b;
            if (type == PROP_TYPE_FLOAT) {
                float fa, fb;
                std::memcpy(&fa, in, 4);
                std::memcpy(&fb, out, 4);
                a = fa, b = fb;
            } else {
                std::memcpy(&a, in, 8);
                std::memcpy(&b, out, 8);
            }
            kept = a == b;
        }
        if (!kept) {
            std::string stored;
            if (type == PROP_TYPE_FLOAT) {
                float f;
                std::memcpy(&f, out, 4);
                // The float is widened to a double before printing, so a stored 0.1 would appear
                // as 0.10000000149011612.
                stored = Shortest(f);
            } else if (type == PROP_TYPE_UINT || type == PROP_TYPE_BOOL) {
                uint32_t u;
                std::memcpy(&u, out, 4);
                stored = std::to_string(u);
            } else {
                stored = "another value";
            }
            // The first number is the file's own value written as JSON, for example -1.5, and the
            // second is what the setter made of it, 0.
            FailRead(where,
                     v.dump() + " is outside its limits (it would be stored as " + stored + ")");
        }
    }

    void ReadObject(const Json& j, const std::string& where, TScene3D& scene) {
        NeedObject(j, where);
        // The class comes first because it decides which object is created and, through that,
        // which parameter names are looked up further down.
        const std::string cls = String(Need(j, "class", where), Key(where, "class"));
        std::u16string cls16;
        std::unique_ptr<TObject3D> obj;
        // A class name that cannot be converted leaves obj null, so it gives the same message as
        // an unknown one.
        if (Utf8ToUtf16(cls, &cls16)) obj = Document_CreateObject(cls16);
        if (obj == nullptr) FailRead(Key(where, "class"), "unknown class '" + cls + "'");

        if (const Json* v = Find(j, "name")) {
            std::u16string name;
            // The result of the conversion can be ignored here, as the JSON parser has already
            // refused text that is not UTF-8.
            Utf8ToUtf16(String(*v, Key(where, "name")), &name);
            obj->SetName(name.c_str());
        }
        if (const Json* v = Find(j, "wireColor"))
            obj->SetWireColorL(HexColor(*v, Key(where, "wireColor")));
        if (const Json* v = Find(j, "position")) {
            const _ZK_VEC3D_F32 p = Vec3(*v, Key(where, "position"));
            obj->SetPos(&p);
        }
        if (const Json* v = Find(j, "rotation")) {
            const _ZK_VEC3D_F32 r = Vec3(*v, Key(where, "rotation"));
            obj->SetRot(&r);
        }
        if (const Json* v = Find(j, "scale")) {
            const _ZK_VEC3D_F32 s = Vec3(*v, Key(where, "scale"));
            obj->SetScl(&s);
        }
        // Goes through the object's own parameters and not through the file's keys. Unknown keys
        // are therefore ignored, missing ones keep the defaults, and values are set in the
        // object's order whatever the order in the file.
        for (unsigned int i = 0; i < obj->Property_GetNumProperties(); ++i) {
            const std::string name = Utf16ToUtf8(obj->Property_GetName(i));
            if (const Json* v = Find(j, name)) ReadProperty(*obj, i, *v, Key(where, name));
        }
        // The mesh key counts for fixed meshes only; on an object of another class it is passed
        // over like an unknown key.
        if (auto* fixed = dynamic_cast<TGeomFixedMesh*>(obj.get()))
            if (const Json* v = Find(j, "mesh")) ReadMesh(*fixed, *v, Key(where, "mesh"));

        // Starting from the default material means that an object without a material entry still
        // gets a definite one below.
        _MATERIAL_STRUCT material = TMaterial::DefaultMaterialStruct();
        if (const Json* v = Find(j, "material"))
            ReadMaterial(*v, Key(where, "material"), &material);

        // On failure obj still owns the object and frees it while the exception passes. Ownership
        // is given up only after the scene has accepted it, so it is neither leaked nor freed
        // twice.
        if (scene.PushBackObject3D(obj.get()) < 0) FailRead(where, "out of memory", DOC_E_MEMORY);
        obj.release();
        // The material slot exists only once the object is in the scene, and the newest one is
        // last. That is why the material is read earlier but stored here.
        scene.GetMaterials(scene.GetNumMaterials() - 1)->SetMaterialStruct(&material);
    }

    void ReadMesh(TGeomFixedMesh& fixed, const Json& v, const std::string& where) {
        const std::string name = String(v, where);
        // The name comes from the file and may be that of another entry, even scene.json. It is
        // the decoder that then refuses the bytes as not a mesh blob.
        const std::vector<uint8_t> blob = Entry(name, limits_.MaxEntryBytes, where);
        int32_t status = DOC_OK;
        std::string error;
        HZK_MESH__* mesh = DecodeMeshBlob(blob.data(), blob.size(), &status, &error);
        if (mesh == nullptr) FailRead(where + " (" + name + ")", error, status);
        const int32_t rc = fixed.SetMesh(mesh);
        // Gives up this method's hold on the mesh before rc is looked at, so that it is released
        // on success and on failure alike.
        ZK_Mesh_Release(mesh);
        if (rc != 0) FailRead(where, "out of memory", DOC_E_MEMORY);
    }

    HZK_BITMAP__* Picture(const Json& v, const std::string& where) {
        const std::string name = String(v, where);
        // Materials that name the same entry share one bitmap, which is unpacked, decoded and
        // counted towards the total only once.
        const auto it = pictures_.find(name);
        if (it != pictures_.end()) return it->second;
        // The length is tested first, because compare throws when its start lies beyond the end of
        // the text. The match is case-sensitive, so a name ending in .PNG is decoded as a raw
        // blob.
        const bool png = name.size() >= 4 && name.compare(name.size() - 4, 4, ".png") == 0;
        const std::vector<uint8_t> data = Entry(name, limits_.MaxEntryBytes, where);
        int32_t status = DOC_OK;
        std::string error;
        HZK_BITMAP__* b =
            DecodePicture(data.data(), data.size(), png, limits_.MaxPicturePixels, &status, &error);
        if (b == nullptr) FailRead(where + " (" + name + ")", error, status);
        // The document takes the bitmap before it is noted in the map. If the insertion then runs
        // out of memory, the bitmap already has an owner.
        doc_->AdoptBitmap(b);
        pictures_.emplace(name, b);
        return b;
    }

    // m arrives filled with defaults and only the keys present are replaced. Colours and levels
    // need only be finite and fit a float; no narrower range is applied to them here.
    void ReadMaterial(const Json& j, const std::string& where, _MATERIAL_STRUCT* m) {
        NeedObject(j, where);
        if (const Json* v = Find(j, "diffuseColor"))
            m->DiffuseColor = Vec4(*v, Key(where, "diffuseColor"));
        if (const Json* v = Find(j, "diffuseMap"))
            m->DiffuseMap = Picture(*v, Key(where, "diffuseMap"));
        if (const Json* v = Find(j, "specularEnable"))
            m->SpecularEnable = Flag(*v, Key(where, "specularEnable"));
        if (const Json* v = Find(j, "specularLevel"))
            m->Specular_Level = Float(*v, Key(where, "specularLevel"));
        if (const Json* v = Find(j, "specularPowerUp"))
            m->Specular_PwrUp = Float(*v, Key(where, "specularPowerUp"));
        if (const Json* v = Find(j, "specularPowerDown"))
            m->Specular_PwrDn = Float(*v, Key(where, "specularPowerDown"));
        if (const Json* v = Find(j, "specularColor"))
            m->SpecularColor = Vec4(*v, Key(where, "specularColor"));
        if (const Json* v = Find(j, "specularMap"))
            m->SpecularMap = Picture(*v, Key(where, "specularMap"));
        if (const Json* v = Find(j, "normalMap"))
            m->NormalMap = Picture(*v, Key(where, "normalMap"));
        if (const Json* v = Find(j, "reflectionEnable"))
            m->ReflectionEnable = Flag(*v, Key(where, "reflectionEnable"));
    }

    const TZipReader& zip_;
    const TSceneReadLimits& limits_;
    // Null until the format and version have passed, and null again once Read has returned.
    std::unique_ptr<TSceneDocument> doc_;
    // Entry name to decoded bitmap. The pointers are borrowed; the document owns the bitmaps.
    std::map<std::string, HZK_BITMAP__*> pictures_;
    // Unpacked bytes of the entries read so far, held against MaxTotalBytes.
    uint64_t total_ = 0;
};

} // namespace

} // namespace torvane::document

using namespace torvane::document;

TSceneReadResult SceneFile_ReadMemory(const void* data, size_t size,
                                      const TSceneReadLimits& limits) {
    TSceneReadResult result;
    // Every refusal further down travels as an exception and is turned into a status and a message
    // here, so callers need not catch the reader's failures.
    try {
        if (data == nullptr && size != 0) FailRead("", "no data", DOC_E_ARGUMENT);
        // Null with size 0 arrives here and counts as an empty file, not as a bad argument.
        if (size == 0) FailRead("", "an empty file");
        TZipReader zip;
        std::string error;
        const int32_t status = zip.Open(data, size, &error);
        if (status != DOC_OK) FailRead("", error, status);
        // Asked separately so that an ordinary zip is told apart from a scene whose description is
        // damaged.
        if (!zip.Has(kSceneJsonEntry)) FailRead("", "not a Torvane scene (no scene.json inside)");
        TSceneReader reader(zip, limits);
        result.Document = reader.Read();
    } catch (const TReadFailure& e) {
        result.Status = e.Status;
        result.Message = e.Message;
        // Keeps the rule that a document is present exactly on success, whichever way the failure
        // came.
        result.Document.reset();
    } catch (const std::bad_alloc&) {
        // This handler has to stand before the one for std::exception, from which bad_alloc
        // derives; otherwise a lack of memory would be reported as a format error.
        result.Status = DOC_E_MEMORY;
        result.Message = "out of memory";
        result.Document.reset();
    } catch (const std::exception& e) {
        result.Status = DOC_E_FORMAT;
        // Catches what the checks did not turn into a failure of their own, such as a library
        // exception raised outside ParseJson.
        result.Message = std::string("scene.json: ") + e.what();
        result.Document.reset();
    }
    return result;
}

TSceneReadResult SceneFile_Read(const std::filesystem::path& path, const TSceneReadLimits& limits) {
    TSceneReadResult result;
    // MaxFileBytes is applied here only; SceneFile_ReadMemory does not look at it, as its bytes
    // are already in memory.
    const TFileBytes file = ReadWholeFile(path, limits.MaxFileBytes);
    if (file.Status != DOC_OK) {
        result.Status = file.Status;
        result.Message = "cannot open '" + path.string() + "': " + file.Reason;
        return result;
    }
    result = SceneFile_ReadMemory(file.Bytes.data(), file.Bytes.size(), limits);
    // The path is added only on failure, since the message must stay empty when the read succeeds.
    // A result reads like 'a.tvs': objects[0].Radius: not a number.
    if (!result.Ok()) result.Message = "'" + path.string() + "': " + result.Message;
    return result;
}
