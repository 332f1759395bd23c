// Every text of the user interface, byte for byte (UTF-8): captions the
// displayers draw, the windows' labels, menu items, dialog filters and
// messages. Every text keeps its established spelling exactly, spaces and
// typos included (users and tests match them byte for byte). Grouped by the
// window or drawer that shows them.
#ifndef TORVANE_TEXTS_UI_TEXTS_H
#define TORVANE_TEXTS_UI_TEXTS_H

namespace torvane::texts {

// ---- Viewport captions (display/viewport_captions.*) ----
// Menu 0: the view's name by view type 0 ... 8.
inline constexpr const char* kViewTypeCaptions[9] = {
    "پرسپکتیو", "ارتوگرافیک", "بالا", "چپ", "راست", "روبرو", "پشت", "پایین", "دوربین",
};
// Menu 1: the shade style's name by style 0 ... 3, then the draw-option
// suffixes (solid first, then wireframe).
inline constexpr const char* kShadeStyleCaptions[4] = {
    "رنگ مطلق",
    "تخت",
    "صیقلی",
    "کارتونی",
};
inline constexpr char kCaptionSuffixSolid[] = " + پوسته";
inline constexpr char kCaptionSuffixWireframe[] = " + سیمی";
// Menu 2: the driver's name.
inline constexpr char kDriverCaptionGDI[] = "GDI";
// The hardware viewport's driver: drawn with OpenGL on this platform.
inline constexpr char kDriverCaptionOpenGL[] = "OpenGL";

// ---- Hardware viewport (display/gl/, and the main window's driver choice) ----
// The caption of its message boxes.
inline constexpr char kMessageCaption[] = "TorvaneRender3D";
// Shown once when no OpenGL 3.3 context can be made; the software viewport
// is used instead.
inline constexpr char kGLNotInstalled[] =
    "کاربر گرامی\r\nOpenGL\r\nبر روی سیستم شما نصب نمیباشد.\r\nبرای استفاده از سرعت و کیفیت بیشتر "
    "نمایش لطفا پکیج\r\nOpenGL\r\n را نصب نمایید";

// ---- Render messages: message boxes raised on the render thread ----
// The renderer could not be created (its sample grid did not fit in memory).
inline constexpr const char kFailedCreateRenderer[] = "Failed CreateRenderer!";
// The collision space over the render scene's meshes could not be built.
inline constexpr const char kCSpaceCreateFailed[] = "ZK_CSpace_Create_f64 == NULL";
// The render scene (meshes, lights, camera) could not be built.
inline constexpr const char kFailedCreateRenderScene[] = "Failed CreateRenderScene!";
// Memory ran out while the image was being shaded: the image is incomplete.
inline constexpr const char kRenderOutOfMemory[] = "Out of memory while rendering!";

} // namespace torvane::texts

#endif
