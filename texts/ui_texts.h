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

// ---- Main window (ui/) ----
namespace ui {

// Caption, command column and buttons.
inline constexpr char kMainCaption[] = "Torvane_3D 1400";
inline constexpr char kSelectedObjectLabel[] = "شی انتخاب شده:";
inline constexpr char kMaterialButton[] = "جنس شی انتخاب شده...";
inline constexpr char kTransformButton[] = "تبدیلات هندسی";
inline constexpr char kPropertiesButton[] = " مشخصات شئ";
inline constexpr char kSkyLightSwatch[] = "نور آسمان";
inline constexpr char kSkyLightQualityInitial[] = "8";
inline constexpr char kPixelSamplesLabel[] = " سمپل پیکسل";
inline constexpr char kSuperSamplingInitial[] = "1x1";
inline constexpr char kRenderButton[] = "ارائه نتیجه";
inline constexpr char kShowLastResultButton[] = "نمایش آخرین نتیجه";
inline constexpr char kCancelRenderButton[] = "لغو عملیات";

// The labels of the two track bars: "3x3", "16 سمپل", or "خاموش" at 0.
inline constexpr char kSuperSamplingTimes[] = "x";
inline constexpr char kSkyLightSamplesSuffix[] = " سمپل";
inline constexpr char kSkyLightOff[] = "خاموش";

// Main menu.
inline constexpr char kMenuFile[] = "پرونده";
inline constexpr char kMenuImportObj[] = ":OBJ خواندن از فایل ";
inline constexpr char kMenuSaveRender[] = "ذخیره تصویر نهایی";
inline constexpr char kMenuHelp[] = "راهنما";
inline constexpr char kMenuAbout[] = "درباره ما";

// The view type popup.
inline constexpr char kViewPerspective[] = "پرسپکتیو";
inline constexpr char kViewTop[] = "بالا";
inline constexpr char kViewOrthographic[] = "ارتوگرافیک";
inline constexpr char kViewSafeFrame[] = "نمایش قاب نهایی";

// The shading popup.
inline constexpr char kShadeSmooth[] = "صیقلی";
inline constexpr char kShadeSolid[] = "تخت";
inline constexpr char kShadeFlatColor[] = "رنگ مطلق";
inline constexpr char kShadeCartoon[] = "کارتونی";
inline constexpr char kDrawSolid[] = "پوسته";
inline constexpr char kDrawWire[] = "سیمی";
inline constexpr char kDrawSolidWire[] = "پوسته + سیمی";

// The driver popup.
inline constexpr char kDriverGdi[] = "GDI";

// Object list entries: index, separator, name.
inline constexpr char kObjectListSeparator[] = ": ";

// Messages.
inline constexpr char kInProcess[] = "In Proccess";
inline constexpr char kRenderBufferEmpty[] = "تصویر هنوز بروزرسانی نشده است. ابعاد:\n";
inline constexpr char kRenderBufferSizeTimes[] = " x ";

// Save dialog: the raw float bitmap filter as "description|pattern".
inline constexpr char kSaveFilterRfb[] = "Raw Float Bitmap (*.RFB)|*.RFB";

// Texts of this program that have no older spelling to keep.
// The driver popup's second item: the hardware displayer is drawn with OpenGL.
inline constexpr char kDriverOpenGL[] = "OpenGL";
// The About box.
inline constexpr char kAboutTitle[] = "درباره ما";
inline constexpr char kAboutText[] =
    "Torvane_3D 1400\n"
    "نرم‌افزار مدل‌سازی سه‌بعدی و ارائه تصویر با "
    "ردیابی "
    "پرتو\n"
    "نسخه 0.1";
// Status bar note when an OBJ file adds nothing; the file name follows.
inline constexpr char kObjNotRead[] = "فایل OBJ خوانده نشد: ";
// Save dialog: the picture formats beside the raw float bitmap.
inline constexpr char kSaveFilterPng[] = "PNG (*.png)";
inline constexpr char kSaveFilterExr[] = "OpenEXR (*.exr)";
// A save that failed; the file name follows.
inline constexpr char kSaveFailed[] = "ذخیره تصویر انجام نشد:\n";

} // namespace ui

} // namespace torvane::texts

#endif
