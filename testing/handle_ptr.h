// Test helper: owning pointers for the handles tests make (bitmaps, render
// meshes), released when they go out of scope.
#ifndef TORVANE_TESTING_HANDLE_PTR_H
#define TORVANE_TESTING_HANDLE_PTR_H

#include <memory>

#include "foundation/zk_bitmap.h"
#include "render/zk_mesh.h"

namespace handle_ptr {

struct TBitmapRelease {
    void operator()(HZK_BITMAP__* b) const { ZK_Bitmap_Release(b); }
};
using TBitmapPtr = std::unique_ptr<HZK_BITMAP__, TBitmapRelease>;

struct TMeshRelease {
    void operator()(HZK_MESH__* m) const { ZK_Mesh_Release(m); }
};
using TMeshPtr = std::unique_ptr<HZK_MESH__, TMeshRelease>;

} // namespace handle_ptr

#endif
