// OBJ reading speed and memory on two generated files of about 100 MB: a
// wavy grid written the way common exporters write it (six decimals), once
// with v/vt/vn triangles (about a million) and once with positions only
// (about 2.6 million triangles, which then get flat normals).
//
// Reports bytes and triangles per second for the direct read into a render
// mesh on one thread and on all threads, for the parse stage alone, for the
// build from a parsed file, and for tinyobjloader on the same text when it is
// installed (the reference; it is used here only). The reads into a mesh also
// report memory: peak_MB is the rise of the peak resident memory during the
// read, mesh_MB what the finished mesh keeps resident, temp_MB the
// difference (memory the read needed besides the mesh), mesh_alloc_MB and
// B/triangle what the mesh allocates (zero-filled arrays the reader never
// writes are not resident).
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>

#include <benchmark/benchmark.h>

#include "io/obj_parse.h"
#include "io/obj_reader.h"

#ifdef TORVANE_BENCH_TINYOBJLOADER
#include <tiny_obj_loader.h>
#endif

namespace {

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

struct TGeneratedFile {
    std::string Text;
    int64_t Triangles;
};

// A grid of n x n vertices, two triangles per cell; with or without texture
// coordinates and normals.
TGeneratedFile Grid(int n, bool withTexAndNormals) {
    std::string s = "# generated grid\no grid\nmtllib grid.mtl\nusemtl surface\n";
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            s += "v ";
            AppendFixed(s, x * 0.01 - 3.5);
            s += ' ';
            AppendFixed(s, y * 0.01 - 3.5);
            s += ' ';
            AppendFixed(s, 0.1 * std::sin(x * 0.05) * std::cos(y * 0.07));
            s += '\n';
        }
    if (withTexAndNormals) {
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                s += "vt ";
                AppendFixed(s, double(x) / (n - 1));
                s += ' ';
                AppendFixed(s, double(y) / (n - 1));
                s += '\n';
            }
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x) {
                s += "vn ";
                AppendFixed(s, -0.1 * std::cos(x * 0.05));
                s += ' ';
                AppendFixed(s, 0.1 * std::sin(y * 0.07));
                s += " 0.990000\n";
            }
    }
    s += "s 1\n";
    auto corner = [&](int x, int y) {
        const int i = y * n + x + 1;
        AppendInt(s, i);
        if (!withTexAndNormals) return;
        s += '/';
        AppendInt(s, i);
        s += '/';
        AppendInt(s, i);
    };
    for (int y = 0; y + 1 < n; ++y)
        for (int x = 0; x + 1 < n; ++x) {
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
    return {s, int64_t(n - 1) * (n - 1) * 2};
}

// 708 x 708 vertices: 999 698 v/vt/vn triangles, 104 MB.
const TGeneratedFile& FullGrid() {
    static const TGeneratedFile file = Grid(708, true);
    return file;
}

// 1150 x 1150 vertices: 2 640 602 triangles of positions only, 100 MB.
const TGeneratedFile& PositionsGrid() {
    static const TGeneratedFile file = Grid(1150, false);
    return file;
}

const TGeneratedFile& FileOf(int64_t which) {
    return which == 0 ? FullGrid() : PositionsGrid();
}

void Report(benchmark::State& state, const TGeneratedFile& file) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.Text.size()));
    state.counters["triangles/s"] = benchmark::Counter(
        double(file.Triangles) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["MB"] = double(file.Text.size()) / 1e6;
}

// A value of /proc/self/status in bytes ("VmRSS", "VmHWM"), or -1.
double StatusBytes(const char* key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const size_t n = std::strlen(key);
    while (std::getline(in, line))
        if (line.compare(0, n, key) == 0 && line.size() > n && line[n] == ':')
            return std::stod(line.substr(n + 1)) * 1024.0;
    return -1;
}

// Sets the peak resident memory back to the current one.
bool ResetPeak() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

// The bytes a mesh from the OBJ reader allocates: five face arrays (Pos,
// NormX, NormY, NormZ, Map 0), the two face ID arrays, and the vertices.
double MeshAllocBytes(HZK_MESH__* mesh) {
    double bytes =
        double(ZK_Mesh_GetNumFaces(mesh)) * (5 * sizeof(_ZK_LFACE) + 2 * sizeof(int32_t));
    for (uint32_t k : {0u, 1u, 2u, 3u, 4u})
        bytes +=
            double(ZK_Mesh_VF_GetNumVerts(ZK_Mesh_GetSubMesh(mesh, k))) * sizeof(_ZK_VEC3D_F32);
    return bytes;
}

// Reads the file with read(text, &mesh) and reports speed and memory.
template <class ReadFn>
void MeasureRead(benchmark::State& state, const TGeneratedFile& file, ReadFn read) {
    double peak = 0, resident = 0, alloc = 0, faces = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const bool peakKnown = ResetPeak();
        const double before = StatusBytes("VmRSS");
        state.ResumeTiming();
        HZK_MESH__* mesh = nullptr;
        if (read(file.Text, &mesh) != 0) {
            state.SkipWithError("read failed");
            break;
        }
        state.PauseTiming();
        peak = peakKnown ? StatusBytes("VmHWM") - before : -1;
        resident = StatusBytes("VmRSS") - before;
        alloc = MeshAllocBytes(mesh);
        faces = ZK_Mesh_GetNumFaces(mesh);
        ZK_Mesh_Release(mesh);
        state.ResumeTiming();
    }
    Report(state, file);
    state.counters["peak_MB"] = peak / 1e6;
    state.counters["mesh_MB"] = resident / 1e6;
    state.counters["temp_MB"] = (peak - resident) / 1e6;
    state.counters["mesh_alloc_MB"] = alloc / 1e6;
    state.counters["B/triangle"] = faces > 0 ? alloc / faces : 0;
}

// Arguments: the file (0 v/vt/vn, 1 positions only), the threads (0: all).
void BM_ObjReadMesh(benchmark::State& state) {
    const uint32_t threads = uint32_t(state.range(1));
    MeasureRead(state, FileOf(state.range(0)), [&](const std::string& text, HZK_MESH__** mesh) {
        return Create_ZKMesh_From_OBJ3D_Ex_A(text.data(), int64_t(text.size()), threads, mesh);
    });
}
BENCHMARK(BM_ObjReadMesh)
    ->ArgNames({"file", "threads"})
    ->Args({0, 1})
    ->Args({0, 0})
    ->Args({1, 1})
    ->Args({1, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The reference path: parse into element records, build the mesh from them.
void BM_ObjReadViaParsedFile(benchmark::State& state) {
    MeasureRead(state, FileOf(state.range(0)), [](const std::string& text, HZK_MESH__** mesh) {
        _OBJ3D_BFIM_FILE* file =
            OBJ3D_BFIM_CreateFileFromStrA(text.data(), int64_t(text.size()), nullptr);
        const int32_t rc = Create_ZKMesh_From_BinOBJ3D(file, mesh);
        OBJ3D_BFIM_ReleaseFile(file);
        return rc;
    });
}
BENCHMARK(BM_ObjReadViaParsedFile)
    ->ArgName("file")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_ObjParse(benchmark::State& state) {
    const TGeneratedFile& f = FileOf(state.range(0));
    for (auto _ : state) {
        _OBJ3D_BFIM_FILE* file =
            OBJ3D_BFIM_CreateFileFromStrA(f.Text.data(), int64_t(f.Text.size()), nullptr);
        if (file == nullptr) state.SkipWithError("parse failed");
        benchmark::DoNotOptimize(file);
        OBJ3D_BFIM_ReleaseFile(file);
    }
    Report(state, f);
}
BENCHMARK(BM_ObjParse)->ArgName("file")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef TORVANE_BENCH_TINYOBJLOADER
// A read-only stream over the text, so the reference reads it without a copy.
class TMemoryBuffer : public std::streambuf {
public:
    explicit TMemoryBuffer(const std::string& s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

// tinyobjloader's whole read (triangulated, as our reader does) on one
// thread, the only way it reads.
void BM_TinyObjLoader(benchmark::State& state) {
    const TGeneratedFile& f = FileOf(state.range(0));
    for (auto _ : state) {
        TMemoryBuffer buffer(f.Text);
        std::istream in(&buffer);
        tinyobj::attrib_t attrib;
        std::vector<tinyobj::shape_t> shapes;
        std::vector<tinyobj::material_t> materials;
        std::string warn, err;
        if (!tinyobj::LoadObj(&attrib, &shapes, &materials, &warn, &err, &in, nullptr, true))
            state.SkipWithError("tinyobjloader failed");
        benchmark::DoNotOptimize(attrib.vertices.data());
    }
    Report(state, f);
}
BENCHMARK(BM_TinyObjLoader)
    ->ArgName("file")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#endif

} // namespace

BENCHMARK_MAIN();
