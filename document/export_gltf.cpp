// The glTF 2.0 binary export (tinygltf writes the container).
#include <algorithm>
#include <array>
#include <cfloat>
#include <map>
#include <sstream>
#include <tuple>

#include <tiny_gltf.h>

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

constexpr int kArrayBuffer = 34962;        // bufferView target: vertex attributes
constexpr int kElementArrayBuffer = 34963; // bufferView target: indices
constexpr int kRepeat = 10497;
constexpr int kLinear = 9729;
constexpr int kLinearMipmapLinear = 9987;

// Appends bytes to the one buffer (4-byte aligned) and adds a view of them.
int AddView(tinygltf::Model& model, const void* data, size_t size, int target) {
    // buffers[0] must already exist; the export creates it before adding anything.
    std::vector<unsigned char>& buf = model.buffers[0].data;
    // Rounds the length up to a multiple of 4 and fills with zeros: 13 becomes 16, while 12 stays
    // 12. Without it, a picture of odd length would leave the next object's floats and indices
    // misaligned, which glTF does not allow.
    buf.resize((buf.size() + 3) & ~size_t(3));
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = size;
    view.target = target;
    const auto* b = static_cast<const unsigned char*>(data);
    buf.insert(buf.end(), b, b + size);
    model.bufferViews.push_back(view);
    return int(model.bufferViews.size() - 1);
}

int AddAccessor(tinygltf::Model& model, int view, int componentType, int type, size_t count) {
    // The accessor starts at the beginning of its view, so each array needs a view of its own.
    // count is in elements, not bytes: 4 for four VEC3 positions that take 48 bytes.
    tinygltf::Accessor a;
    a.bufferView = view;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    model.accessors.push_back(a);
    return int(model.accessors.size() - 1);
}

// y up: (x, y, z) -> (x, z, -y), a rotation, so windings stay.
std::array<float, 3> YUp(const _ZK_VEC3D_F32& v) {
    return {v.x, v.z, -v.y};
}

bool WriteNothing(const std::string*, const std::string*, const tinygltf::Image*, bool,
                  std::string*, void*) {
    return false; // images live in the buffer; nothing to write
}

} // namespace

// Builds the whole model in memory: each readable object adds its vertex data, one material, one
// mesh and one node, and everything binary goes into a single buffer. Running out of memory comes
// back as a status instead of an exception.
TDocumentResult Export_SceneGlbMemory(const TScene3D& scene, std::vector<uint8_t>* out) {
    if (out == nullptr) return TDocumentResult::Failure(DOC_E_ARGUMENT, "no output");
    try {
        tinygltf::Model model;
        model.asset.version = "2.0";
        model.asset.generator = "Torvane 3D";
        model.buffers.resize(1);
        model.scenes.resize(1);
        model.defaultScene = 0;
        // Maps a bitmap to its texture index, so a picture shared by several materials is embedded
        // once.
        std::map<const HZK_BITMAP__*, int> textures;

        for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
            const TObject3D& o = *scene.GetObject3Ds(i);
            TWorldMesh m;
            // Skipped objects leave no gap in the glTF arrays, so a material's or node's position
            // there can be lower than the object's index i. Link them by the index just added,
            // never by i.
            if (!ReadWorldMesh(o, &m)) continue;
            // One index per distinct (position, texture, normal) corner.
            const bool uv = !m.UvFaces.empty();
            // The scene's meshes index positions, texture coordinates and normals separately, but
            // a glTF vertex has one index for all of them. A cube with 8 positions and a normal
            // per side therefore becomes 24 vertices: each position is written once for each of
            // the three normals it meets.
            std::map<std::tuple<int32_t, int32_t, int32_t>, uint32_t> corners;
            std::vector<std::array<float, 3>> pos, nrm;
            std::vector<std::array<float, 2>> tex;
            std::vector<uint32_t> indices;
            indices.reserve(m.PosFaces.size() * 3);
            for (size_t f = 0; f < m.PosFaces.size(); ++f) {
                const _ZK_LFACE& p = m.PosFaces[f];
                const _ZK_LFACE& n = m.NormFaces[f];
                // Without texture coordinates every corner gets texture index 0, so only position
                // and normal tell corners apart.
                const _ZK_LFACE t = uv ? m.UvFaces[f] : _ZK_LFACE{0, 0, 0};
                const int32_t pi[3] = {p.i0, p.i1, p.i2}, ni[3] = {n.i0, n.i1, n.i2},
                              ti[3] = {t.i0, t.i1, t.i2};
                for (int k = 0; k < 3; ++k) {
                    const auto key = std::make_tuple(pi[k], ti[k], ni[k]);
                    // pos.size() is the slot a new corner is about to fill. If the key is already
                    // there, emplace changes nothing and returns the earlier vertex number. pos,
                    // nrm and, with texture coordinates, tex must grow together for that number to
                    // fit them all.
                    auto [it, added] = corners.emplace(key, uint32_t(pos.size()));
                    if (added) {
                        pos.push_back(YUp(m.Pos[pi[k]]));
                        nrm.push_back(YUp(m.Norm[ni[k]]));
                        // v is copied unflipped, unlike in the OBJ export, because glTF also
                        // measures it down from the top of the picture.
                        if (uv) tex.push_back({m.Uv[ti[k]].x, m.Uv[ti[k]].y});
                    }
                    indices.push_back(it->second);
                }
            }
            tinygltf::Primitive prim;
            prim.mode = TINYGLTF_MODE_TRIANGLES;
            const int posAcc =
                AddAccessor(model, AddView(model, pos.data(), pos.size() * 12, kArrayBuffer),
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, pos.size());
            // glTF requires bounds on POSITION. Starting from inverted extremes lets the first
            // vertex set both ends.
            std::vector<double> lo(3, DBL_MAX), hi(3, -DBL_MAX);
            for (const auto& p : pos)
                for (int k = 0; k < 3; ++k) {
                    lo[k] = std::min(lo[k], double(p[k]));
                    hi[k] = std::max(hi[k], double(p[k]));
                }
            // Reached through the index because model.accessors may move when it grows, so a
            // reference to an accessor must not be held across AddAccessor.
            model.accessors[posAcc].minValues = lo;
            model.accessors[posAcc].maxValues = hi;
            prim.attributes["POSITION"] = posAcc;
            prim.attributes["NORMAL"] =
                AddAccessor(model, AddView(model, nrm.data(), nrm.size() * 12, kArrayBuffer),
                            TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, nrm.size());
            if (uv)
                prim.attributes["TEXCOORD_0"] =
                    AddAccessor(model, AddView(model, tex.data(), tex.size() * 8, kArrayBuffer),
                                TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, tex.size());
            prim.indices = AddAccessor(
                model, AddView(model, indices.data(), indices.size() * 4, kElementArrayBuffer),
                TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT, TINYGLTF_TYPE_SCALAR, indices.size());

            _MATERIAL_STRUCT ms;
            scene.GetMaterials(i)->GetMaterialStruct(&ms);
            tinygltf::Material mat;
            mat.name = "material_" + std::to_string(i);
            // The renderer shades both sides of every surface.
            mat.doubleSided = true;
            // Set explicitly, since glTF takes a missing metallic factor as 1, fully metal.
            mat.pbrMetallicRoughness.metallicFactor = 0.0;
            mat.pbrMetallicRoughness.roughnessFactor = 0.5;
            const _ZK_VEC4D_F32& dc = ms.DiffuseColor;
            // Alpha is fixed at 1 because DiffuseColor.w is not opacity: it is the weight of the
            // colour against the picture, used below.
            mat.pbrMetallicRoughness.baseColorFactor = {dc.x, dc.y, dc.z, 1.0};
            std::vector<uint8_t> png;
            // At a weight of 1 or more the colour hides the picture completely, and without
            // texture coordinates a picture cannot be placed, so neither case embeds one.
            if (ms.DiffuseMap != nullptr && dc.w < 1.0f && uv) {
                auto it = textures.find(ms.DiffuseMap);
                // If the picture cannot be encoded, no entry is made, the test below finds
                // nothing, and the material keeps its plain colour.
                if (it == textures.end() && EncodePng(ms.DiffuseMap, &png)) {
                    tinygltf::Image image;
                    image.mimeType = "image/png";
                    image.bufferView = AddView(model, png.data(), png.size(), 0);
                    model.images.push_back(image);
                    // One sampler is created with the first picture and serves every texture,
                    // hence the fixed sampler index 0 below.
                    if (model.samplers.empty()) {
                        tinygltf::Sampler s;
                        s.magFilter = kLinear;
                        s.minFilter = kLinearMipmapLinear;
                        s.wrapS = s.wrapT = kRepeat;
                        model.samplers.push_back(s);
                    }
                    tinygltf::Texture texture;
                    texture.source = int(model.images.size() - 1);
                    texture.sampler = 0;
                    model.textures.push_back(texture);
                    it = textures.emplace(ms.DiffuseMap, int(model.textures.size() - 1)).first;
                }
                if (it != textures.end()) {
                    mat.pbrMetallicRoughness.baseColorTexture.index = it->second;
                    // The picture's weight against the colour, as the renderer blends them.
                    const double w = std::clamp(double(dc.w), 0.0, 1.0);
                    // glTF multiplies the picture by this factor, so the blend has to be put into
                    // it. With w = 0 the factor is 1 and the picture shows unchanged; with w =
                    // 0.25 and a colour channel of 0.4 it is 0.75 + 0.1 = 0.85.
                    for (int k = 0; k < 3; ++k)
                        mat.pbrMetallicRoughness.baseColorFactor[k] =
                            1.0 - w + w * mat.pbrMetallicRoughness.baseColorFactor[k];
                }
            }
            model.materials.push_back(mat);
            prim.material = int(model.materials.size() - 1);

            tinygltf::Mesh mesh;
            std::string name = Utf16ToUtf8(o.GetName());
            // Unnamed objects get their class name and scene index, so they can still be told
            // apart.
            if (name.empty()) name = Utf16ToUtf8(o._GetClassName()) + " " + std::to_string(i);
            mesh.name = name;
            mesh.primitives.push_back(prim);
            model.meshes.push_back(mesh);
            tinygltf::Node node;
            node.name = name;
            node.mesh = int(model.meshes.size() - 1);
            model.nodes.push_back(node);
            model.scenes[0].nodes.push_back(int(model.nodes.size() - 1));
        }
        // glTF does not allow a buffer of zero length, so a scene with no readable mesh is written
        // without one.
        if (model.buffers[0].data.empty()) model.buffers.clear();

        tinygltf::TinyGLTF gltf;
        gltf.SetImageWriter(WriteNothing, nullptr);
        std::ostringstream stream;
        // The two flags turn pretty printing off and select the binary container.
        if (!gltf.WriteGltfSceneToStream(&model, stream, false, true))
            return TDocumentResult::Failure(DOC_E_MEMORY, "the glTF file cannot be written");
        const std::string bytes = stream.str();
        // The caller's vector is filled only once the file is complete; the failures returned
        // above leave it untouched.
        out->assign(bytes.begin(), bytes.end());
        return TDocumentResult{};
    } catch (const std::bad_alloc&) {
        return TDocumentResult::Failure(DOC_E_MEMORY, "out of memory while exporting");
    }
}

TDocumentResult Export_SceneGlb(const TScene3D& scene, const fs::path& glbPath) {
    if (glbPath.empty()) return TDocumentResult::Failure(DOC_E_ARGUMENT, "no file name");
    std::vector<uint8_t> bytes;
    // The file is made in memory first, so a failed export returns before an existing file at this
    // path is touched.
    TDocumentResult r = Export_SceneGlbMemory(scene, &bytes);
    if (!r.Ok()) return r;
    return ReplaceFileContents(glbPath, bytes, nullptr);
}
