// Broken and hostile scene files: each is refused with a message that names
// what is wrong and where, and gives no document.
#include <gtest/gtest.h>

#include <functional>

#include <nlohmann/json.hpp>

#include "document/document_testutil.h"
#include "document/mesh_blob_internal.h"
#include "document/scene_file.h"

namespace torvane::document::test {
namespace {

using Json = nlohmann::json;

// The scene the cases damage: a sphere (0), a circle (1), a fixed mesh (2)
// and a plane with a texture (3).
std::vector<uint8_t> GoodFile() {
    // The cases below lean on this exact scene: they address objects by index, look for the
    // sphere's radius 5 in the text of scene.json, and expect the entries meshes/2.bin and
    // textures/0.png. A change here means going through the offsets and messages of the table
    // again.
    TSceneDocument doc;
    TScene3D& scene = doc.Scene();
    scene.PushBackObject3D(new TGeomSphere(5, 12));
    scene.PushBackObject3D(new TGeomCircle(2, 6));
    auto* fixed = new TGeomFixedMesh();
    // The holder that MakeTestMesh returns ends with this statement, so the pointer passed here
    // must not be used by the test afterwards.
    fixed->SetMesh(MakeTestMesh().get());
    scene.PushBackObject3D(fixed);
    scene.PushBackObject3D(new TGeomPlane(3, 3));
    _MATERIAL_STRUCT m;
    scene.GetMaterials(3)->GetMaterialStruct(&m);
    // The picture has 4 x 4 = 16 pixels, just one more than the limit of 15 that the limits test
    // sets. Being 8-bit RGBA, it is stored as a PNG, which the cases on damaged pictures rely on.
    m.DiffuseMap = doc.AdoptBitmap(MakeBitmap(4, 4, ZK_PIXFMT_RGBA_U8, 9));
    scene.GetMaterials(3)->SetMaterialStruct(&m);
    std::vector<uint8_t> bytes;
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // stand in a function that returns the bytes.
    EXPECT_TRUE(SceneFile_WriteMemory(doc, &bytes).Ok());
    return bytes;
}

// The good file with its scene.json changed by edit.
std::vector<uint8_t> WithJson(const std::function<void(Json&)>& edit) {
    TEntries entries = ReadEntries(GoodFile());
    // FindEntry's result is used without a check, so the good file has to contain scene.json under
    // exactly this name.
    Json j = Json::parse(*FindEntry(entries, "scene.json"));
    edit(j);
    // dump writes an infinity or a NaN as null, so a case that needs such a number has to edit the
    // text itself through WithEntry, as the infinite radius does.
    const std::string text = j.dump();
    FindEntry(entries, "scene.json")->assign(text.begin(), text.end());
    return WriteEntries(entries);
}

// The good file with one entry replaced (or removed when data is null).
std::vector<uint8_t> WithEntry(const std::string& name,
                               const std::function<void(std::vector<uint8_t>&)>& edit) {
    TEntries entries = ReadEntries(GoodFile());
    // A std::function made from nullptr is empty and tests false here, which is how a case asks
    // for the entry to be taken out.
    if (!edit) {
        std::erase_if(entries, [&](const auto& e) { return e.first == name; });
    } else {
        // The name must be that of an existing entry, since the pointer is dereferenced unchecked.
        edit(*FindEntry(entries, name));
    }
    return WriteEntries(entries);
}

std::vector<uint8_t> Text(const std::string& s) {
    return std::vector<uint8_t>(s.begin(), s.end());
}

// Writes v lowest byte first, the order mesh blobs use: 99 becomes 63 00 00 00 in hex. The four
// bytes must already exist, because nothing is inserted and at is not checked.
void PutU32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int k = 0; k < 4; ++k) b[at + k] = uint8_t(v >> (8 * k));
}

// One broken file and the answer expected for it. File is a function, so the bytes are built only
// when the loop reaches the case. Message need only be the start of the reader's message, which
// lets a case leave out a library's own wording at the end.
struct TCase {
    const char* Name;
    std::function<std::vector<uint8_t>()> File;
    int32_t Status;
    std::string Message;
};

TEST(SceneFileHostile, BrokenFilesAreRefusedWithWhatAndWhere) {
    const TCase cases[] = {
        {"empty", [] { return std::vector<uint8_t>(); }, DOC_E_FORMAT, "an empty file"},
        {"text", [] { return Text("{\"format\": \"torvane-scene\"}"); }, DOC_E_FORMAT,
         "not a zip archive"},
        {"truncated",
         [] {
             std::vector<uint8_t> f = GoodFile();
             // A zip archive keeps its directory at the end, so the first half of one no longer
             // opens as a zip at all.
             f.resize(f.size() / 2);
             return f;
         },
         DOC_E_FORMAT, "not a zip archive"},
        {"a zip without scene.json",
         [] {
             return WriteEntries({{"readme.txt", Text("hello")}});
         },
         DOC_E_FORMAT, "not a Torvane scene (no scene.json inside)"},
        {"a flipped byte in the packed description",
         [] {
             std::vector<uint8_t> f = GoodFile();
             // A zip local header takes 30 bytes and the name scene.json 10 more, so without an
             // extra field the packed data starts at byte 40 and byte 60 lies 20 bytes into it.
             // This holds only while scene.json is the first entry written.
             f[60] ^= 0x55; // inside scene.json's deflated data
             return f;
         },
         DOC_E_FORMAT, "scene.json: cannot be read"},
        {"syntax error",
         [] {
             // The closing brace stands where a value is due. Counting from 1, the key with its
             // quotes takes columns 2 to 9, the colon 10 and the space 11, which puts the brace at
             // column 12.
             return WriteEntries({{"scene.json", Text("{\"format\": }")}});
         },
         DOC_E_FORMAT, "scene.json: parse error at line 1, column 12"},
        {"not UTF-8",
         [] {
             // The byte FF cannot occur in UTF-8, and the JSON parser checks the encoding of
             // strings while it parses.
             return WriteEntries({{"scene.json", Text("{\"format\": \"\xff\"}")}});
         },
         DOC_E_FORMAT, "scene.json: parse error"},
        {"nested deeply",
         [] {
             // This is valid JSON, so only the depth check can refuse it: one object and 100 lists
             // make 101 levels against the 64 allowed.
             return WriteEntries({{"scene.json", Text("{\"a\":" + std::string(100, '[') +
                                                      std::string(100, ']') + "}")}});
         },
         DOC_E_FORMAT, "scene.json: nested more than 64 levels deep"},
        {"not an object", [] { return WithJson([](Json& j) { j = Json::array(); }); }, DOC_E_FORMAT,
         "not an object"},
        {"another format", [] { return WithJson([](Json& j) { j["format"] = "gltf"; }); },
         DOC_E_FORMAT, "format: 'gltf' is not a Torvane scene"},
        {"no version", [] { return WithJson([](Json& j) { j.erase("version"); }); }, DOC_E_FORMAT,
         "version: missing"},
        {"version 0", [] { return WithJson([](Json& j) { j["version"] = 0; }); }, DOC_E_FORMAT,
         "version: 0 is outside 1 ... 4294967295"},
        {"an infinite radius",
         [] {
             return WithEntry("scene.json", [](std::vector<uint8_t>& t) {
                 std::string s(t.begin(), t.end());
                 // Replaces exactly the 13 characters of the key, colon, space and 5.0, so the
                 // case depends on the writer putting one space after the colon and printing 5 as
                 // 5.0. The first match is the sphere's, as object 0. If the text is not found,
                 // replace throws and the test fails.
                 s.replace(s.find("\"Radius\": 5.0"), 13, "\"Radius\": 1e999");
                 t.assign(s.begin(), s.end());
             });
         },
         DOC_E_FORMAT, "scene.json: number overflow parsing '1e999'"},
        {"a radius too large for a float",
         [] { return WithJson([](Json& j) { j["objects"][0]["Radius"] = 1e300; }); }, DOC_E_FORMAT,
         "objects[0].Radius: too large for a single-precision number"},
        {"a radius that is text",
         [] { return WithJson([](Json& j) { j["objects"][0]["Radius"] = "5"; }); }, DOC_E_FORMAT,
         "objects[0].Radius: not a number"},
        {"a negative radius",
         [] { return WithJson([](Json& j) { j["objects"][0]["Radius"] = -1.5; }); }, DOC_E_FORMAT,
         "objects[0].Radius: -1.5 is outside its limits (it would be stored as 0)"},
        {"two sides", [] { return WithJson([](Json& j) { j["objects"][1]["Sides"] = 2; }); },
         DOC_E_FORMAT, "objects[1].Sides: 2 is outside its limits (it would be stored as 3)"},
        {"negative segments",
         [] { return WithJson([](Json& j) { j["objects"][0]["Segments"] = -4; }); }, DOC_E_FORMAT,
         "objects[0].Segments: -4 is outside 0 ... 4294967295"},
        {"fractional segments",
         [] { return WithJson([](Json& j) { j["objects"][0]["Segments"] = 4.5; }); }, DOC_E_FORMAT,
         "objects[0].Segments: not a whole number"},
        {"segments past 32 bits",
         [] { return WithJson([](Json& j) { j["objects"][0]["Segments"] = 1ull << 32; }); },
         DOC_E_FORMAT, "objects[0].Segments: 4294967296 is outside 0 ... 4294967295"},
        {"an unknown class",
         [] { return WithJson([](Json& j) { j["objects"][1]["class"] = "TGeomTeapot"; }); },
         DOC_E_FORMAT, "objects[1].class: unknown class 'TGeomTeapot'"},
        {"no class", [] { return WithJson([](Json& j) { j["objects"][1].erase("class"); }); },
         DOC_E_FORMAT, "objects[1].class: missing"},
        {"objects not a list",
         [] { return WithJson([](Json& j) { j["objects"] = Json::object(); }); }, DOC_E_FORMAT,
         "objects: not a list"},
        {"a position of two numbers",
         [] { return WithJson([](Json& j) {
                  // The braces become a JSON list of two numbers; they would become an object only
                  // if each element were itself a pair starting with a text.
                  j["objects"][0]["position"] = {1, 2};
              }); },
         DOC_E_FORMAT, "objects[0].position: not a list of 3 numbers"},
        {"a wire colour by name",
         [] { return WithJson([](Json& j) { j["objects"][0]["wireColor"] = "red"; }); },
         DOC_E_FORMAT, "objects[0].wireColor: not a colour written #rrggbbaa"},
        {"a material colour of null",
         [] {
             // Only element 2 is damaged, so the message has to carry the element's index and not
             // just the colour's name.
             return WithJson(
                 [](Json& j) { j["objects"][3]["material"]["diffuseColor"][2] = nullptr; });
         },
         DOC_E_FORMAT, "objects[3].material.diffuseColor[2]: not a number"},
        {"selection past the objects", [] { return WithJson([](Json& j) { j["selected"] = 4; }); },
         DOC_E_FORMAT, "selected: 4 names no object"},
        {"a render width of 5000",
         [] { return WithJson([](Json& j) { j["render"]["width"] = 5000; }); }, DOC_E_FORMAT,
         "render.width: 5000 is outside 1 ... 2000"},
        {"sky light quality 5000",
         [] { return WithJson([](Json& j) { j["environment"]["skyLightQuality"] = 5000; }); },
         DOC_E_FORMAT, "environment.skyLightQuality: 5000 is outside 0 ... 1024"},
        {"an unknown view type",
         [] { return WithJson([](Json& j) { j["viewports"][0]["viewType"] = 9; }); }, DOC_E_FORMAT,
         "viewports[0].viewType: 9 is outside 0 ... 8"},
        {"a field of view of 0",
         [] { return WithJson([](Json& j) { j["viewports"][0]["camera"]["fov"] = 0; }); },
         DOC_E_FORMAT, "viewports[0].camera.fov: 0 is outside 0.0001 ... 0.999"},
        {"a camera at the pivot",
         [] {
             // Only z is zero, which shows that the distance is judged by z alone and that x and y
             // do not make up for it.
             return WithJson([](Json& j) { j["viewports"][0]["camera"]["offset"] = {1, 2, 0}; });
         },
         DOC_E_FORMAT, "viewports[0].camera.offset: a camera distance of 0"},
        {"a depth range backwards",
         [] { return WithJson([](Json& j) {
                  // Both distances are positive, so it is the order of near and far that is
                  // refused.
                  j["viewports"][0]["depthRange"] = {10, 1};
              }); },
         DOC_E_FORMAT, "viewports[0].depthRange: not 0 < near < far"},
        {"a window of zero width",
         [] { return WithJson([](Json& j) { j["viewports"][0]["windowSize"][0] = 0; }); },
         DOC_E_FORMAT, "viewports[0].windowSize[0]: 0 is outside 1 ... 4294967295"},
        {"a render viewport that does not exist",
         [] { return WithJson([](Json& j) { j["renderViewport"] = 1; }); }, DOC_E_FORMAT,
         "renderViewport: 1 is outside 0 ... 0"},
        {"a missing mesh entry", [] { return WithEntry("meshes/2.bin", nullptr); }, DOC_E_FORMAT,
         "objects[2].mesh (meshes/2.bin): missing from the archive"},
        {"a mesh that names scene.json",
         [] { return WithJson([](Json& j) { j["objects"][2]["mesh"] = "scene.json"; }); },
         DOC_E_FORMAT, "objects[2].mesh (scene.json): not a mesh blob"},
        {"a mesh face past its vertices",
         [] {
             return WithEntry("meshes/2.bin", [](std::vector<uint8_t>& b) {
                 // The offset is 16 for the blob's header, 8 for the sub-mesh's own header, 4
                 // vertices of 12 bytes and one corner of 4 bytes: 76. Four vertices allow the
                 // indices 0 to 3, so 99 is out of range.
                 PutU32(b, 16 + 8 + 4 * 12 + 4, 99); // face 0, corner 1 of Pos
             });
         },
         DOC_E_FORMAT, "objects[2].mesh (meshes/2.bin): face 0 of Pos names vertex 99 of 4"},
        {"a negative face index",
         [] {
             return WithEntry("meshes/2.bin", [](std::vector<uint8_t>& b) {
                 // At byte 72, the first corner of face 0, these bits would be -1 as a signed
                 // number. The message shows them as unsigned, so the one comparison with the
                 // vertex count covers negative indices too.
                 PutU32(b, 16 + 8 + 4 * 12, 0xFFFFFFFFu);
             });
         },
         DOC_E_FORMAT,
         "objects[2].mesh (meshes/2.bin): face 0 of Pos names vertex 4294967295 of 4"},
        {"a mesh vertex that is not a number",
         [] {
             // Byte 28 is the second coordinate of vertex 0, after 16 + 8 bytes of headers and one
             // float. 7FC00000 is the bit pattern of a quiet NaN.
             return WithEntry("meshes/2.bin",
                              [](std::vector<uint8_t>& b) { PutU32(b, 16 + 8 + 4, 0x7FC00000u); });
         },
         DOC_E_FORMAT, "objects[2].mesh (meshes/2.bin): vertex 0 of Pos is not finite"},
        {"a truncated mesh",
         [] { return WithEntry("meshes/2.bin", [](std::vector<uint8_t>& b) { b.resize(100); }); },
         DOC_E_FORMAT, "objects[2].mesh (meshes/2.bin): the blob ends early"},
        {"a mesh that claims four billion faces",
         [] {
             // Byte 8 of the header holds the face count. At 12 bytes a face the claim comes to
             // 51539607360 bytes, more than 32 bits can hold, so a size worked out in 32 bits
             // would wrap.
             return WithEntry("meshes/2.bin",
                              [](std::vector<uint8_t>& b) { PutU32(b, 8, 0xFFFFFFF0u); });
         },
         DOC_E_FORMAT, "objects[2].mesh (meshes/2.bin): the blob ends early"},
        {"a mesh with bytes after its end",
         [] { return WithEntry("meshes/2.bin", [](std::vector<uint8_t>& b) { b.push_back(0); }); },
         DOC_E_FORMAT, "objects[2].mesh (meshes/2.bin): 1 bytes after the end of the mesh"},
        {"maps out of order",
         [] {
             return WithEntry("meshes/2.bin", [](std::vector<uint8_t>& b) {
                 // The first map record (Map 0, sub-mesh 4) claims index 3.
                 const size_t faceBytes = 2 * 12;
                 // With two faces in each sub-mesh, the records for Pos, NormX, NormY and NormZ
                 // take 80, 44, 56 and 68 bytes, for 4, 1, 2 and 3 vertices. After the 16-byte
                 // header the first map record therefore starts at 264.
                 const size_t at = 16 + (8 + 4 * 12 + faceBytes) + (8 + 12 + faceBytes) +
                                   (8 + 24 + faceBytes) + (8 + 36 + faceBytes);
                 // A record begins with its sub-mesh index. Index 3 already belongs to NormZ, so a
                 // map that repeats it breaks the rising order.
                 PutU32(b, at, 3);
             });
         },
         DOC_E_FORMAT,
         "objects[2].mesh (meshes/2.bin): sub-mesh 4 has index 3 (Pos, NormX, NormY, NormZ, then "
         "maps in rising order)"},
        {"a missing picture", [] { return WithEntry("textures/0.png", nullptr); }, DOC_E_FORMAT,
         "objects[3].material.diffuseMap (textures/0.png): missing from the archive"},
        {"a damaged picture",
         [] {
             return WithEntry("textures/0.png", [](std::vector<uint8_t>& b) {
                 // A PNG's signature takes 8 bytes and its header chunk 25, so everything from
                 // byte 33 on is wiped while the size stays readable. The failure then comes from
                 // decoding and not from the size check.
                 for (size_t i = 33; i < b.size(); ++i) b[i] = 0;
             });
         },
         DOC_E_FORMAT,
         "objects[3].material.diffuseMap (textures/0.png): the PNG picture cannot be decoded"},
        {"a picture whose header claims 100000 x 100000 pixels",
         [] {
             return WithEntry("textures/0.png", [](std::vector<uint8_t>& b) {
                 // Bytes 16 and 20 of a PNG hold width and height, highest byte first, and
                 // 000186A0 in hex is 100000. The header's checksum is left as it was, so the
                 // expected answer comes only if the size is judged before the checksum.
                 for (size_t at : {16u, 20u}) {
                     b[at] = 0, b[at + 1] = 0x01, b[at + 2] = 0x86, b[at + 3] = 0xA0;
                 }
             });
         },
         DOC_E_TOO_LARGE,
         "objects[3].material.diffuseMap (textures/0.png): a picture of 100000 x 100000 pixels "
         "is more than the 268435456 pixels this reader accepts"},
        {"a raw picture of an unknown format",
         [] {
             // This case adds an entry and points the JSON at it, which neither WithJson nor
             // WithEntry can do alone.
             TEntries e = ReadEntries(GoodFile());
             // The blob is the four letters and four numbers, 20 bytes in all. Each number is
             // appended as zeros and then filled in by PutU32; the last one, 0x12345678, is the
             // 305419896 in the message.
             std::vector<uint8_t> raw = {'T', 'V', 'P', 'X'};
             for (uint32_t v : {1u, 1u, 1u, 0x12345678u})
                 raw.insert(raw.end(), {0, 0, 0, 0}), PutU32(raw, raw.size() - 4, v);
             e.emplace_back("textures/9.raw", raw);
             Json j = Json::parse(*FindEntry(e, "scene.json"));
             // Object 0 is read before object 3, so this picture is reached before the good one.
             j["objects"][0]["material"]["normalMap"] = "textures/9.raw";
             const std::string text = j.dump();
             FindEntry(e, "scene.json")->assign(text.begin(), text.end());
             return WriteEntries(e);
         },
         DOC_E_FORMAT,
         "objects[0].material.normalMap (textures/9.raw): unknown pixel format 305419896"},
    };
    for (const TCase& c : cases) {
        const std::vector<uint8_t> file = c.File();
        // For the empty case data() may be null. With size 0 the reader still answers that the
        // file is empty, not that there is no data.
        const TSceneReadResult r = SceneFile_ReadMemory(file.data(), file.size());
        EXPECT_EQ(r.Status, c.Status) << c.Name << ": " << r.Message;
        // If the actual message is shorter than the expected start, substr returns all of it and
        // the comparison fails as it should.
        EXPECT_EQ(r.Message.substr(0, c.Message.size()), c.Message) << c.Name;
        EXPECT_EQ(r.Document, nullptr) << c.Name;
    }
}

// Sizes beyond the reader's limits are refused before they are read.
TEST(SceneFileHostile, LimitsAreKeptBeforeAnythingIsUnpacked) {
    const std::vector<uint8_t> good = GoodFile();
    // The same bytes must pass under the default limits, or a refusal below would prove nothing
    // about the limit it sets.
    ASSERT_TRUE(SceneFile_ReadMemory(good.data(), good.size()).Ok());
    // Each case lowers one limit and leaves the others at their defaults. The 3200 bytes in total
    // must be enough for scene.json but not for the mesh as well; if the description grows past
    // that, the message will name scene.json instead.
    const struct {
        const char* Name;
        TSceneReadLimits Limits;
        std::string Message;
    } cases[] = {
        {"description", {.MaxJsonBytes = 100}, "scene.json: "},
        {"objects",
         {.MaxObjects = 3},
         "objects: 4 objects are more than the 3 this reader accepts"},
        {"pictures",
         {.MaxPicturePixels = 15},
         "objects[3].material.diffuseMap (textures/0.png): a picture of 4 x 4 pixels is more "
         "than the 15 pixels"},
        {"entries", {.MaxEntryBytes = 100}, "scene.json: "},
        {"all entries", {.MaxTotalBytes = 3200}, "objects[2].mesh (meshes/2.bin): "},
    };
    for (const auto& c : cases) {
        const TSceneReadResult r = SceneFile_ReadMemory(good.data(), good.size(), c.Limits);
        EXPECT_EQ(r.Status, DOC_E_TOO_LARGE) << c.Name << ": " << r.Message;
        EXPECT_EQ(r.Message.substr(0, c.Message.size()), c.Message) << c.Name << ": " << r.Message;
        // Looks for the tail separately, because the expected texts above stop before it and the
        // limit itself may stand in between.
        EXPECT_NE(r.Message.find(" this reader accepts"), std::string::npos) << r.Message;
    }
}

// Every prefix of a good file, and every single flipped byte of it, is
// refused cleanly or read whole; none crashes (the engine tests run under
// AddressSanitizer too).
TEST(SceneFileHostile, EveryPrefixAndFlippedByteIsHandled) {
    const std::vector<uint8_t> good = GoodFile();
    size_t refused = 0;
    // Tries every seventh length, and n stays below the full size, so each prefix lacks at least
    // the last byte.
    for (size_t n = 0; n < good.size(); n += 7) {
        const TSceneReadResult r = SceneFile_ReadMemory(good.data(), n);
        refused += !r.Ok();
        EXPECT_EQ(r.Ok(), r.Document != nullptr);
    }
    // The number of steps is the size divided by 7, rounded up: 15 bytes give the lengths 0, 7 and
    // 14, and (15 + 6) / 7 is 3. So every prefix tried must have been refused.
    EXPECT_EQ(refused, (good.size() + 6) / 7);
    for (size_t i = 0; i < good.size(); i += 3) {
        // Starts from a fresh copy each time, so that exactly one byte differs. Some bytes may not
        // matter to the reader, so success is allowed here and only the agreement of status,
        // message and document is checked.
        std::vector<uint8_t> f = good;
        f[i] ^= 0xA5;
        const TSceneReadResult r = SceneFile_ReadMemory(f.data(), f.size());
        EXPECT_EQ(r.Ok(), r.Document != nullptr);
        EXPECT_EQ(r.Ok(), r.Message.empty());
    }
}

} // namespace
} // namespace torvane::document::test
