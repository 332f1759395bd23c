// Owning pointers for the bitmap and render-mesh handles the document code
// makes or reads, released when they go out of scope.
//
// Threads: any thread.
#ifndef TORVANE_DOCUMENT_HANDLE_PTR_INTERNAL_H
#define TORVANE_DOCUMENT_HANDLE_PTR_INTERNAL_H

#include <memory>

#include "foundation/zk_bitmap.h"
#include "render/zk_mesh.h"

namespace torvane::document {

struct TBitmapRelease {
    void operator()(HZK_BITMAP__* b) const { ZK_Bitmap_Release(b); }
};
using TBitmapPtr = std::unique_ptr<HZK_BITMAP__, TBitmapRelease>;

struct TMeshRelease {
    void operator()(HZK_MESH__* m) const { ZK_Mesh_Release(m); }
};
using TMeshPtr = std::unique_ptr<HZK_MESH__, TMeshRelease>;

} // namespace torvane::document

#endif
