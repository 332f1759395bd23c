/* Includes every C-linkage header of the project as C. It is only compiled:
 * a reference, a default argument or a C++ type in one of them breaks the
 * build here. */
#include "foundation/hx3d.h"
#include "foundation/hx3d_geom.h"
#include "foundation/zk_bitmap.h"
#include "foundation/zk_bitmap_internal.h"
#include "foundation/zk_check.h"
#include "foundation/zk_color.h"
#include "foundation/zk_color_internal.h"
#include "foundation/zk_core.h"
#include "foundation/zk_handle.h"
#include "foundation/zk_irand.h"
#include "foundation/zk_irand_internal.h"
#include "foundation/zk_types.h"
#include "io/depth_normal.h"
#include "io/mem_stream.h"
#include "io/obj_parse.h"
#include "io/obj_reader.h"
#include "io/sbr_search.h"
#include "io/zk_picture.h"
#include "io/zk_picture_internal.h"
#include "render/binpix.h"
#include "render/material_records.h"
#include "render/render_settings.h"
#include "render/shading_helpers.h"
#include "render/zk_cspace.h"
#include "render/zk_cspace_internal.h"
#include "render/zk_light.h"
#include "render/zk_mesh.h"
#include "render/zk_msampler.h"
#include "render/zk_msampler_filters.h"
#include "render/zk_msampler_fnmap.h"
#include "scene/zk_tri_write.h"
#include "viewport/c3dtm.h"

int c_headers_check_anchor(void) {
    return 0;
}
