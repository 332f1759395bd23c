// A warm frame allocates the same whatever the number of polygons: the
// per-polygon work runs in buffers kept from frame to frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "display/display_testutil.h"
#include "display/displayer3d_gdi.h"
#include "platform/parallel_for.h"
#include "scene/scene3d.h"
#include "viewport/viewport3d.h"

namespace {
std::atomic<uint64_t> g_news{0};
} // namespace

// Counts every allocation of the test binary through operator new (all the
// forms that pair with the plain deletes below).
void* operator new(size_t size) {
    g_news.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void* operator new[](size_t size) {
    return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
    g_news.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size == 0 ? 1 : size);
}
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept {
    return ::operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace torvane::display::test {
namespace {

// A grid of n x n two-triangle cells on the ground, facing up.
TTestPolyObject* Sheet(uint32_t n) {
    std::vector<_ZK_VEC3D_F32> verts;
    std::vector<std::vector<uint32_t>> polys;
    for (uint32_t y = 0; y <= n; ++y)
        for (uint32_t x = 0; x <= n; ++x)
            verts.push_back({-40 + 80.0f * x / n, -40 + 80.0f * y / n, 0});
    for (uint32_t y = 0; y < n; ++y)
        for (uint32_t x = 0; x < n; ++x) {
            const uint32_t a = y * (n + 1) + x, b = a + 1, c = a + n + 1, d = c + 1;
            polys.push_back({a, b, d});
            polys.push_back({a, d, c});
        }
    return new TTestPolyObject(std::move(verts), std::move(polys), 0);
}

uint64_t AllocationsOfAWarmFrame(uint32_t cells) {
    TScene3D scene;
    scene.PushBackObject3D(Sheet(cells));
    scene._SetSelectedIndex(0);
    TViewport3D* vp = scene.VP3D_GetViewport(0);
    std::unique_ptr<TDisplayer3D_GDI> displayer(Displayer3D_Create_GDI(nullptr, 1024, 512));
    TWorkerPoolScope pool(4);
    for (int i = 0; i < 3; ++i) displayer->DrawViewport3D(&scene, vp, nullptr, nullptr);
    const uint64_t before = g_news.load();
    displayer->DrawViewport3D(&scene, vp, nullptr, nullptr);
    return g_news.load() - before;
}

TEST(DisplayerAllocations, DoNotGrowWithThePolygonCount) {
    const uint64_t small = AllocationsOfAWarmFrame(10);  // 200 triangles
    const uint64_t large = AllocationsOfAWarmFrame(150); // 45 000 triangles
    EXPECT_EQ(small, large) << small << " allocations";
    EXPECT_LT(large, 200u) << "what remains is the captions' text";
}

} // namespace
} // namespace torvane::display::test
