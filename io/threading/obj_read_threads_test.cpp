// The direct OBJ read cut into pieces and run on several threads gives the
// mesh of the build from the parsed file, wherever the cuts fall.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/obj_mesh_testutil.h"
#include "io/obj_reader.h"

namespace torvane::io::test {
namespace {

// Piece sizes whose cuts land inside statements of every kind: the reader
// moves each cut to the next line end. Pieces of one unit make every line a
// piece of its own.
constexpr int64_t kPieceSizes[] = {1, 2, 3, 5, 17, 64, 257, 4096};

void ExpectSameInPieces(const std::string& name, const std::string& text,
                        int64_t smallestPiece = 1) {
    const std::optional<MeshData> reference = ReadByParsedFile(text);
    uint32_t threads = 4;
    for (int64_t piece : kPieceSizes) {
        if (piece < smallestPiece) continue;
        EXPECT_TRUE(ReadInPieces(text, piece, threads) == reference)
            << name << ": pieces of " << piece << ", " << threads << " threads";
        threads = threads == 4 ? 1 : 4;
    }
}

TEST(ObjReadThreads, RealFilesReadInPiecesGiveTheSameMesh) {
    ExpectSameInPieces("teapot.obj", Slurp("teapot.obj"));
    // Every cut of the larger file lands somewhere else in a line.
    ExpectSameInPieces("bunny.obj", Slurp("bunny.obj"), 17);
    ExpectSameInPieces("torus", TorusWithoutNormals(8, 4));
}

// Random texts with negative, forward and out-of-range indices, comments,
// CR LF, lone CR and zero-byte line ends: a piece's indices depend on the
// pieces before it, and some triangles are left out or get flat normals.
TEST(ObjReadThreads, GeneratedFilesReadInPiecesGiveTheSameMesh) {
    int meshes = 0;
    for (uint32_t seed = 1; seed <= 24; ++seed) {
        const std::string text = RandomObj(seed, 300);
        meshes += ReadByParsedFile(text).has_value();
        ExpectSameInPieces("seed " + std::to_string(seed), text);
    }
    EXPECT_GT(meshes, 18); // most of them make a mesh, so the comparison has content
}

TEST(ObjReadThreads, Utf16TextReadInPiecesGivesTheSameMesh) {
    const std::string text = RandomObj(77, 400) + Slurp("teapot.obj");
    const std::u16string wide(text.begin(), text.end());
    const std::optional<MeshData> reference = ReadByParsedFile(wide);
    ASSERT_TRUE(reference.has_value());
    EXPECT_TRUE(ReadByParsedFile(text) == reference);
    for (int64_t piece : {1, 13, 1000})
        EXPECT_TRUE(ReadInPieces(wide, piece, 3) == reference) << piece;
}

// Above the size that is read in one piece, the public entry point cuts the
// text itself; its mesh does not depend on the thread count.
TEST(ObjReadThreads, LargeTextsGiveTheSameMeshOnAnyThreadCount) {
    std::string text;
    for (uint32_t seed = 100; text.size() < (size_t{3} << 19); ++seed)
        text += RandomObj(seed, 500) + "\n";
    text += TorusWithoutNormals(32, 16);
    const std::optional<MeshData> reference = ReadByParsedFile(text);
    ASSERT_TRUE(reference.has_value());
    for (uint32_t threads : {3u, 8u}) {
        HZK_MESH__* mesh = nullptr;
        const int32_t status =
            Create_ZKMesh_From_OBJ3D_Ex_A(text.data(), int64_t(text.size()), threads, &mesh);
        EXPECT_TRUE(Take(status, mesh) == reference) << threads;
    }
}

} // namespace
} // namespace torvane::io::test
