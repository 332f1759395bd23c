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
// A render that leaves out lights whose sample points exceed the light
// library's memory budget; "index: name" of each such light follows, one a
// line (the first text for one light, the second for several).
inline constexpr char kLightOverBudget[] =
    "نور زیر بیش از حافظه‌ی مجاز نمونه دارد و ارائه بدون "
    "آن ادامه می‌یابد:";
inline constexpr char kLightsOverBudget[] =
    "نورهای زیر بیش از حافظه‌ی مجاز نمونه دارند و ارائه "
    "بدون آن‌ها ادامه می‌یابد:";

// ---- Material editor (ui/material_editor.*) ----
inline constexpr char kMatEditorCaption[] = "ویرایشگر جنس";
inline constexpr char kMatRolloutDiffuse[] = "رنگ اصلی";
inline constexpr char kMatRolloutSpecular[] = "درخشندگی";
inline constexpr char kMatRolloutBump[] = "برجستگی";
inline constexpr char kMatColorLabel[] = "رنگ:";
inline constexpr char kMatTextureLabel[] = "نقش:";
inline constexpr char kMatPowerUpLabel[] = "تنظیم قله:";
inline constexpr char kMatLevelLabel[] = " درخشش:";
inline constexpr char kMatPowerDownLabel[] = "تنظیم دامنه:";
inline constexpr char kMatExampleLabel[] = "مثال:";
inline constexpr char kMatDepthButton[] = "خواندن از نقش عمق (سیاه سفید)...";
inline constexpr char kMatDepthHeightLabel[] = "ارتفاع عمق:";
inline constexpr char kMatPixelRadiusLabel[] = "شعاع پیکسل:";
inline constexpr char kMatMenuLoad[] = "بارگذاری نقش...";
inline constexpr char kMatMenuClear[] = "حذف نقش";
inline constexpr char kMatMenuShowLarge[] = "نمایش بزرگ";

// ---- Object properties window (ui/object_properties_window.*) ----
inline constexpr char kPropCaption[] = "مشخصات هندسی";
inline constexpr char kPropPlane[] = "مشخصات صفحه";
inline constexpr char kPropBox[] = "مشخصات مکعب";
inline constexpr char kPropPyramid[] = "مشخصات هرم";
inline constexpr char kPropCircle[] = "مشخصات دایره";
inline constexpr char kPropSphere[] = "مشخصات کره";
inline constexpr char kPropCone[] = "مشخصات مخوط";
inline constexpr char kPropCylinder[] = "مشخصات استوانه";
inline constexpr char kPropTorus[] = "مشخصات حلقه";
inline constexpr char kPropLightPlane[] = "مشخصات نور_مستطیلی";
inline constexpr char kRowWidth[] = "عرض: ";
inline constexpr char kRowLength[] = "طول: ";
inline constexpr char kRowHeight[] = "ارتفاع: ";
inline constexpr char kRowWidth1[] = "عرض1: ";
inline constexpr char kRowLength1[] = "طول1: ";
inline constexpr char kRowWidth2[] = "عرض2: ";
inline constexpr char kRowLength2[] = "طول:2 ";
inline constexpr char kRowRadius[] = "شعاع: ";
inline constexpr char kRowSides[] = "اضلاع: ";
inline constexpr char kRowSegments[] = "قطعات: ";
inline constexpr char kRowRadius1[] = "شعاع1: ";
inline constexpr char kRowRadius2[] = "شعاع2: ";
inline constexpr char kRowMultiplier[] = "ضریب روشنایی: ";
inline constexpr char kRowXSamples[] = "کیفیت افقی: ";
inline constexpr char kRowYSamples[] = "کیفیت عمودی: ";
inline constexpr char kRowPatterns[] = "الگوهای تصادفی: ";
inline constexpr char kCheckCylinder[] = "استوانه: ";
inline constexpr char kCheckEnabled[] = "روشن: ";
inline constexpr char kRowColor[] = "رنگ: ";

// ---- Transform window (ui/transform_window.*) ----
inline constexpr char kTransformCaption[] = "تبدیلات هندسی";
inline constexpr char kGroupPosAbs[] = "مکان";
inline constexpr char kGroupPosOff[] = "جابجایی";
inline constexpr char kGroupRotAbs[] = "چرخش";
inline constexpr char kGroupRotOff[] = "چرخاندن";
inline constexpr char kGroupSclAbs[] = "مقیاس";
inline constexpr char kGroupSclOff[] = "ضرب";
inline constexpr char kAxisX[] = "X: ";
inline constexpr char kAxisY[] = "Y: ";
inline constexpr char kAxisZ[] = "Z: ";

// Texts of the tool windows that have no older spelling to keep.
// The picture dialog's filter (Qt's "description (patterns)" form).
inline constexpr char kMatPictureFilter[] =
    "تصویرها (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.bmp *.BMP *.gif *.GIF)";
// A picture file that could not be read as a texture; the file name follows.
inline constexpr char kMatPictureNotRead[] = "نقش خوانده نشد:\n";

} // namespace ui

} // namespace torvane::texts

#endif
