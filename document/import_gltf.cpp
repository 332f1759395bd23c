// The glTF 2.0 import (tinygltf reads the container; every accessor, index
// and node is checked here).
#include <sys/stat.h>

#include <cmath>
#include <cstring>

#include <tiny_gltf.h>

#include "document/exchange.h"
#include "document/file_read_internal.h"
#include "document/handle_ptr_internal.h"
#include "document/json_depth_internal.h"
#include "document/read_failure_internal.h"
#include "foundation/zk_utf8.h"
#include "render/material.h"
#include "render/zk_mesh.h"

using torvane::document::FailRead;
using torvane::document::JsonDepth;
using torvane::document::kMaxJsonDepth;
using torvane::document::ReadWholeFile;
using torvane::document::TFileBytes;
using torvane::document::TMeshPtr;
using torvane::document::TReadFailure;
using torvane::foundation::Utf8ToUtf16;

namespace {

namespace fs = std::filesystem;

// The bytes are combined by shifts, so p needs no alignment and the host's byte order does not
// matter: 14 00 00 00 in hex gives 20.
uint32_t Le32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// ---- Files tinygltf may read: inside the folder of the file only ----

struct TFileRules {
    std::string Folder; // empty: no files at all (data URIs only)
    uint64_t MaxBytes = 0;
};

// The part of path below the folder when it is a plain relative path (no
// absolute path, no "..", no empty or "." steps), else empty.
std::string InsideFolder(const std::string& path, const TFileRules& rules) {
    // The size test makes sure that the character after the folder exists and that something
    // follows it. With the folder "/a/b", "/a/bc/x" has the right prefix but fails on the 'c'
    // where a '/' must stand.
    if (rules.Folder.empty() || path.size() <= rules.Folder.size() + 1 ||
        path.compare(0, rules.Folder.size(), rules.Folder) != 0 || path[rules.Folder.size()] != '/')
        return std::string();
    const std::string rel = path.substr(rules.Folder.size() + 1);
    // A zero byte would end the name early in stat and open, so the file used would not be the
    // text checked here. The loop below splits at '/' only, so backslashes are refused.
    if (rel.find('\0') != std::string::npos || rel.find('\\') != std::string::npos)
        return std::string();
    size_t start = 0;
    // The bound is inclusive so that a trailing slash yields a last, empty step: "a/" gives "a",
    // then start is 2, equal to the size, and "" is refused.
    while (start <= rel.size()) {
        const size_t end = std::min(rel.find('/', start), rel.size());
        const std::string step = rel.substr(start, end - start);
        if (step.empty() || step == "." || step == "..") return std::string();
        start = end + 1;
    }
    return rel;
}

bool FileExists(const std::string& path, void* user) {
    const auto* rules = static_cast<const TFileRules*>(user);
    struct stat st;
    return !InsideFolder(path, *rules).empty() && stat(path.c_str(), &st) == 0 &&
           S_ISREG(st.st_mode);
}

std::string ExpandNothing(const std::string& path, void*) {
    return path;
}

bool ReadFile(std::vector<unsigned char>* out, std::string* err, const std::string& path,
              void* user) {
    const auto* rules = static_cast<const TFileRules*>(user);
    if (InsideFolder(path, *rules).empty()) {
        if (err) *err += "'" + path + "' is outside the file's folder\n";
        return false;
    }
    TFileBytes file = ReadWholeFile(path, rules->MaxBytes);
    if (file.Status == DOC_E_MEMORY) throw std::bad_alloc(); // the import's own failure
    if (file.Status != DOC_OK) {
        if (err) *err += "'" + path + "' cannot be read\n";
        return false;
    }
    *out = std::move(file.Bytes);
    return true;
}

bool WriteNoFile(std::string* err, const std::string&, const std::vector<unsigned char>&, void*) {
    if (err) *err += "no files are written while reading\n";
    return false;
}

// Pictures are not imported: their bytes are not even decoded.
bool IgnoreImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
                 const unsigned char*, int, void*) {
    // True counts as a loaded picture, so a file with pictures goes on loading; false would make
    // tinygltf fail the whole file.
    return true;
}

// ---- Checked access to the model ----

using Mat4 = std::array<double, 16>; // column-major, as glTF writes it

Mat4 Identity() {
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// The product applies b first, then a. An element sits at column * 4 + row, so a translation is in
// elements 12 to 14.
Mat4 Multiply(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
            r[c * 4 + row] = s;
        }
    return r;
}

bool Finite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double d) { return std::isfinite(d); });
}

// A matrix, when present, wins and the separate parts are not looked at; absent parts stay the
// identity. FailRead throws, so the lines after a check can rely on the size.
Mat4 LocalMatrix(const tinygltf::Node& node, const std::string& where) {
    if (!node.matrix.empty()) {
        if (node.matrix.size() != 16 || !Finite(node.matrix))
            FailRead(where + ".matrix", "not 16 finite numbers");
        Mat4 m;
        std::copy(node.matrix.begin(), node.matrix.end(), m.begin());
        return m;
    }
    Mat4 t = Identity(), r = Identity(), s = Identity();
    if (!node.translation.empty()) {
        if (node.translation.size() != 3 || !Finite(node.translation))
            FailRead(where + ".translation", "not 3 finite numbers");
        t[12] = node.translation[0], t[13] = node.translation[1], t[14] = node.translation[2];
    }
    if (!node.rotation.empty()) {
        if (node.rotation.size() != 4 || !Finite(node.rotation))
            FailRead(where + ".rotation", "not 4 finite numbers");
        double x = node.rotation[0], y = node.rotation[1], z = node.rotation[2],
               w = node.rotation[3];
        const double len = std::sqrt(x * x + y * y + z * z + w * w);
        // A zero quaternion is left undivided, and the formula below then gives the identity:
        // every product is 0, leaving 1 on the diagonal.
        if (len > 0) x /= len, y /= len, z /= len, w /= len;
        // Written column by column. A quarter turn about z has z = w = 0.7071, so the first column
        // comes to (0, 1, 0): x is turned onto y.
        r = {1 - 2 * (y * y + z * z),
             2 * (x * y + z * w),
             2 * (x * z - y * w),
             0,
             2 * (x * y - z * w),
             1 - 2 * (x * x + z * z),
             2 * (y * z + x * w),
             0,
             2 * (x * z + y * w),
             2 * (y * z - x * w),
             1 - 2 * (x * x + y * y),
             0,
             0,
             0,
             0,
             1};
    }
    if (!node.scale.empty()) {
        if (node.scale.size() != 3 || !Finite(node.scale))
            FailRead(where + ".scale", "not 3 finite numbers");
        s[0] = node.scale[0], s[5] = node.scale[1], s[10] = node.scale[2];
    }
    // Scale acts first, translation last. With scale 2 and translation 5 along x, the point 1 goes
    // to 7; the reverse order would give 12.
    return Multiply(t, Multiply(r, s));
}

// The elements of an accessor as doubles (components per element given),
// every byte range checked.
std::vector<double> ReadAccessor(const tinygltf::Model& model, int index, int type,
                                 const std::string& where, bool allowIntegers) {
    // The checks go from the accessor to its view to its buffer, and element bytes are touched
    // only once all ranges hold. Indices come back as doubles too, which hold every 32-bit whole
    // number exactly.
    if (index < 0 || size_t(index) >= model.accessors.size()) FailRead(where, "names no accessor");
    const tinygltf::Accessor& a = model.accessors[size_t(index)];
    const std::string at = where + " (accessor " + std::to_string(index) + ")";
    if (a.type != type) FailRead(at, "has the wrong element type");
    if (a.sparse.isSparse) FailRead(at, "sparse accessors are not supported");
    const int components = tinygltf::GetNumComponentsInType(uint32_t(a.type));
    const int componentSize = tinygltf::GetComponentSizeInBytes(uint32_t(a.componentType));
    if (components <= 0 || componentSize <= 0) FailRead(at, "an unknown component type");
    if (a.componentType != TINYGLTF_COMPONENT_TYPE_FLOAT && !allowIntegers)
        FailRead(at, "not floating-point numbers");
    if (a.componentType == TINYGLTF_COMPONENT_TYPE_DOUBLE)
        FailRead(at, "an unknown component type");
    const uint64_t elemSize = uint64_t(components) * uint64_t(componentSize);
    const uint64_t count = a.count;
    std::vector<double> out;
    if (a.bufferView < 0) {
        // No data: every element is zero. Bounded like data would be.
        if (count > (1ull << 28)) FailRead(at, "too many elements without data", DOC_E_TOO_LARGE);
        out.assign(count * uint64_t(components), 0.0);
        return out;
    }
    if (size_t(a.bufferView) >= model.bufferViews.size()) FailRead(at, "names no buffer view");
    const tinygltf::BufferView& v = model.bufferViews[size_t(a.bufferView)];
    if (v.buffer < 0 || size_t(v.buffer) >= model.buffers.size()) FailRead(at, "names no buffer");
    const std::vector<unsigned char>& data = model.buffers[size_t(v.buffer)].data;
    // A stride of 0 means tightly packed, so elements of three floats step by 12 bytes. A larger
    // stride skips over interleaved data.
    const uint64_t stride = v.byteStride != 0 ? v.byteStride : elemSize;
    if (stride < elemSize) FailRead(at, "elements overlap (stride below their size)");
    // Offset first: once it is known to lie within the buffer, the subtraction cannot wrap. In a
    // buffer of 100 bytes, offset 40 leaves room for a length of 60 and no more.
    if (uint64_t(v.byteOffset) > data.size() || uint64_t(v.byteLength) > data.size() - v.byteOffset)
        FailRead(at, "its buffer view runs past its buffer");
    // Leaves before count - 1, which would wrap around for 0.
    if (count == 0) return out;
    // The division bounds (count - 1) * stride before the third test multiplies, so that product
    // cannot overflow. The last element needs its own size, not a full stride: three 12-byte
    // elements at stride 16 need 2 * 16 + 12 = 44 bytes, not 48.
    if (uint64_t(a.byteOffset) > v.byteLength ||
        (count - 1) > (v.byteLength - a.byteOffset) / stride ||
        (count - 1) * stride + elemSize > v.byteLength - a.byteOffset)
        FailRead(at, "its elements run past its buffer view");
    const unsigned char* base = data.data() + v.byteOffset + a.byteOffset;
    out.resize(count * uint64_t(components));
    for (uint64_t e = 0; e < count; ++e)
        for (int c = 0; c < components; ++c) {
            const unsigned char* p = base + e * stride + uint64_t(c) * uint64_t(componentSize);
            double value = 0;
            switch (a.componentType) {
            case TINYGLTF_COMPONENT_TYPE_FLOAT: {
                float f;
                std::memcpy(&f, p, 4);
                value = f;
                break;
            }
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: value = Le32(p); break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
                value = (a.normalized ? 1.0 / 65535.0 : 1.0) * (p[0] | p[1] << 8);
                break;
            case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
                value = (a.normalized ? 1.0 / 255.0 : 1.0) * p[0];
                break;
            case TINYGLTF_COMPONENT_TYPE_SHORT:
                value = std::max(-1.0, (a.normalized ? 1.0 / 32767.0 : 1.0) *
                                           int16_t(uint16_t(p[0] | p[1] << 8)));
                break;
            case TINYGLTF_COMPONENT_TYPE_BYTE:
                value = std::max(-1.0, (a.normalized ? 1.0 / 127.0 : 1.0) * int8_t(p[0]));
                break;
            default: FailRead(at, "an unknown component type");
            }
            // Only the float case can produce a NaN or an infinity. Callers count on finite values
            // and do not test the raw numbers again.
            if (!std::isfinite(value))
                FailRead(at, "element " + std::to_string(e) + " is not finite");
            out[e * uint64_t(components) + uint64_t(c)] = value;
        }
    return out;
}

// Turns a loaded model into meshes with their node transforms applied. Run walks the nodes and
// passes the world matrix of each one with a mesh to AddMesh, which hands every primitive to
// AddPrimitive; finished meshes gather in out_. A failed check throws and ends the whole import.
// The model and limits are held by reference and must outlive the object, and Run moves out_ away,
// so an object serves one run.
class TImporter {
public:
    TImporter(const tinygltf::Model& model, const TGltfImportLimits& limits)
        : model_(model), limits_(limits) {}

    std::vector<TImportedMesh> Run() {
        if (model_.nodes.size() > limits_.MaxNodes)
            FailRead("nodes",
                     std::to_string(model_.nodes.size()) + " nodes are more than the " +
                         std::to_string(limits_.MaxNodes) + " this reader accepts",
                     DOC_E_TOO_LARGE);
        std::vector<int> roots;
        if (!model_.scenes.empty()) {
            // Only one scene is imported: the default one, or the first when the file names none.
            const size_t s = model_.defaultScene >= 0 ? size_t(model_.defaultScene) : 0;
            if (s >= model_.scenes.size()) FailRead("scene", "names no scene");
            roots = model_.scenes[s].nodes;
        } else {
            // No scene: every node that is nobody's child is a root.
            std::vector<bool> child(model_.nodes.size(), false);
            for (const tinygltf::Node& n : model_.nodes)
                for (int c : n.children)
                    if (c >= 0 && size_t(c) < child.size()) child[size_t(c)] = true;
            for (size_t i = 0; i < child.size(); ++i)
                if (!child[i]) roots.push_back(int(i));
        }
        visited_.assign(model_.nodes.size(), false);
        // Depth first with an explicit stack: a file cannot nest deep enough
        // to exhaust the call stack.
        std::vector<std::pair<int, Mat4>> stack;
        // Pushed in reverse so that the first root is popped first and meshes come out in file
        // order.
        for (auto it = roots.rbegin(); it != roots.rend(); ++it)
            stack.emplace_back(*it, Identity());
        while (!stack.empty()) {
            // A copy, not a reference: pop_back destroys the entry on the next line.
            const auto [index, parent] = stack.back();
            stack.pop_back();
            const std::string where = "nodes[" + std::to_string(index) + "]";
            if (index < 0 || size_t(index) >= model_.nodes.size()) FailRead(where, "no such node");
            // Each node may be visited once. This stops a node that is its own descendant from
            // looping forever, and also refuses a node with two parents.
            if (visited_[size_t(index)]) FailRead(where, "appears twice in the node hierarchy");
            visited_[size_t(index)] = true;
            const tinygltf::Node& node = model_.nodes[size_t(index)];
            const Mat4 world = Multiply(parent, LocalMatrix(node, where));
            // A node without a mesh only passes its transform on. A mesh named by two nodes is
            // built twice, each copy with its own world matrix.
            if (node.mesh >= 0) AddMesh(node.mesh, world, node.name);
            for (auto c = node.children.rbegin(); c != node.children.rend(); ++c)
                stack.emplace_back(*c, world);
        }
        return std::move(out_);
    }

private:
    void AddMesh(int index, const Mat4& world, const std::string& nodeName) {
        const std::string where = "meshes[" + std::to_string(index) + "]";
        if (size_t(index) >= model_.meshes.size()) FailRead(where, "no such mesh");
        const tinygltf::Mesh& mesh = model_.meshes[size_t(index)];
        const std::string base = !nodeName.empty()    ? nodeName
                                 : !mesh.name.empty() ? mesh.name
                                                      : "glTF mesh " + std::to_string(index);
        // Several primitives are numbered from 1, as in "Chair 1" and "Chair 2". The number is the
        // place in the file, so a skipped primitive leaves a gap.
        for (size_t p = 0; p < mesh.primitives.size(); ++p) {
            const std::string name =
                mesh.primitives.size() > 1 ? base + " " + std::to_string(p + 1) : base;
            AddPrimitive(mesh.primitives[p], world,
                         where + ".primitives[" + std::to_string(p) + "]", name);
        }
    }

    // Builds one mesh in stages: check the attributes and indices, list the triangles, apply the
    // transform, make the normals, then fill the mesh handle. Primitives without surface, vertices
    // or triangles return early and add nothing.
    void AddPrimitive(const tinygltf::Primitive& prim, const Mat4& world, const std::string& where,
                      const std::string& name) {
        const int mode = prim.mode < 0 ? TINYGLTF_MODE_TRIANGLES : prim.mode;
        if (mode != TINYGLTF_MODE_TRIANGLES && mode != TINYGLTF_MODE_TRIANGLE_STRIP &&
            mode != TINYGLTF_MODE_TRIANGLE_FAN)
            return; // points and lines have no surface
        const auto posIt = prim.attributes.find("POSITION");
        if (posIt == prim.attributes.end()) FailRead(where, "no POSITION attribute");
        const std::vector<double> pos =
            ReadAccessor(model_, posIt->second, TINYGLTF_TYPE_VEC3, where + ".POSITION", false);
        const uint64_t numVerts = pos.size() / 3;
        if (numVerts == 0) return;
        // Faces store vertex numbers as int32_t, whose largest value is 0x7FFFFFFF.
        if (numVerts > 0x7FFFFFFFull) FailRead(where, "too many vertices", DOC_E_TOO_LARGE);
        std::vector<double> nrm, tex;
        if (const auto it = prim.attributes.find("NORMAL"); it != prim.attributes.end()) {
            nrm = ReadAccessor(model_, it->second, TINYGLTF_TYPE_VEC3, where + ".NORMAL", false);
            if (nrm.size() != pos.size()) FailRead(where + ".NORMAL", "not one per vertex");
        }
        if (const auto it = prim.attributes.find("TEXCOORD_0"); it != prim.attributes.end()) {
            tex = ReadAccessor(model_, it->second, TINYGLTF_TYPE_VEC2, where + ".TEXCOORD_0", true);
            if (tex.size() / 2 != numVerts) FailRead(where + ".TEXCOORD_0", "not one per vertex");
        }
        std::vector<double> idx;
        if (prim.indices >= 0) {
            // A number past the end is left for ReadAccessor to refuse with its own message. The
            // type test is needed since ReadAccessor would also accept floats and signed integers.
            if (size_t(prim.indices) < model_.accessors.size()) {
                const int type = model_.accessors[size_t(prim.indices)].componentType;
                if (type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                    type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT &&
                    type != TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT)
                    FailRead(where + ".indices", "not unsigned whole numbers");
            }
            idx =
                ReadAccessor(model_, prim.indices, TINYGLTF_TYPE_SCALAR, where + ".indices", true);
            // Unsigned integers of at most 32 bits: whole numbers below 2^32.
            for (size_t i = 0; i < idx.size(); ++i)
                if (idx[i] >= double(numVerts))
                    FailRead(where + ".indices", "index " + std::to_string(i) + " names vertex " +
                                                     std::to_string(uint64_t(idx[i])) + " of " +
                                                     std::to_string(numVerts));
        } else {
            idx.resize(numVerts);
            for (uint64_t i = 0; i < numVerts; ++i) idx[i] = double(i);
        }
        std::vector<_ZK_LFACE> faces;
        auto tri = [&](size_t a, size_t b, size_t c) {
            faces.push_back({int32_t(idx[a]), int32_t(idx[b]), int32_t(idx[c])});
        };
        // Seven indices make 2 separate triangles, the last index being left over, but 5 in a
        // strip or fan. The test for 3 keeps size() - 2 from wrapping on shorter lists.
        const uint64_t triangles = mode == TINYGLTF_MODE_TRIANGLES ? idx.size() / 3
                                   : idx.size() >= 3               ? idx.size() - 2
                                                                   : 0;
        // Summed over the whole import, so a mesh used by two nodes counts twice. It is tested
        // before the faces are allocated.
        triangles_ += triangles;
        if (triangles_ > limits_.MaxTriangles)
            FailRead(where,
                     "more triangles than the " + std::to_string(limits_.MaxTriangles) +
                         " this reader accepts",
                     DOC_E_TOO_LARGE);
        faces.reserve(triangles);
        // In a strip each odd triangle swaps its first two corners to keep the winding: indices 0
        // 1 2 3 give (0, 1, 2) and (2, 1, 3). A fan of the same gives (0, 1, 2) and (0, 2, 3).
        for (uint64_t t = 0; t < triangles; ++t) {
            if (mode == TINYGLTF_MODE_TRIANGLES)
                tri(3 * t, 3 * t + 1, 3 * t + 2);
            else if (mode == TINYGLTF_MODE_TRIANGLE_FAN)
                tri(0, t + 1, t + 2);
            else if (t % 2 == 0)
                tri(t, t + 1, t + 2);
            else
                tri(t + 1, t, t + 2);
        }
        if (faces.empty()) return;

        // glTF's y up becomes z up: (x, y, z) -> (x, -z, y), a rotation.
        const Mat4 toZUp = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1};
        // The turn comes after all node transforms, which stay in glTF's axes. A node translation
        // of (1, 2, 3) ends up as (1, -3, 2).
        const Mat4 m = Multiply(toZUp, world);
        // The determinant of the upper 3 x 3 has the sign of the node chain alone, as the turn
        // itself contributes +1. A scale of (-1, 1, 1) makes it -1.
        const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) -
                           m[4] * (m[1] * m[10] - m[9] * m[2]) + m[8] * (m[1] * m[6] - m[5] * m[2]);
        // A mirroring transform turns the faces over: wind them back.
        if (det < 0)
            for (_ZK_LFACE& f : faces) std::swap(f.i1, f.i2);
        std::vector<_ZK_VEC3D_F32> verts(numVerts);
        for (uint64_t v = 0; v < numVerts; ++v) {
            const double x = pos[3 * v], y = pos[3 * v + 1], z = pos[3 * v + 2];
            const double p[3] = {m[0] * x + m[4] * y + m[8] * z + m[12],
                                 m[1] * x + m[5] * y + m[9] * z + m[13],
                                 m[2] * x + m[6] * y + m[10] * z + m[14]};
            for (double c : p)
                if (!std::isfinite(c) || std::fabs(c) > 1e32)
                    FailRead(where + ".POSITION",
                             "vertex " + std::to_string(v) + " is out of range");
            // Each coordinate is at most 1e32 in size by now, and float reaches about 3.4e38, so
            // the casts stay finite, as do the edge differences taken further down.
            verts[v] = {float(p[0]), float(p[1]), float(p[2])};
        }
        std::vector<_ZK_VEC3D_F32> normals;
        std::vector<_ZK_LFACE> normalFaces;
        if (!nrm.empty()) {
            // Normals go through the inverse transpose of the upper 3 x 3.
            const double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2],
                         h = m[6], k = m[10];
            const double it[9] = {e * k - f * h, f * g - d * k, d * h - e * g,
                                  c * h - b * k, a * k - c * g, b * g - a * h,
                                  b * f - c * e, c * d - a * f, a * e - b * d};
            normals.resize(numVerts);
            for (uint64_t v = 0; v < numVerts; ++v) {
                const double x = nrm[3 * v], y = nrm[3 * v + 1], z = nrm[3 * v + 2];
                double n[3] = {it[0] * x + it[1] * y + it[2] * z, it[3] * x + it[4] * y + it[5] * z,
                               it[6] * x + it[7] * y + it[8] * z};
                const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A length of zero or one that is not finite cannot be divided by, so the normal
                // falls back to straight up. A NaN already fails len > 0.
                if (len > 0 && std::isfinite(len))
                    normals[v] = {float(n[0] / len), float(n[1] / len), float(n[2] / len)};
                else
                    normals[v] = {0, 0, 1};
            }
            normalFaces = faces;
        } else {
            // No normals in the file: each face gets its own, flat.
            normals.resize(faces.size());
            normalFaces.resize(faces.size());
            for (size_t i = 0; i < faces.size(); ++i) {
                const _ZK_VEC3D_F32 &p0 = verts[size_t(faces[i].i0)],
                                    &p1 = verts[size_t(faces[i].i1)],
                                    &p2 = verts[size_t(faces[i].i2)];
                // The corners are already transformed and wound, so the cross product needs no
                // further matrix. Corners (0, 0, 0), (1, 0, 0), (0, 1, 0) give u along x, v along
                // y and the normal (0, 0, 1).
                const double ux = p1.x - p0.x, uy = p1.y - p0.y, uz = p1.z - p0.z;
                const double vx = p2.x - p0.x, vy = p2.y - p0.y, vz = p2.z - p0.z;
                double n[3] = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
                const double len = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
                // A triangle with no area has a zero cross product and gets (0, 0, 1).
                normals[i] =
                    len > 0 && std::isfinite(len)
                        ? _ZK_VEC3D_F32{float(n[0] / len), float(n[1] / len), float(n[2] / len)}
                        : _ZK_VEC3D_F32{0, 0, 1};
                normalFaces[i] = {int32_t(i), int32_t(i), int32_t(i)};
            }
        }
        HZK_MESH__* raw = nullptr;
        // The real normals go into the NormZ sub-mesh, as many as the last count says. NormX and
        // NormY just get faces of zeros, all naming entry 0.
        int32_t rc = ZK_Mesh_Create(&raw, uint32_t(faces.size()), uint32_t(numVerts), 1, 1,
                                    uint32_t(normals.size()));
        // Takes charge of the handle at once, so that a later throw releases it. If raw is still
        // null, unique_ptr does not call the release.
        TMeshPtr mesh(raw);
        const std::vector<_ZK_LFACE> zero(faces.size(), _ZK_LFACE{0, 0, 0});
        // Each step runs only while rc is 0, so the first failure is kept and the later fill calls
        // are skipped.
        if (rc == 0) rc = ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshPos(raw), verts.data(), 0, 0);
        if (rc == 0) rc = ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshPos(raw), faces.data(), 0, 0);
        if (rc == 0) rc = ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormX(raw), zero.data(), 0, 0);
        if (rc == 0) rc = ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormY(raw), zero.data(), 0, 0);
        if (rc == 0) rc = ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshNormZ(raw), normals.data(), 0, 0);
        if (rc == 0)
            rc = ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshNormZ(raw), normalFaces.data(), 0, 0);
        if (rc == 0 && !tex.empty()) {
            rc = ZK_Mesh_SetMapEnable(raw, 0, uint32_t(numVerts));
            std::vector<_ZK_VEC3D_F32> uv(numVerts);
            for (uint64_t v = 0; v < numVerts; ++v)
                uv[v] = {float(tex[2 * v]), float(tex[2 * v + 1]), 0};
            if (rc == 0) rc = ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(raw, 0), uv.data(), 0, 0);
            if (rc == 0)
                rc = ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(raw, 0), faces.data(), 0, 0);
        }
        auto object = std::make_unique<TGeomFixedMesh>();
        if (rc == 0) rc = object->SetMesh(raw);
        if (rc != 0) FailRead(where, "out of memory", DOC_E_MEMORY);
        std::u16string name16;
        // A name that does not convert is left out instead of failing the import.
        if (Utf8ToUtf16(name, &name16)) object->SetName(name16.c_str());

        TImportedMesh imported{std::move(object), {0.7f, 0.7f, 0.7f, 1.0f}};
        if (prim.material >= 0 && size_t(prim.material) < model_.materials.size()) {
            // Only the base colour is taken from the material, each part clamped to 0 to 1 and
            // alpha set to 1. A primitive without a material keeps the 0.7 grey.
            const std::vector<double>& c =
                model_.materials[size_t(prim.material)].pbrMetallicRoughness.baseColorFactor;
            if (c.size() >= 3 && Finite(c))
                imported.BaseColor = {float(std::clamp(c[0], 0.0, 1.0)),
                                      float(std::clamp(c[1], 0.0, 1.0)),
                                      float(std::clamp(c[2], 0.0, 1.0)), 1.0f};
        } else if (prim.material >= 0) {
            FailRead(where + ".material", "names no material");
        }
        out_.push_back(std::move(imported));
    }

    const tinygltf::Model& model_;
    const TGltfImportLimits& limits_;
    std::vector<bool> visited_;
    std::vector<TImportedMesh> out_;
    uint64_t triangles_ = 0;
};

// Shared by both entry points. Failed checks arrive here as exceptions and leave as a status and a
// message with no meshes, so a failure never hands back part of a file.
TGltfImportResult Import(const unsigned char* data, size_t size, const std::string& folder,
                         const TGltfImportLimits& limits) {
    TGltfImportResult result;
    try {
        // Comes before any access to data, which may be null when size is 0.
        if (size == 0) FailRead("", "an empty file");
        // tinygltf takes the length as an unsigned int, so a larger size would be cut off in the
        // casts below.
        if (size > limits.MaxFileBytes || size > 0xFFFFFFFFull)
            FailRead("", std::to_string(size) + " bytes is more than this reader accepts",
                     DOC_E_TOO_LARGE);
        const bool binary = size >= 4 && std::memcmp(data, "glTF", 4) == 0;
        const unsigned char* json = data;
        size_t jsonSize = size;
        if (binary) {
            // The container's header and chunk lengths, before tinygltf.
            if (size < 20) FailRead("", "a glTF binary file shorter than its header");
            // A 12-byte header holds the mark, version and total length; the first chunk follows
            // with its length at 12, its type at 16 and its content at 20.
            const uint32_t version = Le32(data + 4), length = Le32(data + 8);
            jsonSize = Le32(data + 12);
            if (version != 2)
                FailRead("", "glTF binary version " + std::to_string(version) + " (2 expected)");
            if (length != size)
                FailRead("", "the stated length " + std::to_string(length) + " is not the file's " +
                                 std::to_string(size));
            if (std::memcmp(data + 16, "JSON", 4) != 0 || jsonSize > size - 20)
                FailRead("", "a damaged JSON chunk");
            json = data + 20;
            // Chunks are padded to a multiple of 4: 21 bytes of JSON take up 24, so the next chunk
            // starts at 44. When rest reaches or passes size, there is no binary chunk to check.
            const size_t rest = 20 + ((jsonSize + 3) & ~size_t(3));
            if (rest < size) {
                if (size - rest < 8) FailRead("", "a damaged binary chunk");
                const uint32_t binSize = Le32(data + rest);
                if (binSize > size - rest - 8 || std::memcmp(data + rest + 4, "BIN\0", 4) != 0)
                    FailRead("", "a damaged binary chunk");
            }
        }
        // Counted before tinygltf sees the text, so input nested too deep is never handed to its
        // parser.
        if (JsonDepth(json, jsonSize) > kMaxJsonDepth)
            FailRead("", "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep");

        TFileRules rules{folder, limits.MaxFileBytes};
        tinygltf::TinyGLTF gltf;
        // These replace tinygltf's own file access, so external buffers come in through ReadFile
        // with its folder and size rules. The callbacks get the address of rules, which must
        // therefore live through the load.
        gltf.SetFsCallbacks({FileExists, ExpandNothing, ReadFile, WriteNoFile, &rules});
        gltf.SetImageLoader(IgnoreImage, nullptr);
        tinygltf::Model model;
        std::string err, warn;
        const bool ok =
            binary
                ? gltf.LoadBinaryFromMemory(&model, &err, &warn, data, unsigned(size), folder)
                : gltf.LoadASCIIFromString(&model, &err, &warn, reinterpret_cast<const char*>(data),
                                           unsigned(size), folder);
        if (!ok) {
            while (!err.empty() && (err.back() == '\n' || err.back() == ' ')) err.pop_back();
            for (char& c : err)
                if (c == '\n') c = ';';
            FailRead("", err.empty() ? std::string("not a glTF file") : err);
        }
        // Matches at the start only, with the point included: "2.0" and "2.1" pass, "20.0" does
        // not.
        if (model.asset.version.rfind("2.", 0) != 0)
            FailRead("", "glTF version " + model.asset.version + " is not supported");
        TImporter importer(model, limits);
        result.Meshes = importer.Run();
        // A file of only points and lines is refused too, so success means at least one mesh.
        if (result.Meshes.empty()) FailRead("", "no triangle mesh in the file");
    } catch (const TReadFailure& e) {
        result.Status = e.Status;
        result.Message = e.Message;
        result.Meshes.clear();
    } catch (const std::bad_alloc&) {
        // This handler must stay above the general one, which would catch bad_alloc too and report
        // it as a format error.
        result.Status = DOC_E_MEMORY;
        result.Message = "out of memory";
        result.Meshes.clear();
    } catch (const std::exception& e) {
        result.Status = DOC_E_FORMAT;
        result.Message = e.what();
        result.Meshes.clear();
    }
    return result;
}

} // namespace

TGltfImportResult Import_GltfMemory(const void* data, size_t size,
                                    const TGltfImportLimits& limits) {
    // A null pointer with size 0 passes on to Import, which reports an empty file.
    if (data == nullptr && size != 0) {
        TGltfImportResult r;
        r.Status = DOC_E_ARGUMENT;
        r.Message = "no data";
        return r;
    }
    return Import(static_cast<const unsigned char*>(data), size, std::string(), limits);
}

TGltfImportResult Import_Gltf(const fs::path& path, const TGltfImportLimits& limits) {
    TGltfImportResult result;
    // The file itself is the one the user chose; only what it names is
    // held to its folder.
    const TFileBytes file = ReadWholeFile(path, limits.MaxFileBytes);
    if (file.Status != DOC_OK) {
        result.Status = file.Status;
        result.Message = "cannot open '" + path.string() + "': " + file.Reason;
        return result;
    }
    std::error_code ec;
    // Made absolute first because the parent of a bare "a.gltf" is empty, and an empty folder
    // would forbid its external buffers. If absolute fails it returns an empty path, with that
    // same effect.
    const std::string folder = fs::absolute(path, ec).parent_path().string();
    result = Import(file.Bytes.data(), file.Bytes.size(), folder, limits);
    if (!result.Ok()) result.Message = "'" + path.string() + "': " + result.Message;
    return result;
}

// Moves the meshes into the scene and gives each its base colour. The count leaves out meshes the
// scene did not take, and result ends up without meshes, so a second call adds 0.
unsigned int Import_AddToScene(TScene3D& scene, TGltfImportResult& result) {
    unsigned int added = 0;
    for (TImportedMesh& m : result.Meshes) {
        if (m.Object == nullptr || scene.PushBackObject3D(m.Object.get()) < 0) continue;
        // Given up only after the scene has accepted the pointer; an object that was refused stays
        // with result and is destroyed by the clear below.
        m.Object.release();
        // The new object's material is looked for at the end of the scene's list, so this must
        // follow the push directly.
        TMaterial* material = scene.GetMaterials(scene.GetNumMaterials() - 1);
        _MATERIAL_STRUCT ms;
        // Read first so that the other fields of the struct keep their values when it is written
        // back.
        material->GetMaterialStruct(&ms);
        ms.DiffuseColor = m.BaseColor;
        material->SetMaterialStruct(&ms);
        ++added;
    }
    result.Meshes.clear();
    return added;
}
