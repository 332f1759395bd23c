// Scene files: everything a user made comes back equal; files from newer
// programs still open; saving keeps the previous version; broken and hostile
// files are refused with a message that says what and where.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <nlohmann/json.hpp>

#include "document/document_testutil.h"
#include "document/exchange.h"
#include "document/scene_file.h"
#include "document/scene_file_internal.h"
#include "testing/temp_folder.h"

namespace torvane::document::test {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

// A failed save is recorded with EXPECT, so the calling test goes on with whatever bytes came
// back, possibly none.
std::vector<uint8_t> Save(const TSceneDocument& doc) {
    std::vector<uint8_t> bytes;
    const TDocumentResult r = SceneFile_WriteMemory(doc, &bytes);
    EXPECT_TRUE(r.Ok()) << r.Message;
    return bytes;
}

TEST(SceneFile, EveryValueComesBackEqual) {
    TSceneDocument original;
    // Every check below leans on this scene. The loop over Document_ObjectClassNames() makes the
    // test fail, naming the class, when the factory learns a class that the scene does not
    // contain.
    BuildEveryClassScene(original);
    // The scene holds every class the factory knows.
    std::vector<std::u16string> classes;
    for (unsigned int i = 0; i < original.Scene().GetNumObject3Ds(); ++i)
        classes.push_back(original.Scene().GetObject3Ds(i)->_GetClassName());
    for (const std::u16string& c : Document_ObjectClassNames())
        EXPECT_NE(std::find(classes.begin(), classes.end(), c), classes.end()) << Utf16ToUtf8(c);

    const std::vector<uint8_t> file = Save(original);
    const TSceneReadResult read = SceneFile_ReadMemory(file.data(), file.size());
    ASSERT_TRUE(read.Ok()) << read.Message;
    ExpectSameValues(original, *read.Document);
    // The shared picture is one bitmap (and one entry), the float normal map
    // a second one.
    EXPECT_EQ(read.Document->GetNumBitmaps(), 2u);

    // Saving what was read gives the same archive contents.
    const TEntries a = ReadEntries(file), b = ReadEntries(Save(*read.Document));
    // Compares the entries taken out of the two archives rather than the archive bytes. Texture
    // numbering and object order must therefore come out the same on the second save too.
    EXPECT_EQ(a, b);
}

TEST(SceneFile, DescriptionIsReadableAndNamesEveryParameter) {
    TSceneDocument doc;
    BuildEveryClassScene(doc);
    TEntries entries = ReadEntries(Save(doc));
    ASSERT_FALSE(entries.empty());
    // The writer adds scene.json before the meshes and pictures, so it can be read first without
    // searching.
    EXPECT_EQ(entries[0].first, "scene.json");
    // The text is dumped with an indent of 1: a brace, a newline and one space come first, which
    // puts the quote of the first key at offset 3.
    const std::string text(entries[0].second.begin(), entries[0].second.end());
    // The format and version come first.
    EXPECT_EQ(text.find("\"format\": \"torvane-scene\""), 3u) << text.substr(0, 80);
    EXPECT_LT(text.find("\"version\": 1"), text.find("\"environment\""));
    const Json j = Json::parse(text);
    // The object numbers used here are positions in the scene made by BuildEveryClassScene.
    // Reordering that scene means changing these indexes and the mesh entry name as well.
    const Json& sphere = j["objects"][4];
    EXPECT_EQ(sphere["class"], "TGeomSphere");
    EXPECT_EQ(sphere["Radius"], 24.0);
    EXPECT_EQ(sphere["Segments"], 33);
    // Floats are written in their shortest form.
    EXPECT_NE(text.find("\"Length\": 0.1,"), std::string::npos);
    // Widening the float 0.1f directly would print 0.10000000149011612. Getting 0.1 shows that the
    // writer went through the shortest decimal form.
    EXPECT_EQ(j["objects"][1]["Length"].dump(), "0.1");
    EXPECT_EQ(j["objects"][9]["Color"], Json::parse("[1.0, 0.25, 0.125]"));
    EXPECT_EQ(j["objects"][10]["Enabled"], false);
    // Mesh entries are numbered by object index, textures by order of first use. That is why
    // object 8 has meshes/8.bin, while objects 1 and 2 both point at textures/0.png.
    EXPECT_EQ(j["objects"][8]["mesh"], "meshes/8.bin");
    EXPECT_EQ(j["objects"][1]["material"]["diffuseMap"], "textures/0.png");
    EXPECT_EQ(j["objects"][2]["material"]["specularMap"], "textures/0.png");
    EXPECT_EQ(j["objects"][2]["material"]["normalMap"], "textures/1.raw");
    EXPECT_NE(FindEntry(entries, "textures/0.png"), nullptr);
}

// Parameters are written into the same JSON object as fixed keys such as "class" and "position". A
// parameter with one of those names would overwrite the fixed value in the file.
TEST(SceneFile, ParameterNamesNeverClashWithTheObjectKeys) {
    for (const std::u16string& c : Document_ObjectClassNames()) {
        const auto obj = Document_CreateObject(c);
        ASSERT_NE(obj, nullptr);
        EXPECT_EQ(obj->_GetClassName(), c);
        for (unsigned int i = 0; i < obj->Property_GetNumProperties(); ++i)
            for (std::string_view key : kObjectKeys)
                EXPECT_NE(Utf16ToUtf8(obj->Property_GetName(i)), key) << Utf16ToUtf8(c);
    }
    // The common base class is not something the factory builds, so asking for it by name gives
    // null.
    EXPECT_EQ(Document_CreateObject(u"TObject3D"), nullptr);
}

// A file written by a newer program: keys this reader does not know are
// skipped, missing ones keep their defaults.
TEST(SceneFile, UnknownKeysAreIgnoredAndMissingOnesKeepDefaults) {
    TSceneDocument doc;
    BuildEveryClassScene(doc);
    TEntries entries = ReadEntries(Save(doc));
    Json j = Json::parse(entries[0].second);
    // Higher than the version 1 the writer stamps; the number alone must not make the reader
    // refuse the file.
    j["version"] = 7;
    // Strange keys go in at each level in turn: root, environment, object, material and viewport.
    j["layers"] = Json::array({1, 2, 3});
    j["environment"]["fog"] = {{"density", 0.5}};
    j["objects"][4]["Bevel"] = 2.5;
    j["objects"][4]["material"]["sheen"] = 1;
    j["viewports"][0]["grid"] = true;
    j["viewports"].push_back(j["viewports"][0]); // a second viewport: checked, then dropped
    // Object 3 loses one parameter and its material but keeps Radius. Below, Sides must fall back
    // to 3 while Radius still reads 9.5.
    j["objects"][3].erase("Sides");
    j["objects"][3].erase("material");
    // This Json type sorts its keys, so the text no longer has the writer's order: "Radius" now
    // comes before "class". The reader has to cope with keys in another order.
    const std::string text = j.dump();
    // Only the description is swapped. The mesh and picture entries stay as saved, so the names in
    // the JSON still resolve.
    entries[0].second.assign(text.begin(), text.end());
    const std::vector<uint8_t> file = WriteEntries(entries);
    const TSceneReadResult read = SceneFile_ReadMemory(file.data(), file.size());
    ASSERT_TRUE(read.Ok()) << read.Message;
    const TScene3D& scene = read.Document->Scene();
    EXPECT_EQ(static_cast<const TGeomSphere*>(scene.GetObject3Ds(4))->GetRadius(), 24.0f);
    EXPECT_EQ(static_cast<const TGeomCircle*>(scene.GetObject3Ds(3))->GetSides(), 3u);
    EXPECT_EQ(static_cast<const TGeomCircle*>(scene.GetObject3Ds(3))->GetRadius(), 9.5f);
    _MATERIAL_STRUCT m;
    scene.GetMaterials(3)->GetMaterialStruct(&m);
    const _MATERIAL_STRUCT def = TMaterial::DefaultMaterialStruct();
    // A comparison of the whole struct, so the picture handles have to match the defaults as well
    // as the colors and levels.
    EXPECT_EQ(std::memcmp(&m, &def, sizeof m), 0);
    EXPECT_EQ(scene.VP3D_GetNumViewports(), 1u);
}

TEST(SceneFile, AnEmptyDocumentRoundTrips) {
    TSceneDocument empty;
    const std::vector<uint8_t> file = Save(empty);
    const TSceneReadResult read = SceneFile_ReadMemory(file.data(), file.size());
    ASSERT_TRUE(read.Ok()) << read.Message;
    ExpectSameValues(empty, *read.Document);
}

TEST(SceneFile, ValuesThatCannotBeWrittenStopTheSave) {
    TSceneDocument doc;
    auto* plane = new TGeomPlane(1, 1);
    // Only y is bad. The message names the vector and not the component, because the writer passes
    // one location for all three numbers.
    const _ZK_VEC3D_F32 nan = {0, std::nanf(""), 0};
    plane->SetPos(&nan);
    doc.Scene().PushBackObject3D(plane);
    std::vector<uint8_t> bytes;
    const TDocumentResult r = SceneFile_WriteMemory(doc, &bytes);
    EXPECT_EQ(r.Status, DOC_E_FORMAT);
    EXPECT_EQ(r.Message, "cannot save: objects[0].position is not a finite number");
}

class SceneFileOnDisk : public temp_folder::TTempFolderTest {
protected:
    SceneFileOnDisk() : TTempFolderTest("torvane_document_test_") {}
    // A file that cannot be opened reads as an empty vector, not as an error, so a comparison of
    // two missing files would pass.
    std::vector<uint8_t> Bytes(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(SceneFileOnDisk, SaveKeepsThePreviousVersionAndCopiesTouchNothingElse) {
    const fs::path file = folder_ / "room.tvs";
    TSceneDocument first;
    first.Scene().PushBackObject3D(new TGeomSphere(3, 8));
    ASSERT_TRUE(SceneFile_Save(first, file).Ok());
    // The first save had no earlier file to keep, so no backup may appear.
    EXPECT_FALSE(fs::exists(SceneFile_BackupPath(file)));
    const std::vector<uint8_t> v1 = Bytes(file);

    TSceneDocument second;
    BuildEveryClassScene(second);
    ASSERT_TRUE(SceneFile_Save(second, file).Ok());
    EXPECT_EQ(SceneFile_BackupPath(file), folder_ / "room.tvs.bak");
    // The backup must be the first version byte for byte, not a fresh encoding of it.
    EXPECT_EQ(Bytes(folder_ / "room.tvs.bak"), v1);
    const TSceneReadResult read = SceneFile_Read(file);
    ASSERT_TRUE(read.Ok()) << read.Message;
    ExpectSameValues(second, *read.Document);

    // An autosave goes to its own path only.
    const std::vector<uint8_t> v2 = Bytes(file);
    const fs::path autosave = folder_ / "autosave.tvs";
    ASSERT_TRUE(SceneFile_SaveCopy(first, autosave).Ok());
    // The second copy overwrites an existing file, the case in which SceneFile_Save would have
    // made a backup.
    ASSERT_TRUE(SceneFile_SaveCopy(second, autosave).Ok());
    EXPECT_FALSE(fs::exists(SceneFile_BackupPath(autosave)));
    EXPECT_EQ(Bytes(file), v2);
    EXPECT_EQ(Bytes(folder_ / "room.tvs.bak"), v1);
    // No temporary file is left behind.
    size_t files = 0;
    for (const auto& e : fs::directory_iterator(folder_)) files += e.is_regular_file();
    // The three are room.tvs, room.tvs.bak and autosave.tvs.
    EXPECT_EQ(files, 3u);
}

TEST_F(SceneFileOnDisk, FailedSavesAndOpensSayWhy) {
    TSceneDocument doc;
    const TDocumentResult noFolder = SceneFile_Save(doc, folder_ / "missing" / "a.tvs");
    EXPECT_EQ(noFolder.Status, DOC_E_WRITE);
    EXPECT_NE(noFolder.Message.find("No such file or directory"), std::string::npos)
        << noFolder.Message;
    // Saving does not create missing parent folders.
    EXPECT_FALSE(fs::exists(folder_ / "missing"));
    // A folder already occupies the target name: the save must fail and leave the folder in place.
    fs::create_directories(folder_ / "folder.tvs");
    EXPECT_EQ(SceneFile_Save(doc, folder_ / "folder.tvs").Status, DOC_E_WRITE);
    EXPECT_TRUE(fs::is_directory(folder_ / "folder.tvs"));

    const TSceneReadResult missing = SceneFile_Read(folder_ / "nothing.tvs");
    EXPECT_EQ(missing.Status, DOC_E_READ);
    EXPECT_EQ(missing.Message, "cannot open '" + (folder_ / "nothing.tvs").string() +
                                   "': No such file or directory");
    // A failed read carries no document, so callers have to check the result before using it.
    EXPECT_EQ(missing.Document, nullptr);
    EXPECT_EQ(SceneFile_Read(folder_ / "folder.tvs").Status, DOC_E_READ);
    std::ofstream(folder_ / "text.tvs") << "hello";
    const TSceneReadResult text = SceneFile_Read(folder_ / "text.tvs");
    EXPECT_EQ(text.Status, DOC_E_FORMAT);
    EXPECT_EQ(text.Message, "'" + (folder_ / "text.tvs").string() + "': not a zip archive");
}

// A file that gives fewer bytes than its size says (sysfs files say 4096)
// is refused as changed, whatever error an earlier call left behind.
TEST(SceneFile, AFileShorterThanItsSizeIsRefusedAsChanged) {
    const fs::path shortFile = "/sys/devices/system/cpu/online";
    // With an error_code the queries return a failure value instead of throwing, so a system
    // without this path skips the test.
    std::error_code ec;
    if (!fs::is_regular_file(shortFile, ec) || fs::file_size(shortFile, ec) != 4096)
        GTEST_SKIP() << shortFile << " is not a sysfs file of 4096 bytes here";
    // Planted so that a message built from a stale errno would say "No such file or directory". It
    // is set again before the glTF import because the first read may have changed it.
    errno = ENOENT;
    const TSceneReadResult scene = SceneFile_Read(shortFile);
    EXPECT_EQ(scene.Status, DOC_E_READ);
    EXPECT_EQ(scene.Message, "cannot open '" + shortFile.string() + "': the file changed size");
    errno = ENOENT;
    const TGltfImportResult gltf = Import_Gltf(shortFile);
    EXPECT_EQ(gltf.Status, DOC_E_READ);
    EXPECT_EQ(gltf.Message, "cannot open '" + shortFile.string() + "': the file changed size");
}

TEST_F(SceneFileOnDisk, AutosaveFolderFollowsXdg) {
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied now, because setenv may invalidate the pointer that getenv returned.
    const std::string saved = old != nullptr ? old : "";
    const fs::path base = folder_;
    setenv("XDG_DATA_HOME", base.c_str(), 1);
    EXPECT_EQ(SceneFile_AutosaveFolder(), base / "torvane3d" / "autosave");
    EXPECT_TRUE(fs::is_directory(base / "torvane3d" / "autosave"));
    // Tests the pointer and not the copied text, so a variable that was set but empty is restored
    // as empty rather than removed. The checks above are EXPECTs, so this runs even when they
    // fail.
    if (old != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

} // namespace
} // namespace torvane::document::test
