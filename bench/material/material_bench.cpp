// Per-hit cost of the material's render path: the specular curve lookup,
// the diffuse texel, the normal map and the final combination, on a 512 x 512
// texture with hits spread over it.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "render/material.h"

namespace {

// Builds a one-triangle mesh, a patterned bitmap, a material using it and 4096 prepared hits, then
// times single material calls on them. Scene creates this fixture once and the benchmarks share
// it. The hits point at the mesh and at the frame member, so the object must stay in place while
// they are used; a copy would also release the handles twice.
struct TScene {
    HZK_MESH__* mesh = nullptr;
    HZK_BITMAP__* texture = nullptr;
    _ZK_MAT4X4_F64 frame{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
    TMaterial material;
    std::vector<_MATERIAL_RENDER_INPUT_F64> hits;

    TScene() {
        ZK_Mesh_Create(&mesh, 1, 3, 1, 1, 1);
        const _ZK_VEC3D_F32 uv[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
        const _ZK_LFACE face{0, 1, 2};
        ZK_Mesh_SetMapEnable(mesh, 0, 3);
        ZK_Mesh_VF_SetVerts(ZK_Mesh_GetSubMeshMap(mesh, 0), uv, 0, 3);
        ZK_Mesh_VF_SetFaces(ZK_Mesh_GetSubMeshMap(mesh, 0), &face, 0, 1);
        const _ZK_BITMAP_STRUCT desc{512, 512, ZK_PIXFMT_RGBA_U8};
        ZK_Bitmap_Create(&texture, &desc);
        std::vector<uint8_t> row(512 * 4);
        for (uint32_t y = 0; y < 512; ++y) {
            // The cast keeps the low eight bits, so the pattern wraps: x = 40 and y = 10 give 310,
            // stored as 54.
            for (uint32_t x = 0; x < 512 * 4; ++x) row[x] = uint8_t(x * 7 + y * 3);
            ZK_Bitmap_SetPixelsData(texture, row.data(), y, 0, 0);
        }
        _MATERIAL_STRUCT m = TMaterial::DefaultMaterialStruct();
        // One bitmap serves as both diffuse and normal map, so both lookups read the same pixels.
        m.DiffuseMap = texture;
        m.DiffuseColor.w = 0.2f;
        m.NormalMap = texture;
        material.SetMaterialStruct(&m);
        for (int i = 0; i < 4096; ++i) {
            _MATERIAL_RENDER_INPUT_F64 in{};
            in.Mesh = mesh;
            in.Normal = {0, 0, 1};
            // 37 and 91 are odd, so modulo 4096 each coordinate takes every step of 1/4096 in [0,
            // 1) once, in scattered order. For i = 111 the pair is 11/4096 and 1909/4096.
            in.UVW = {(i * 37 % 4096) / 4096.0, (i * 91 % 4096) / 4096.0, 0};
            in.FaceFrame = &frame;
            in.SkyLight = {0.5, 0.6, 0.7, 1};
            in.AreaLight = {0.1, 0.1, 0.1, 1};
            in.SpecularLight = {0.2, 0.2, 0.2, 1};
            hits.push_back(in);
        }
    }
    ~TScene() {
        // The destructor body runs before the members are destroyed, so the material is still
        // alive when these handles are released.
        ZK_Mesh_Release(mesh);
        ZK_Bitmap_Release(texture);
    }
};

TScene& Scene() {
    static TScene scene;
    return scene;
}

void BM_CalcSpecular(benchmark::State& state) {
    const TMaterial& m = Scene().material;
    double c = 0, sum = 0;
    for (auto _ : state) {
        sum += m.CalcSpecular_f64(c, nullptr);
        // Sweeps the argument from 0 upward and restarts once it reaches 1; the last value of a
        // sweep is about 1.000008, after 1368 steps.
        c = c < 1 ? c + 0.000731 : 0;
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_CalcSpecular);

// One material operation over the spread hits, one hit per iteration.
template <class TOut, class TOperation>
void RunOverHits(benchmark::State& state, TOperation operation) {
    TScene& s = Scene();
    size_t i = 0;
    TOut out;
    for (auto _ : state) {
        // The mask must stay one less than the number of hits, which has to be a power of two.
        operation(s.material, &out, &s.hits[i++ & 4095]);
        benchmark::DoNotOptimize(out);
    }
}

void BM_GetDiffuseTextured(benchmark::State& state) {
    // The output type is named explicitly because it cannot be deduced from the generic lambda.
    RunOverHits<_ZK_VEC4D_F64>(
        state, [](const TMaterial& m, auto* out, auto* in) { m.GetDiffuse_f64(out, in); });
}
BENCHMARK(BM_GetDiffuseTextured);

void BM_GetNormalMapped(benchmark::State& state) {
    RunOverHits<_ZK_VEC3D_F64>(
        state, [](const TMaterial& m, auto* out, auto* in) { m.GetNormal_f64(out, in); });
}
BENCHMARK(BM_GetNormalMapped);

void BM_RenderTextured(benchmark::State& state) {
    RunOverHits<_MATERIAL_RENDER_OUTPUT_F64>(
        state, [](const TMaterial& m, auto* out, auto* in) { m.Render_f64(out, in); });
}
BENCHMARK(BM_RenderTextured);

} // namespace

BENCHMARK_MAIN();
