// OBJ reading speed on a generated file of about a million triangles: a
// wavy grid written the way common exporters write it (six decimals, v/vt/vn
// triangles). Reports bytes and triangles per second for the parse stage
// alone and for the whole read into a render mesh.
#include <charconv>
#include <cmath>
#include <string>

#include <benchmark/benchmark.h>

#include "io/obj_parse.h"
#include "io/obj_reader.h"

namespace {

constexpr int kGrid = 708; // 707 x 707 cells, two triangles each: 999 698 triangles

void AppendFixed(std::string& s, double v) {
    char buf[32];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v, std::chars_format::fixed, 6);
    s.append(buf, r.ptr);
}

void AppendInt(std::string& s, int v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof(buf), v);
    s.append(buf, r.ptr);
}

const std::string& GridObj() {
    static const std::string text = [] {
        std::string s = "# generated grid\no grid\nmtllib grid.mtl\nusemtl surface\n";
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                s += "v ";
                AppendFixed(s, x * 0.01 - 3.5);
                s += ' ';
                AppendFixed(s, y * 0.01 - 3.5);
                s += ' ';
                AppendFixed(s, 0.1 * std::sin(x * 0.05) * std::cos(y * 0.07));
                s += '\n';
            }
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                s += "vt ";
                AppendFixed(s, double(x) / (kGrid - 1));
                s += ' ';
                AppendFixed(s, double(y) / (kGrid - 1));
                s += '\n';
            }
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                s += "vn ";
                AppendFixed(s, -0.1 * std::cos(x * 0.05));
                s += ' ';
                AppendFixed(s, 0.1 * std::sin(y * 0.07));
                s += " 0.990000\n";
            }
        s += "s 1\n";
        auto corner = [&](int x, int y) {
            const int i = y * kGrid + x + 1;
            AppendInt(s, i);
            s += '/';
            AppendInt(s, i);
            s += '/';
            AppendInt(s, i);
        };
        for (int y = 0; y + 1 < kGrid; ++y)
            for (int x = 0; x + 1 < kGrid; ++x) {
                s += "f ";
                corner(x, y);
                s += ' ';
                corner(x + 1, y);
                s += ' ';
                corner(x + 1, y + 1);
                s += "\nf ";
                corner(x, y);
                s += ' ';
                corner(x + 1, y + 1);
                s += ' ';
                corner(x, y + 1);
                s += '\n';
            }
        return s;
    }();
    return text;
}

constexpr int64_t kTriangles = int64_t(kGrid - 1) * (kGrid - 1) * 2;

void Report(benchmark::State& state) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(GridObj().size()));
    state.counters["triangles/s"] = benchmark::Counter(
        double(kTriangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(GridObj().size()) / 1e6;
}

void BM_ObjParse(benchmark::State& state) {
    const std::string& text = GridObj();
    for (auto _ : state) {
        _OBJ3D_BFIM_FILE* file =
            OBJ3D_BFIM_CreateFileFromStrA(text.data(), int64_t(text.size()), nullptr);
        if (file == nullptr) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file);
        OBJ3D_BFIM_ReleaseFile(file);
    }
    Report(state);
}
BENCHMARK(BM_ObjParse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ObjReadMesh(benchmark::State& state) {
    const std::string& text = GridObj();
    for (auto _ : state) {
        HZK_MESH__* mesh = nullptr;
        if (Create_ZKMesh_From_OBJ3D_A(text.c_str(), &mesh) != 0)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(mesh);
        ZK_Mesh_Release(mesh);
    }
    Report(state);
}
BENCHMARK(BM_ObjReadMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

// The build stage alone: one parsed file turned into a mesh again and again.
void BM_ObjBuildMesh(benchmark::State& state) {
    const std::string& text = GridObj();
    _OBJ3D_BFIM_FILE* file =
        OBJ3D_BFIM_CreateFileFromStrA(text.data(), int64_t(text.size()), nullptr);
    for (auto _ : state) {
        HZK_MESH__* mesh = nullptr;
        if (Create_ZKMesh_From_BinOBJ3D(file, &mesh) != 0) state.SkipWithError("build failed");
        benchmark::DoNotOptimize(mesh);
        ZK_Mesh_Release(mesh);
    }
    OBJ3D_BFIM_ReleaseFile(file);
    Report(state);
}
BENCHMARK(BM_ObjBuildMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
