// The material editor on real materials: writing back on close with the
// bars' quantisation, textures loaded, cleared and replaced (alpha and
// holders), the depth-to-normal button, the curve preview, the large view,
// the dialogs cancelled, and the live preview rendering the working copy.
#include "ui/material_editor.h"

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include "platform/platform_headless.h"
#include "platform/qt/qt_testutil.h"
#include "render/material.h"
#include "texts/ui_texts.h"
#include "ui/material_preview.h"

namespace torvane::ui::test {
namespace {

class MaterialEditor : public ::testing::Test {
protected:
    void SetUp() override {
        torvane::platform_qt::test::TestApp();
        PlatformHeadless().SetEcho(false);
        PlatformHeadless().ClearMessages();
        editor = std::make_unique<TForm_Material_Editor>();
        editor->Dialogs.PickColor = [this](const QColor&, QWidget*) { return nextColour; };
        editor->Dialogs.PickPicture = [this](QWidget*) { return nextPicture; };
        ASSERT_TRUE(dir.isValid());
    }
    void TearDown() override {
        editor.reset();
        PlatformHeadless().SetEcho(true);
    }
    // A picture file in the test folder.
    QString Picture(const char* name, const QImage& image) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    // Opens the editor on material and closes it again with close().
    void Open(TMaterial* material) {
        current = material;
        editor->SetCurrentMaterialPtr(&current);
        editor->show();
    }
    void Close() { editor->close(); }
    // Waits until the live preview has no render running or waiting, so
    // that the holders of a texture can be counted: while the editor is
    // open the preview's sphere holds the working copy's textures, and a
    // running preview render holds its frozen copy's.
    void SettlePreview() {
        QElapsedTimer clock;
        clock.start();
        while (editor->Preview->IsBusy() && clock.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(1);
        }
        ASSERT_FALSE(editor->Preview->IsBusy());
    }
    _MATERIAL_STRUCT Record(const TMaterial& m) {
        _MATERIAL_STRUCT r;
        return *m.GetMaterialStruct(&r);
    }

    std::unique_ptr<TForm_Material_Editor> editor;
    TMaterial* current = nullptr;
    std::optional<QColor> nextColour;
    QString nextPicture;
    QTemporaryDir dir;
};

// One 8-bit step of a swatch channel, seen through the power 2.2.
double SwatchStep(double linear) {
    const double shown = std::pow(linear, 1 / 2.2);
    return std::pow(std::min(1.0, shown + 1 / 255.0), 2.2) - linear + 1e-7;
}

// Closing without changes writes the record back through the controls: the
// bars' positions are whole steps (so the material's falling power 2.0
// comes back as 1.9884) and the colours pass through the 8-bit swatches;
// values outside a bar land on its end; fields the editor does not show are
// kept; closing with Escape applies too.
TEST_F(MaterialEditor, ClosingWritesTheRecordBackWithTheBarsQuantisation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct TCase {
        const char* what;
        float level, up, down;
        float wantLevel, wantUp, wantDown;
    } cases[] = {
        {"the material's defaults", 0.1f, 2.0f, 2.0f, 0.1f, 2.0f, 1.9884f},
        {"whole steps", 0.75f, 12.0f, 100.5f, 0.75f, 12.0f, 100.5f},
        {"between steps", 1.2345f, 3.3333f, 7.0f, 1.234f, 3.34f, 0.5f + 2.54f * 2.54f},
        {"outside the bars", 5.0f, 30.0f, 0.2f, 2.0f, 22.0f, 0.5f},
        {"not numbers", nan, inf, nan, 2.0f, 22.0f, 0.5f},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TMaterial material;
        _MATERIAL_STRUCT in = Record(material);
        in.Specular_Level = c.level;
        in.Specular_PwrUp = c.up;
        in.Specular_PwrDn = c.down;
        in.DiffuseColor = {0.7f, 0.2f, 0.05f, 0.5f};
        in.SpecularColor = {1.0f, 0.5f, 0.0f, 1.0f};
        in.SpecularEnable = 0;
        in.ReflectionEnable = 1;
        in.Reserved1_Float = 3.0f;
        material.SetMaterialStruct(&in);
        Open(&material);
        if (std::string(c.what) == "whole steps")
            QTest::keyClick(editor.get(), Qt::Key_Escape);
        else
            Close();
        EXPECT_FALSE(editor->isVisible());
        const _MATERIAL_STRUCT out = Record(material);
        EXPECT_FLOAT_EQ(out.Specular_Level, c.wantLevel);
        EXPECT_FLOAT_EQ(out.Specular_PwrUp, c.wantUp);
        EXPECT_FLOAT_EQ(out.Specular_PwrDn, c.wantDown);
        EXPECT_NEAR(out.DiffuseColor.x, 0.7, SwatchStep(0.7));
        EXPECT_NEAR(out.DiffuseColor.y, 0.2, SwatchStep(0.2));
        EXPECT_NEAR(out.DiffuseColor.z, 0.05, SwatchStep(0.05));
        EXPECT_EQ(out.DiffuseColor.w, 1.0f) << "no texture: the colour alone";
        EXPECT_NEAR(out.SpecularColor.y, 0.5, SwatchStep(0.5));
        EXPECT_EQ(out.SpecularColor.z, 0.0f);
        EXPECT_EQ(out.SpecularEnable, 1u);
        EXPECT_EQ(out.ReflectionEnable, 1u);
        EXPECT_EQ(out.Reserved1_Float, 3.0f);
        EXPECT_EQ(editor->CurrentMaterial, nullptr) << "the material is forgotten";
        // A second round trip changes nothing any more.
        Open(&material);
        Close();
        const _MATERIAL_STRUCT again = Record(material);
        EXPECT_EQ(again.Specular_Level, out.Specular_Level);
        EXPECT_EQ(again.Specular_PwrDn, out.Specular_PwrDn);
        EXPECT_EQ(again.DiffuseColor.x, out.DiffuseColor.x);
    }
}

TEST_F(MaterialEditor, EditingThroughTheControls) {
    TMaterial material;
    Open(&material);
    // The same material again changes nothing (the edits stay).
    editor->TrackBar_Spec_Level->setValue(1000);
    editor->SetCurrentMaterialPtr(&current);
    EXPECT_EQ(editor->TrackBar_Spec_Level->value(), 1000);
    editor->TrackBar_Spec_Pwr_Up->setValue(500);
    editor->TrackBar_Spec_Pwr_Dn->setValue(1000);
    nextColour = QColor(255, 0, 0);
    editor->Panel_Diffuse_Color->click();
    nextColour = std::nullopt; // a cancelled dialog keeps the swatch
    editor->Panel_Specular_Color->click();
    Close();
    const _MATERIAL_STRUCT out = Record(material);
    EXPECT_EQ(out.Specular_Level, 0.0f);
    EXPECT_EQ(out.Specular_PwrUp, 12.0f);
    EXPECT_EQ(out.Specular_PwrDn, 400.5f);
    EXPECT_EQ(out.DiffuseColor.x, 1.0f);
    EXPECT_EQ(out.DiffuseColor.y, 0.0f);
    EXPECT_EQ(out.SpecularColor.x, 1.0f) << "the material's white";

    // With no material the editor shows the fresh record and writes nothing.
    editor->SetCurrentMaterialPtr(nullptr);
    const _MATERIAL_STRUCT fresh = editor->MatStruct.Get();
    EXPECT_EQ(fresh.Specular_Level, 0.75f);
    EXPECT_EQ(fresh.Specular_PwrDn, 1.0f);
    EXPECT_EQ(fresh.DiffuseColor.x, 0.5f);
    EXPECT_EQ(editor->TrackBar_Spec_Level->value(), 625);
}

// The curve preview: the level bar at the bottom (level 0) lays the curve
// on the bottom line; a level of 0.5 peaks half way up at the centre.
TEST_F(MaterialEditor, CurvePreviewFollowsTheLevel) {
    TMaterial material;
    Open(&material);
    const auto highestWhite = [this](int column) {
        const QImage& image = editor->p_BitmSpecular;
        for (int y = 0; y < image.height(); ++y)
            if (qRed(image.pixel(column, y)) > 200) return y;
        return image.height();
    };
    ASSERT_EQ(editor->p_BitmSpecular.size(), QSize(200, 100));
    editor->TrackBar_Spec_Level->setValue(1000);
    for (int x = 0; x < 200; x += 7) EXPECT_GE(highestWhite(x), 97) << "column " << x;
    editor->TrackBar_Spec_Level->setValue(750); // level 0.5
    editor->TrackBar_Spec_Pwr_Up->setValue(0);
    EXPECT_NEAR(highestWhite(100), 99 - 0.5 * 99, 2);
    EXPECT_GT(highestWhite(10), highestWhite(100)) << "the peak is at the centre";
    EXPECT_EQ(editor->p_BitmSpecular.pixel(199, 0), QColor(0x30, 0x30, 0x30).rgb());
    Close();
}

// A diffuse texture makes the diffuse colour's alpha 0 (the texture alone);
// clearing it makes it 1 again at the next close. The material holds the
// texture after the close; the editor lets go of it.
TEST_F(MaterialEditor, TexturesSetAndClearTheColoursAlpha) {
    QImage picture(4, 2, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    picture.setPixel(0, 0, qRgb(255, 0, 0));
    nextPicture = Picture("red_blue.png", picture);
    TMaterial material;
    Open(&material);
    editor->Image_Spec_TexMouseDown(editor->Image_Diffuse_Tex, QPoint(10, 10));
    editor->PopupMenu1->hide();
    EXPECT_EQ(editor->PopupImage, editor->Image_Diffuse_Tex);
    editor->Load_TextureClick();
    editor->PopupImage = editor->Image_Spec_Tex;
    editor->Load_TextureClick();
    ASSERT_NE(editor->MatStruct.GetMap(TMaterialMap::Diffuse), nullptr);
    Close();
    SettlePreview();
    _MATERIAL_STRUCT out = Record(material);
    ASSERT_NE(out.DiffuseMap, nullptr);
    ASSERT_NE(out.SpecularMap, nullptr);
    EXPECT_NE(out.DiffuseMap, out.SpecularMap);
    EXPECT_EQ(out.DiffuseColor.w, 0.0f);
    EXPECT_EQ(out.SpecularColor.w, 0.0f);
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(out.DiffuseMap), 1u) << "the material alone";
    uint32_t texel = 0;
    ZK_Bitmap_GetPixelsData(out.DiffuseMap, &texel, 0, 0, 1);
    EXPECT_EQ(texel, 0xFF0000FFu) << "red, row 0 at the top";

    // Reopened (the material, the editor and the preview's sphere hold it),
    // the diffuse texture cleared: the specular one stays.
    Open(&material);
    SettlePreview();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(out.DiffuseMap), 3u);
    editor->PopupImage = editor->Image_Diffuse_Tex;
    editor->Clear_TextureClick();
    Close();
    out = Record(material);
    EXPECT_EQ(out.DiffuseMap, nullptr);
    EXPECT_EQ(out.DiffuseColor.w, 1.0f);
    EXPECT_NE(out.SpecularMap, nullptr);
    EXPECT_EQ(out.SpecularColor.w, 0.0f);
}

// Replacing a texture lets go only of the editor's hold: the material keeps
// its picture until the new record is written back, and once no one holds
// the old picture it is freed (a watcher holds it here to see its count).
TEST_F(MaterialEditor, ReplacingATextureDropsOnlyTheEditorsHold) {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::green);
    nextPicture = Picture("green.png", picture);
    TMaterial material;
    Open(&material);
    editor->PopupImage = editor->Image_Normal_Tex;
    editor->Load_TextureClick();
    Close();
    HZK_BITMAP__* first = Record(material).NormalMap;
    ASSERT_NE(first, nullptr);
    ZK_Bitmap_AddHolder(first); // the watcher
    Open(&material);
    SettlePreview();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 4u) << "material, editor, preview, watcher";
    editor->PopupImage = editor->Image_Normal_Tex;
    editor->Load_TextureClick(); // replaced
    SettlePreview();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 2u) << "the material still holds it";
    EXPECT_EQ(Record(material).NormalMap, first);
    Close();
    SettlePreview();
    EXPECT_EQ(ZK_Bitmap_GetHolderCount(first), 1u) << "only the watcher is left";
    EXPECT_NE(Record(material).NormalMap, first);
    EXPECT_EQ(ZK_Bitmap_Release(first), 0);
}

// Cancelling the picture dialog changes nothing; a file that is no picture
// changes nothing and says so.
TEST_F(MaterialEditor, CancelledOrUnreadablePicturesChangeNothing) {
    QImage picture(2, 2, QImage::Format_RGB32);
    picture.fill(Qt::white);
    nextPicture = Picture("white.png", picture);
    TMaterial material;
    Open(&material);
    editor->PopupImage = editor->Image_Diffuse_Tex;
    editor->Load_TextureClick();
    HZK_BITMAP__* loaded = editor->MatStruct.GetMap(TMaterialMap::Diffuse);
    const QImage shown = editor->Image_Diffuse_Tex->pixmap().toImage();

    nextPicture.clear();
    editor->Load_TextureClick();
    editor->Button1Click();
    QFile text(dir.filePath(QStringLiteral("notes.png")));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();
    nextPicture = text.fileName();
    editor->Load_TextureClick();
    EXPECT_EQ(editor->MatStruct.GetMap(TMaterialMap::Diffuse), loaded);
    EXPECT_EQ(editor->MatStruct.GetMap(TMaterialMap::Normal), nullptr);
    EXPECT_EQ(editor->Image_Diffuse_Tex->pixmap().toImage(), shown);
    const std::vector<std::string> messages = PlatformHeadless().Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              std::string(torvane::texts::ui::kMatPictureNotRead) + text.fileName().toStdString());
    Close();
}

// The depth button: a depth height of 0 gives a flat normal map (127, 127,
// 255 everywhere); a picture brightening to the right leans the normals
// towards -x for a positive height and +x for a negative one.
TEST_F(MaterialEditor, DepthPictureBecomesANormalMap) {
    QImage ramp(16, 8, QImage::Format_RGB32);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ramp.setPixel(x, y, qRgb(x * 16, x * 16, x * 16));
    nextPicture = Picture("ramp.png", ramp);
    TMaterial material;
    Open(&material);
    const auto redAt = [this](uint32_t x, uint32_t y) {
        uint32_t texel = 0;
        ZK_Bitmap_GetPixelsData(editor->MatStruct.GetMap(TMaterialMap::Normal), &texel, y, x, 1);
        return texel;
    };
    struct TCase {
        int height;
        int lean; // sign of the red channel's offset from 127 in the middle
    } cases[] = {{0, 0}, {250, -1}, {-500, 1}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.height);
        editor->TrackBar_Depth_Height->setValue(c.height);
        editor->Button1Click();
        HZK_BITMAP__* normals = editor->MatStruct.GetMap(TMaterialMap::Normal);
        ASSERT_NE(normals, nullptr);
        SettlePreview();
        EXPECT_EQ(ZK_Bitmap_GetHolderCount(normals), 2u) << "the editor and the preview";
        if (c.lean == 0) {
            for (uint32_t y = 0; y < 8; ++y)
                for (uint32_t x = 0; x < 16; ++x) ASSERT_EQ(redAt(x, y), 0xFFFF7F7Fu);
        } else {
            const int red = static_cast<int>(redAt(8, 4) & 0xFF);
            EXPECT_EQ(red < 127 ? -1 : red > 127 ? 1 : 0, c.lean) << red;
        }
    }
    Close();
    EXPECT_NE(Record(material).NormalMap, nullptr);
}

// "نمایش بزرگ": a window with the texture at its natural size, destroyed
// when closed.
TEST_F(MaterialEditor, LargeViewShowsTheTextureAtItsOwnSize) {
    QImage picture(37, 21, QImage::Format_RGB32);
    picture.fill(Qt::yellow);
    nextPicture = Picture("yellow.png", picture);
    TMaterial material;
    Open(&material);
    editor->PopupImage = editor->Image_Spec_Tex;
    editor->Load_TextureClick();
    editor->Display_TextureClick();
    QDialog* view = editor->findChild<QDialog*>(QStringLiteral("TextureLargeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->windowTitle(), QString::fromUtf8(torvane::texts::ui::kMatMenuShowLarge));
    const QList<QLabel*> labels = view->findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->pixmap().size(), QSize(37, 21));
    view->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(editor->findChild<QDialog*>(QStringLiteral("TextureLargeView")), nullptr);
    // Without a texture it shows the placeholder.
    editor->PopupImage = editor->Image_Normal_Tex;
    editor->Display_TextureClick();
    view = editor->findChild<QDialog*>(QStringLiteral("TextureLargeView"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->findChildren<QLabel*>()[0]->pixmap().size(), QSize(100, 100));
    view->close();
    Close();
}

// The live preview renders the working copy: a red diffuse swatch gives a
// red sphere in the middle of the picture, a blue one a blue sphere; the
// window never waits for it.
TEST_F(MaterialEditor, LivePreviewRendersTheWorkingCopy) {
    TMaterial material;
    Open(&material);
    const auto middle = [this] {
        const QImage image = editor->Preview->Image();
        int r = 0, g = 0, b = 0;
        for (int y = 54; y < 74; ++y)
            for (int x = 54; x < 74; ++x) {
                const QRgb p = image.pixel(x, y);
                r += qRed(p);
                g += qGreen(p);
                b += qBlue(p);
            }
        return std::array<int, 3>{r / 400, g / 400, b / 400};
    };
    QSignalSpy finished(editor->Preview, &TMaterialPreview::finished);
    nextColour = QColor(220, 30, 20);
    editor->Panel_Diffuse_Color->click();
    EXPECT_TRUE(editor->Preview->IsBusy());
    ASSERT_TRUE(finished.wait(30000));
    ASSERT_EQ(editor->Preview->Image().size(), QSize(128, 128));
    const std::array<int, 3> red = middle();
    EXPECT_GT(red[0], 2 * red[1]) << red[0] << " " << red[1] << " " << red[2];
    EXPECT_GT(red[0], 2 * red[2]);
    EXPECT_FALSE(editor->Image_Preview->pixmap().isNull());

    finished.clear();
    nextColour = QColor(20, 40, 230);
    editor->Panel_Diffuse_Color->click();
    ASSERT_TRUE(finished.wait(30000));
    const std::array<int, 3> blue = middle();
    EXPECT_GT(blue[2], 2 * blue[0]) << blue[0] << " " << blue[1] << " " << blue[2];
    // The corners show the floor or the background, not the sphere.
    const QRgb corner = editor->Preview->Image().pixel(2, 125);
    EXPECT_LT(qBlue(corner), blue[2]);
    Close();
    EXPECT_FALSE(editor->Preview->IsBusy());
}

} // namespace
} // namespace torvane::ui::test
