// Speed of the render mesh builders and of the 3D binary pixel tree: plane
// creation, joining meshes, splitting a tree and locating points in it.
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "render/binpix.h"
#include "render/zk_mesh.h"

namespace {

// Times building and releasing plane meshes, joining several into one, fully subdividing an
// eight-way tree, and looking up random points in such a tree. Inputs that a benchmark only reads
// are made before its loop, while results made inside are also released there, so their release is
// timed. SplitFull prepares the tree for both tree benchmarks.
void BM_MeshCreatePlane(benchmark::State& state) {
    const auto seg = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        HZK_MESH__* m = nullptr;
        benchmark::DoNotOptimize(ZK_Mesh_CreatePlane(&m, 0, 0, 1, 1, seg, seg, 1, 1));
        ZK_Mesh_Release(m);
    }
    state.SetItemsProcessed(state.iterations() * 2 * seg * seg);
}
BENCHMARK(BM_MeshCreatePlane)->Arg(64)->Arg(512);

void BM_MeshJoin(benchmark::State& state) {
    const auto count = static_cast<uint32_t>(state.range(0));
    std::vector<HZK_MESH__*> src(count);
    for (HZK_MESH__*& m : src) ZK_Mesh_CreatePlane(&m, 0, 0, 1, 1, 64, 64, 1, 1);
    for (auto _ : state) {
        HZK_MESH__* j = nullptr;
        benchmark::DoNotOptimize(ZK_Mesh_CreateAttachedMeshs(&j, src.data(), count, 1));
        ZK_Mesh_Release(j);
    }
    // Counts source triangles: 16 planes of 2 * 64 * 64 make 131,072 per pass.
    state.SetItemsProcessed(state.iterations() * count * 2 * 64 * 64);
    for (HZK_MESH__* m : src) ZK_Mesh_Release(m);
}
BENCHMARK(BM_MeshJoin)->Arg(16);

void SplitFull(HBINPIX3D node, uint32_t levels) {
    if (levels == 0) return;
    // The children must be generated before the loop can fetch and split them; at level 0 the node
    // stays a leaf.
    BinPix3D_GenerateSub(node, 0, 0, 0, 0, 0, 0, 0, 0);
    for (uint32_t c = 0; c < 8; ++c) SplitFull(BinPix3D_GetSubPixel(node, c), levels - 1);
}

void BM_BinPix3DSplitFull(benchmark::State& state) {
    const auto levels = static_cast<uint32_t>(state.range(0));
    for (auto _ : state) {
        HBINPIX3D root = BinPix3D_Create(nullptr);
        SplitFull(root, levels);
        BinPix3D_Release(root);
    }
    // Counts all nodes, 1 + 8 + ... + 8^levels = (8^(levels + 1) - 1) / 7. Five levels give 262143
    // / 7 = 37449, and the division is exact.
    state.SetItemsProcessed(state.iterations() * ((int64_t{1} << (3 * levels)) * 8 - 1) / 7);
}
BENCHMARK(BM_BinPix3DSplitFull)->Arg(5);

void BM_BinPix3DLocate(benchmark::State& state) {
    HBINPIX3D root = BinPix3D_Create(nullptr);
    SplitFull(root, static_cast<uint32_t>(state.range(0)));
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> unit(0, 1);
    // Holds 4096 points as flat x, y, z triples.
    std::vector<double> pts(3 * 4096);
    for (double& p : pts) p = unit(rng);
    size_t i = 0;
    for (auto _ : state) {
        const double* p = &pts[i];
        benchmark::DoNotOptimize(BinPix3D_GetPixelByPoint_f64(root, p[0], p[1], p[2]));
        // The size is a multiple of 3, so i stays at the start of a triple: after 12285 it returns
        // to 0, and p[2] never runs past the end.
        i = (i + 3) % pts.size();
    }
    state.SetItemsProcessed(state.iterations());
    BinPix3D_Release(root);
}
BENCHMARK(BM_BinPix3DLocate)->Arg(3)->Arg(6);

} // namespace

BENCHMARK_MAIN();
