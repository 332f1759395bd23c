/*
 * Fills a render settings record with defaults or limits its values in place, returning the same
 * pointer.
 */
#include "render/render_settings.h"

#include <cstring>

_RENDER_SETTINGS_PARAM* RenderSettings_SetDefault(_RENDER_SETTINGS_PARAM* s) {
    if (s == nullptr) return nullptr;
    // Zeroed GILevel and ReflectionLevel fail the shading's depth tests even at depth 0, so no
    // bounce or reflection rays are traced.
    std::memset(s, 0, sizeof(*s));
    s->FilterType = RENDER_DEFAULT_FILTER_TYPE;
    s->FilterRadius = 0.5f;
    s->FilterMapSize = 100;
    s->Width = 1024;
    s->Height = 512;
    s->SuperSampling = 1;
    s->EnvironmentColor = {0.0f, 0.0f, 0.0f, 1.0f};
    s->Reserved2 = {1.0f, 1.0f, 1.0f, 1.0f};
    s->Reserved3 = 1;
    return s;
}

_RENDER_SETTINGS_PARAM* RenderSettings_Clamp(_RENDER_SETTINGS_PARAM* s) {
    if (s == nullptr) return nullptr;
    if (s->Width == 0) s->Width = 1024;
    if (s->Width > 2000) s->Width = 2000;
    if (s->Height == 0) s->Height = 512;
    if (s->Height > 2000) s->Height = 2000;
    if (s->SuperSampling == 0) s->SuperSampling = 1;
    if (s->SuperSampling > 4) s->SuperSampling = 4;
    // The limit equals the sample grid's 4-cell border; NaN and negative radii pass unchanged.
    if (s->FilterRadius > 4.0f) s->FilterRadius = 4.0f;
    if (s->FilterMapSize == 0) s->FilterMapSize = 100;
    return s;
}
