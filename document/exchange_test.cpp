// Exports read back by the project's OBJ reader and by tinygltf with the same
// triangles at the same world positions; glTF imports, and hostile glTF
// files refused.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>
#include <tiny_gltf.h>

#include "document/document_testutil.h"
#include "document/exchange.h"
#include "document/world_mesh_internal.h"
#include "io/obj_reader.h"
#include "testing/alloc_limit.h"
#include "testing/temp_folder.h"

namespace torvane::document::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// Every world-space triangle corner of the scene's geometry, in order.
std::vector<_ZK_VEC3D_F32> SceneCorners(const TScene3D& scene) {
    // Corners are listed per face, not per vertex, so a vertex shared by two triangles appears
    // twice. That lets scenes be compared whatever index layout a file format gave them, as long
    // as object and face order survive.
    std::vector<_ZK_VEC3D_F32> corners;
    for (unsigned int i = 0; i < scene.GetNumObject3Ds(); ++i) {
        TWorldMesh m;
        // Both exporters skip an object on the same condition, so the expected list and the
        // exported one leave out the same objects.
        if (!ReadWorldMesh(*scene.GetObject3Ds(i), &m)) continue;
        for (const _ZK_LFACE& f : m.PosFaces)
            for (int32_t k : {f.i0, f.i1, f.i2}) corners.push_back(m.Pos[size_t(k)]);
    }
    return corners;
}

// Flattens a single mesh in the same face order as SceneCorners, so the two lists can be compared
// entry by entry. A mesh whose raw data cannot be had gives an empty list, which then fails the
// size check against a scene that has triangles.
std::vector<_ZK_VEC3D_F32> MeshCorners(HZK_MESH__* mesh) {
    _ZK_MESH_RAW_F32 raw;
    std::vector<_ZK_VEC3D_F32> corners;
    if (Get_PosMeshRaw_From_ZKMesh(&raw, mesh) == nullptr) return corners;
    for (uint32_t f = 0; f < raw.NumFaces; ++f)
        for (int32_t k : {raw.Faces[f].i0, raw.Faces[f].i1, raw.Faces[f].i2})
            corners.push_back(raw.Positions[k]);
    return corners;
}

// Equal up to the OBJ text's rounding (and the reader's 1e-32 for zero).
void ExpectSameCorners(const std::vector<_ZK_VEC3D_F32>& a, const std::vector<_ZK_VEC3D_F32>& b,
                       float tolerance) {
    // The sizes must agree before the loop, which indexes b by a's length. A failed ASSERT returns
    // from this helper only; the calling test carries on.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        const float ca[3] = {a[i].x, a[i].y, a[i].z}, cb[3] = {b[i].x, b[i].y, b[i].z};
        // The allowance grows with the coordinate: with 1e-6, a value of 0 may be off by 1e-6 and
        // a value of 99 by 1e-4. A tolerance of 0 demands equal values.
        for (int k = 0; k < 3; ++k)
            ASSERT_NEAR(ca[k], cb[k], tolerance * (1 + std::fabs(ca[k]))) << "corner " << i;
    }
}

// Gives each test its own temporary folder and a document already filled with the test scene.
// Tests write under folder_ and treat doc_ as the reference to compare against.
class Exchange : public temp_folder::TTempFolderTest {
protected:
    Exchange() : TTempFolderTest("torvane_exchange_") {}
    void SetUp() override {
        TTempFolderTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be asked
        // for here before the scene is built.
        if (HasFatalFailure()) return;
        BuildEveryClassScene(doc_);
    }
    static std::string Read(const fs::path& p) {
        // Binary mode keeps line ends as they were written, which the searches for text ending in
        // "\n" rely on.
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    TSceneDocument doc_;
};

TEST_F(Exchange, ObjReadsBackWithTheSameTrianglesAndPositions) {
    ASSERT_TRUE(Export_SceneObj(doc_.Scene(), folder_ / "scene.obj").Ok());
    const std::string obj = Read(folder_ / "scene.obj");
    HZK_MESH__* mesh = nullptr;
    ASSERT_EQ(Create_ZKMesh_From_OBJ3D_A(obj.c_str(), &mesh), 0);
    // Ownership moves to a named holder at once, because a later ASSERT may return early. The raw
    // pointer stays in use below and is reused for the second mesh while this holder still has the
    // first.
    TMeshPtr owned(mesh);
    const std::vector<_ZK_VEC3D_F32> expected = SceneCorners(doc_.Scene());
    EXPECT_EQ(ZK_Mesh_GetNumFaces(mesh) * 3, expected.size());
    ExpectSameCorners(expected, MeshCorners(mesh), 1e-6f);

    // The materials and the pictures they use sit beside it.
    const std::string mtl = Read(folder_ / "scene.mtl");
    EXPECT_NE(obj.find("mtllib scene.mtl\n"), std::string::npos);
    // The number is the object's index in the scene, not a count of the materials written.
    EXPECT_NE(obj.find("usemtl material_4\n"), std::string::npos);
    EXPECT_NE(mtl.find("newmtl material_1\nKd 0.1 0.5 0.8"), std::string::npos) << mtl;
    // Pictures are numbered in the order they are first used and encoded, so the diffuse picture
    // gets 0 and the normal map 1.
    EXPECT_NE(mtl.find("map_Kd scene_0.png"), std::string::npos);
    EXPECT_NE(mtl.find("map_Bump scene_1.png"), std::string::npos);
    EXPECT_TRUE(fs::exists(folder_ / "scene_0.png"));
    // Names stay one word: a name with a line break cannot add statements.
    EXPECT_EQ(obj.find("🙂\n"), std::string::npos);
    // The object's name is "شیء 0 🙂". Its two spaces become underscores, and the exporter then
    // adds "_0" for the object index, so the emoji is never the last thing on the line.
    EXPECT_NE(obj.find("o شیء_0_🙂_0\n"), std::string::npos);

    // Turned to y up for other programs.
    TObjExportOptions yUp;
    yUp.YUp = true;
    ASSERT_TRUE(Export_SceneObj(doc_.Scene(), folder_ / "y.obj", yUp).Ok());
    const std::string objY = Read(folder_ / "y.obj");
    ASSERT_EQ(Create_ZKMesh_From_OBJ3D_A(objY.c_str(), &mesh), 0);
    TMeshPtr ownedY(mesh);
    std::vector<_ZK_VEC3D_F32> turned = expected;
    // The same turn the exporter applies, done here to the expected corners: (1, 2, 3) becomes (1,
    // 3, -2).
    for (_ZK_VEC3D_F32& p : turned) p = {p.x, p.z, -p.y};
    ExpectSameCorners(turned, MeshCorners(mesh), 1e-6f);
}

TEST_F(Exchange, GlbReadsBackThroughTinygltfWithTheSamePositions) {
    std::vector<uint8_t> glb;
    ASSERT_TRUE(Export_SceneGlbMemory(doc_.Scene(), &glb).Ok());
    tinygltf::TinyGLTF loader;
    tinygltf::Model model;
    std::string err, warn;
    ASSERT_TRUE(loader.LoadBinaryFromMemory(&model, &err, &warn, glb.data(), unsigned(glb.size())))
        << err;
    std::vector<_ZK_VEC3D_F32> corners;
    // The exporter gives every object one node with one single-primitive mesh and sets no
    // transform on the node, so the stored positions are already world positions and can be
    // compared directly.
    for (int n : model.scenes[0].nodes) {
        const tinygltf::Primitive& p =
            model.meshes[size_t(model.nodes[size_t(n)].mesh)].primitives[0];
        const tinygltf::Accessor& ia = model.accessors[size_t(p.indices)];
        const tinygltf::Accessor& pa = model.accessors[size_t(p.attributes.at("POSITION"))];
        // The loop below reads four bytes per index, which only holds for 32-bit indices.
        ASSERT_EQ(ia.componentType, TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT);
        const auto& iv = model.bufferViews[size_t(ia.bufferView)];
        const auto& pv = model.bufferViews[size_t(pa.bufferView)];
        // The exporter leaves each accessor at the start of its own view, so the view's offset
        // alone finds the data.
        const unsigned char* ib = model.buffers[0].data.data() + iv.byteOffset;
        const unsigned char* pb = model.buffers[0].data.data() + pv.byteOffset;
        for (size_t i = 0; i < ia.count; ++i) {
            uint32_t k;
            std::memcpy(&k, ib + 4 * i, 4);
            // Checked before k is used to compute an address in the position data.
            ASSERT_LT(k, pa.count);
            float v[3];
            std::memcpy(v, pb + 12 * k, 12);
            corners.push_back({v[0], -v[2], v[1]}); // y up back to z up
        }
        EXPECT_EQ(pa.minValues.size(), 3u);
    }
    // Zero tolerance works because the export only swaps and negates floats and stores them in
    // binary; undoing that gives back the same values.
    ExpectSameCorners(SceneCorners(doc_.Scene()), corners, 0);
    // Base colours and the shared diffuse picture.
    ASSERT_GE(model.materials.size(), 2u);
    EXPECT_DOUBLE_EQ(model.materials[0].pbrMetallicRoughness.baseColorFactor[1], 0.5f);
    EXPECT_EQ(model.materials[1].pbrMetallicRoughness.baseColorTexture.index, 0);
    // Only diffuse pictures go into the glTF file, and one used by several materials is stored
    // once, so the normal map that the OBJ export writes has no image here.
    ASSERT_EQ(model.images.size(), 1u);
    EXPECT_EQ(model.images[0].mimeType, "image/png");

    // Written to a file, and imported again.
    ASSERT_TRUE(Export_SceneGlb(doc_.Scene(), folder_ / "scene.glb").Ok());
    TGltfImportResult imported = Import_Gltf(folder_ / "scene.glb");
    ASSERT_TRUE(imported.Ok()) << imported.Message;
    TScene3D back;
    EXPECT_EQ(Import_AddToScene(back, imported), 9u); // the geometry objects with a mesh
    ExpectSameCorners(SceneCorners(doc_.Scene()), SceneCorners(back), 1e-6f);
    _MATERIAL_STRUCT m;
    back.GetMaterials(4)->GetMaterialStruct(&m);
    EXPECT_FLOAT_EQ(m.DiffuseColor.x, 0.4f);
    // Unlike OBJ, glTF keeps names as JSON strings, so the spaces survive the round trip.
    EXPECT_EQ(Utf16ToUtf8(back.GetObject3Ds(0)->GetName()), "شیء 0 🙂");
}

// ---- Hand-made glTF files ----

std::string Base64(const std::vector<uint8_t>& b) {
    // Packs three bytes into 24 bits and writes them as four 6-bit characters. A single byte 0x01
    // gives v = 0x010000, so the characters are t[0] = 'A', t[16] = 'Q' and two '=' signs: "AQ==".
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s;
    for (size_t i = 0; i < b.size(); i += 3) {
        // Bytes past the end count as zero; the '=' characters below mark that they were not
        // there.
        const uint32_t v = uint32_t(b[i]) << 16 | (i + 1 < b.size() ? uint32_t(b[i + 1]) << 8 : 0) |
                           (i + 2 < b.size() ? b[i + 2] : 0);
        s += t[v >> 18];
        s += t[(v >> 12) & 63];
        s += i + 1 < b.size() ? t[(v >> 6) & 63] : '=';
        s += i + 2 < b.size() ? t[v & 63] : '=';
    }
    return s;
}

// Two triangles (a square in the xy plane of glTF, indices 0 1 2, 0 2 3) in
// one buffer: positions at 0, indices at 48.
std::vector<uint8_t> SquareBuffer() {
    // Twelve 4-byte floats take 48 bytes and six 2-byte indices take 12, which gives the 60 bytes,
    // the offset of 48 and the view lengths that SquareGltf states. Change them together.
    const float pos[12] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    const uint16_t idx[6] = {0, 1, 2, 0, 2, 3};
    std::vector<uint8_t> b(60);
    std::memcpy(b.data(), pos, 48);
    std::memcpy(b.data() + 48, idx, 12);
    return b;
}

Json SquareGltf(const std::string& uri) {
    // A small file that imports without complaint as it stands. The refusal tests change one thing
    // in it at a time, so a refusal can be put down to that change.
    return Json::parse(R"({
      "asset": {"version": "2.0"},
      "scene": 0, "scenes": [{"nodes": [0]}],
      "nodes": [{"mesh": 0, "translation": [10, 20, 30], "name": "square"}],
      "meshes": [{"primitives": [{"attributes": {"POSITION": 0}, "indices": 1, "material": 0}]}],
      "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [0.25, 0.5, 0.75, 1]}}],
      "buffers": [{"byteLength": 60, "uri": ")" +
                       uri + R"("}],
      "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 48},
                      {"buffer": 0, "byteOffset": 48, "byteLength": 12}],
      "accessors": [
        {"bufferView": 0, "componentType": 5126, "count": 4, "type": "VEC3",
         "min": [0, 0, 0], "max": [1, 1, 0]},
        {"bufferView": 1, "componentType": 5123, "count": 6, "type": "SCALAR"}]
    })");
}

TGltfImportResult ImportText(const Json& j) {
    // The JSON is written out as text first, so edited files pass through the importer's own
    // parsing like any other input.
    const std::string text = j.dump();
    return Import_GltfMemory(text.data(), text.size());
}

TEST_F(Exchange, GltfImportPlacesMeshesInZUpWorldSpace) {
    const Json j = SquareGltf("data:application/octet-stream;base64," + Base64(SquareBuffer()));
    TGltfImportResult r = ImportText(j);
    ASSERT_TRUE(r.Ok()) << r.Message;
    ASSERT_EQ(r.Meshes.size(), 1u);
    EXPECT_EQ(Utf16ToUtf8(r.Meshes[0].Object->GetName()), "square");
    EXPECT_FLOAT_EQ(r.Meshes[0].BaseColor.y, 0.5f);
    TScene3D scene;
    ASSERT_EQ(Import_AddToScene(scene, r), 1u);
    // glTF (x, y, z) + (10, 20, 30) becomes (x, -z, y).
    const std::vector<_ZK_VEC3D_F32> corners = SceneCorners(scene);
    // The third corner, traced: (1, 1, 0) plus the translation is (11, 21, 30), and (x, -z, y) of
    // that is (11, -30, 21). Whole numbers this small are exact in a float, so the comparison
    // below can use zero tolerance.
    const std::vector<_ZK_VEC3D_F32> expected = {{10, -30, 20}, {11, -30, 20}, {11, -30, 21},
                                                 {10, -30, 20}, {11, -30, 21}, {10, -30, 21}};
    ExpectSameCorners(expected, corners, 0);
    // No normals in the file: flat ones facing the way the triangles wind
    // (glTF +z is this program's -y).
    TWorldMesh m;
    ASSERT_TRUE(ReadWorldMesh(*scene.GetObject3Ds(0), &m));
    // The square winds counter-clockwise seen from glTF's +z, so its normal (0, 0, 1) turns into
    // (0, -1, 0) under the same mapping.
    EXPECT_FLOAT_EQ(m.Norm[0].y, -1.0f);

    // An external buffer in the file's own folder.
    fs::create_directories(folder_ / "data");
    const std::vector<uint8_t> buf = SquareBuffer();
    // The stream is a temporary that closes at the end of the statement, so the bytes are on disk
    // before the import opens the file.
    std::ofstream(folder_ / "data" / "square.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(buf.data()), std::streamsize(buf.size()));
    std::ofstream(folder_ / "square.gltf") << SquareGltf("data/square.bin").dump();
    const TGltfImportResult file = Import_Gltf(folder_ / "square.gltf");
    EXPECT_TRUE(file.Ok()) << file.Message;
}

TEST_F(Exchange, GltfFilesMayNotReachOutsideTheirFolder) {
    fs::create_directories(folder_ / "inner");
    // The file outside the folder holds a perfectly good square. If any of the paths below were
    // followed, the import would succeed and the test would fail, so a refusal cannot come from
    // bad contents.
    const std::vector<uint8_t> buf = SquareBuffer();
    std::ofstream(folder_ / "secret.bin", std::ios::binary)
        .write(reinterpret_cast<const char*>(buf.data()), std::streamsize(buf.size()));
    // The ways out tried are a plain parent step, a percent-encoded one, an absolute path, one
    // behind "./", and one that first enters a subfolder and then climbs two levels.
    for (const std::string& uri :
         {std::string("../secret.bin"), std::string("%2E%2E/secret.bin"),
          (folder_ / "secret.bin").string(), std::string("./../secret.bin"),
          std::string("sub/../../secret.bin")}) {
        // Opening the stream again truncates the file, so each round replaces the previous one.
        std::ofstream(folder_ / "inner" / "a.gltf") << SquareGltf(uri).dump();
        const TGltfImportResult r = Import_Gltf(folder_ / "inner" / "a.gltf");
        EXPECT_FALSE(r.Ok()) << uri;
        EXPECT_TRUE(r.Meshes.empty());
    }
    // In memory there is no folder: only data URIs.
    const TGltfImportResult mem = ImportText(SquareGltf("square.bin"));
    EXPECT_FALSE(mem.Ok());
}

// A file the import cannot take whole, over its limit or larger than the
// memory left, is a status and a reason, never an exception.
TEST_F(Exchange, GltfFilesTooLargeToTakeAreRefusedWithAReason) {
    const fs::path big = folder_ / "big.glb";
    // resize_file needs a file that already exists, so one byte is written first. The new size, 1
    // << 30, is the 1073741824 in the expected message.
    std::ofstream(big).put('g');
    fs::resize_file(big, uintmax_t(1) << 30); // sparse: takes no room on disk
    TGltfImportLimits small;
    small.MaxFileBytes = 1000;
    const TGltfImportResult over = Import_Gltf(big, small);
    EXPECT_EQ(over.Status, DOC_E_TOO_LARGE);
    EXPECT_EQ(over.Message, "cannot open '" + big.string() +
                                "': 1073741824 bytes is more than the 1000 this reader accepts");

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer ends the process when operator new finds no memory";
#endif
    // The result and the flag live outside the block so that they outlast the memory cap. The
    // assertions and their message strings then run with normal memory again.
    TGltfImportResult r;
    bool capped;
    {
        // The cap of 64 MiB is far below the 1 GiB file. This import uses the default limits,
        // which must admit that size, or the refusal would be DOC_E_TOO_LARGE instead.
        alloc_limit::Scope limit(size_t(64) << 20);
        capped = limit.Active();
        r = Import_Gltf(big);
    }
    if (!capped) GTEST_SKIP() << "cannot cap the address space here";
    EXPECT_EQ(r.Status, DOC_E_MEMORY);
    EXPECT_EQ(r.Message, "cannot open '" + big.string() + "': out of memory");
    EXPECT_TRUE(r.Meshes.empty());
}

TEST_F(Exchange, HostileGltfFilesAreRefusedWithWhatAndWhere) {
    const std::string data = "data:application/octet-stream;base64," + Base64(SquareBuffer());
    // Message is the expected start of the refusal, not always the whole of it, so a case can
    // leave out details such as a vertex number.
    const struct {
        const char* Name;
        std::function<void(Json&)> Edit;
        std::string Message;
    } cases[] = {
        {"an index past the vertices", [](Json& j) { j["accessors"][0]["count"] = 2; },
         "meshes[0].primitives[0].indices: index 2 names vertex 2 of 2"},
        {"an accessor past its view", [](Json& j) { j["accessors"][0]["count"] = 5; },
         "meshes[0].primitives[0].POSITION (accessor 0): its elements run past its buffer view"},
        {"a huge count", [](Json& j) { j["accessors"][0]["count"] = 4000000000ull; },
         "meshes[0].primitives[0].POSITION (accessor 0): its elements run past its buffer view"},
        {"a view past its buffer", [](Json& j) { j["bufferViews"][1]["byteLength"] = 100; },
         "meshes[0].primitives[0].indices (accessor 1): its buffer view runs past its buffer"},
        {"indices written as floats", [](Json& j) { j["accessors"][1]["componentType"] = 5126; },
         "meshes[0].primitives[0].indices: not unsigned whole numbers"},
        {"integer positions", [](Json& j) { j["accessors"][0]["componentType"] = 5123; },
         "meshes[0].primitives[0].POSITION (accessor 0): not floating-point numbers"},
        {"no positions",
         [](Json& j) { j["meshes"][0]["primitives"][0]["attributes"].erase("POSITION"); },
         "meshes[0].primitives[0]: no POSITION attribute"},
        {"a node that is its own child", [](Json& j) { j["nodes"][0]["children"] = {0}; },
         "nodes[0]: appears twice in the node hierarchy"},
        {"a scene naming no node", [](Json& j) { j["scenes"][0]["nodes"] = {7}; },
         "nodes[7]: no such node"},
        {"a matrix of NaN-like size",
         [](Json& j) {
             // Each number is a valid finite double, but the corner at x = 1 lands at 1e308 +
             // 1e308 = 2e308, beyond the largest double of about 1.8e308. The overflow appears
             // only once the node's transform is applied to the vertices.
             j["nodes"][0]["translation"] = {1e308, 1e308, 1e308},
             j["nodes"][0]["scale"] = {1e308, 1, 1};
         },
         "meshes[0].primitives[0].POSITION: vertex"},
        {"nothing to draw", [](Json& j) { j["meshes"][0]["primitives"][0]["mode"] = 1; },
         "no triangle mesh in the file"},
        {"not glTF 2", [](Json& j) { j["asset"]["version"] = "1.0"; },
         "glTF version 1.0 is not supported"},
    };
    for (const auto& c : cases) {
        // Each case starts from a fresh copy, so edits do not add up.
        Json j = SquareGltf(data);
        c.Edit(j);
        const TGltfImportResult r = ImportText(j);
        EXPECT_FALSE(r.Ok()) << c.Name;
        EXPECT_TRUE(r.Meshes.empty()) << c.Name;
        // An accepted file has already been reported as a failure above and has no refusal message
        // to compare; the remaining cases still run.
        if (r.Ok()) continue;
        EXPECT_EQ(r.Message.substr(0, c.Message.size()), c.Message) << c.Name << ": " << r.Message;
    }
    // 200 nested arrays inside an object, well past the limit of 64, with every bracket closed so
    // that depth is the only thing wrong.
    const std::string deep = "{\"a\":" + std::string(200, '[') + std::string(200, ']') + "}";
    EXPECT_EQ(Import_GltfMemory(deep.data(), deep.size()).Message,
              "nested more than 64 levels deep");

    // The binary container's header is checked before it is parsed.
    std::vector<uint8_t> glb;
    ASSERT_TRUE(Export_SceneGlbMemory(doc_.Scene(), &glb).Ok());
    std::vector<uint8_t> longer = glb;
    // Bytes 8 to 11 of a GLB header hold the total length, lowest byte first. Changing the low
    // byte makes it disagree with the size passed in, even if the byte wraps round.
    longer[8] += 4;
    EXPECT_EQ(Import_GltfMemory(longer.data(), longer.size()).Message.substr(0, 17),
              "the stated length");
    std::vector<uint8_t> chunk = glb;
    // Bytes 12 to 15 hold the JSON chunk's length. Setting the lower three to 0xFF claims at least
    // 16777215 bytes, far more than the container has.
    chunk[12] = 0xFF, chunk[13] = 0xFF, chunk[14] = 0xFF;
    EXPECT_EQ(Import_GltfMemory(chunk.data(), chunk.size()).Message, "a damaged JSON chunk");
    // Cuts the container short at 0, 97, 194 bytes and so on, stopping before the full size. As 97
    // is one more than a multiple of 4, the cuts fall at every alignment within a word.
    for (size_t n = 0; n < glb.size(); n += 97) {
        const TGltfImportResult r = Import_GltfMemory(glb.data(), n);
        EXPECT_FALSE(r.Ok());
    }
}

} // namespace
} // namespace torvane::document::test
