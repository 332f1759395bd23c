// Scene files in the real main window: save then open gives the same
// scene, the title, the unsaved-changes question (when it is asked and when
// not), a broken file changes nothing, the recent files, glTF import as one
// undo step and the exports.
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUndoStack>
#include <QUrl>

#include "document/scene_file.h"
#include "scene/geom_pyramid.h"
#include "scene/geom_sphere.h"
#include "scene/light_plane.h"
#include "texts/ui_texts.h"
#include "ui/actions.h"
#include "ui/undo_testutil.h"

namespace torvane::ui::test {
namespace {

namespace tx = torvane::texts::ui;

class SceneFilesTest : public SceneEditingTest {
protected:
    TSceneFiles& Files() { return form_->Files(); }
    QUndoStack& Stack() { return form_->Editor().Stack(); }

    // A scene with a box, a sphere and a light, a material, and every
    // setting away from its default.
    void BuildScene() {
        DrawBox({300, 330}, {420, 380}, 90);
        DrawLightPlane({200, 200}, {260, 240});
        EditObject(0, [](TObject3D& o) {
            const _ZK_VEC3D_F32 r = {10, 20, 30};
            o.SetRot(&r);
        });
        tools_->OnMaterialEditor = [](TMaterial* m) {
            _MATERIAL_STRUCT s;
            m->GetMaterialStruct(&s);
            s.DiffuseColor = {0.25f, 0.5f, 0.125f, 1};
            s.Specular_Level = 1.5f;
            m->SetMaterialStruct(&s);
        };
        form_->ComboBox1Change(0);
        form_->Button3Click();
        form_->SetEnvironmentSwatchColor(0x00336699u);
        form_->SkyLightQualityBar()->setValue(64);
        form_->SuperSamplingBar()->setValue(3);
        form_->Actions().Get(TActionId::ViewOrthographic)->trigger();
        form_->Actions().Get(TActionId::DrawSolidWire)->trigger();
        GetActiveViewport().Camera_Orbit(30, -12);
    }
    TViewport3D& GetActiveViewport() { return *form_->GetActiveViewport3D(); }
};

// What was saved opens again with every value equal, the camera included;
// the title follows the file and its changes.
TEST_F(SceneFilesTest, SaveThenOpenGivesTheSameScene) {
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("Torvane_3D 1400"));
    BuildScene();
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("*Torvane_3D 1400"));
    const std::string built = SceneFingerprint(*form_, true);
    const QString path = Home("first.tvs");
    ASSERT_TRUE(Files().SaveTo(path));
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("first.tvs - Torvane_3D 1400"));
    EXPECT_FALSE(Files().IsModified());

    ASSERT_TRUE(Files().NewScene());
    EXPECT_EQ(Scene().GetNumObject3Ds(), 0u);
    EXPECT_EQ(form_->SkyLightQualityBar()->value(), 8) << "a new scene starts as the program does";
    EXPECT_EQ(form_->EnvironmentSwatchColor(), 16445656u);
    EXPECT_EQ(Stack().count(), 0);
    EXPECT_EQ(tools_->Scene, form_->Scene()) << "the tool windows follow the new scene";

    ASSERT_TRUE(Files().OpenFile(path));
    EXPECT_EQ(SceneFingerprint(*form_, true), built);
    EXPECT_EQ(form_->ObjectList()->count(), 2);
    EXPECT_EQ(tools_->Scene, form_->Scene());
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("first.tvs - Torvane_3D 1400"));
    EXPECT_FALSE(Stack().canUndo()) << "opening starts a new history";
    // The creation tool works in the opened scene.
    DrawBox({100, 100}, {160, 150}, 50);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 3u);
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("*first.tvs - Torvane_3D 1400"));
    // Undoing back to the saved step is unmodified again.
    form_->Editor().Undo();
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("first.tvs - Torvane_3D 1400"));
    EXPECT_EQ(Files().Recent().Files(), QStringList{QFileInfo(path).absoluteFilePath()});
    EXPECT_TRUE(saveQuestions_.empty());
}

// The question comes exactly when a scene with unsaved changes would go:
// new, open and close; never after a save, an undo back to the save, or
// for a scene that was only looked at. Cancel keeps everything.
TEST_F(SceneFilesTest, TheUnsavedChangesQuestionComesWhenItShould) {
    struct TCase {
        const char* Name;
        std::function<void()> Before; // what the user did
        bool Asked;
    };
    const TCase cases[] = {
        {"nothing done", [] {}, false},
        {"orbited and chose an object",
         [&] {
             Scene().PushBackObject3D(new TGeomSphere(5, 8)); // as the start-up scene
             form_->SceneChanged();
             form_->ComboBox1Change(0);
             GetActiveViewport().Camera_Orbit(20, 5);
             form_->FrameSelection();
         },
         false},
        {"a box drawn",
         [&] {
             DrawBox({300, 330}, {420, 380}, 90);
         },
         true},
        {"a box half drawn",
         [&] {
             ChooseCell(1);
             Drag({300, 330}, {420, 380});
         },
         true},
        {"a box drawn and undone",
         [&] {
             DrawBox({300, 330}, {420, 380}, 90);
             form_->Editor().Undo();
         },
         false},
        {"a setting changed", [&] { form_->SuperSamplingBar()->setValue(2); }, true},
        {"saved after changes",
         [&] {
             form_->SuperSamplingBar()->setValue(2);
             ASSERT_TRUE(Files().SaveTo(Home("saved.tvs")));
         },
         false},
        {"changed, saved, undone",
         [&] {
             form_->SuperSamplingBar()->setValue(2);
             ASSERT_TRUE(Files().SaveTo(Home("saved.tvs")));
             form_->Editor().Undo();
         },
         true},
    };
    for (const TCase& c : cases) {
        for (const TSaveAnswer answer : {TSaveAnswer::Cancel, TSaveAnswer::Discard}) {
            ASSERT_TRUE(Files().NewScene()) << "a fresh start for " << c.Name;
            saveQuestions_.clear();
            c.Before();
            const std::string before = SceneFingerprint(*form_);
            saveAnswer_ = answer;
            const bool replaced = Files().NewScene();
            EXPECT_EQ(saveQuestions_.size(), c.Asked ? 1u : 0u) << c.Name;
            const bool kept = c.Asked && answer == TSaveAnswer::Cancel;
            EXPECT_EQ(replaced, !kept) << c.Name;
            if (kept) {
                EXPECT_EQ(SceneFingerprint(*form_), before) << c.Name;
            }
            saveAnswer_ = TSaveAnswer::Discard;
        }
    }

    // Closing: Cancel keeps the window open; Save on a new scene asks for a
    // name and writes it before closing.
    DrawBox({300, 330}, {420, 380}, 90);
    saveQuestions_.clear();
    saveAnswer_ = TSaveAnswer::Cancel;
    EXPECT_FALSE(form_->close());
    EXPECT_TRUE(form_->isVisible());
    ASSERT_EQ(saveQuestions_.size(), 1u);
    EXPECT_EQ(saveQuestions_[0], QString::fromUtf8(tx::kUntitled));
    saveAnswer_ = TSaveAnswer::Save;
    QString asked;
    Files().SetChoosePath([&](TPathPurpose purpose, const QString&) {
        EXPECT_EQ(purpose, TPathPurpose::SaveScene);
        asked = Home("closing");
        return asked;
    });
    EXPECT_TRUE(form_->close());
    EXPECT_TRUE(QFile::exists(asked + ".tvs")) << "the extension is added";
    EXPECT_FALSE(Files().IsModified());
    // Open asks too; a cancelled file dialog changes nothing.
    form_->show();
    DrawBox({300, 330}, {420, 380}, 90);
    saveQuestions_.clear();
    saveAnswer_ = TSaveAnswer::Discard;
    Files().SetChoosePath([](TPathPurpose, const QString&) { return QString(); });
    const std::string before = SceneFingerprint(*form_);
    EXPECT_FALSE(Files().Open());
    EXPECT_EQ(saveQuestions_.size(), 1u);
    EXPECT_EQ(SceneFingerprint(*form_), before);
}

// A damaged or missing file is refused with its reason; the open scene,
// its title and its history stay as they were.
TEST_F(SceneFilesTest, AFileThatCannotBeOpenedChangesNothing) {
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_TRUE(Files().SaveTo(Home("good.tvs")));
    form_->SuperSamplingBar()->setValue(2);
    QFile good(Home("good.tvs"));
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    struct TCase {
        const char* Name;
        QByteArray Content; // empty: no file at all
    };
    const TCase cases[] = {
        {"not a zip", QByteArray("this is not a scene file")},
        {"cut short", bytes.left(bytes.size() / 2)},
        {"missing", QByteArray()},
    };
    for (const TCase& c : cases) {
        const QString path = Home(c.Name) + ".tvs";
        if (!c.Content.isEmpty()) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Content);
        }
        const std::string before = SceneFingerprint(*form_);
        const QString title = form_->windowTitle();
        messages_.clear();
        EXPECT_FALSE(Files().OpenFile(path)) << c.Name;
        ASSERT_EQ(messages_.size(), 1u) << c.Name;
        EXPECT_TRUE(messages_[0].startsWith(QString::fromUtf8(tx::kSceneNotOpened).arg(path)))
            << c.Name;
        EXPECT_GT(messages_[0].count(QLatin1Char('\n')), 0) << "the reason follows: " << c.Name;
        EXPECT_EQ(SceneFingerprint(*form_), before) << c.Name;
        EXPECT_EQ(form_->windowTitle(), title) << c.Name;
        EXPECT_EQ(Stack().count(), 2) << c.Name;
    }
    // A recent file that has gone leaves the list.
    Files().Recent().Add(Home("gone.tvs"));
    messages_.clear();
    EXPECT_FALSE(Files().OpenRecent(Home("gone.tvs")));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_FALSE(Files().Recent().Files().contains(Home("gone.tvs")));
    // A save that cannot be written keeps the scene modified.
    messages_.clear();
    EXPECT_FALSE(Files().SaveTo(Home("no such folder/x.tvs")));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_TRUE(Files().IsModified());
}

// Files dropped on the window: a scene file opens (after the question), a
// glTF file is imported as one step.
TEST_F(SceneFilesTest, DroppedSceneAndGltfFiles) {
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_TRUE(Files().SaveTo(Home("dropped.tvs")));
    ASSERT_TRUE(Files().ExportGlbTo(Home("dropped.glb")));
    ASSERT_TRUE(Files().NewScene());
    form_->SuperSamplingBar()->setValue(2);
    saveQuestions_.clear();
    auto drop = [&](const QString& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &enter);
        EXPECT_TRUE(enter.isAccepted()) << file.toStdString();
        QDropEvent e(QPointF(50, 50), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(form_.get(), &e);
    };
    drop(Home("dropped.tvs"));
    EXPECT_EQ(saveQuestions_.size(), 1u);
    EXPECT_EQ(Files().Path(), QFileInfo(Home("dropped.tvs")).absoluteFilePath());
    ASSERT_EQ(Scene().GetNumObject3Ds(), 1u);
    drop(Home("dropped.glb"));
    EXPECT_EQ(Scene().GetNumObject3Ds(), 2u);
    EXPECT_EQ(Stack().count(), 1);
}

// A file's settings beyond the window's track bars survive opening and
// saving again; moving the bar decides. The bar's 5 x 5 is saved as the
// renderer's largest, 4 x 4.
TEST_F(SceneFilesTest, SettingsBeyondTheTrackBarsAreKept) {
    TSceneDocument document;
    document.Scene().SetSkyLightQuality(1000);
    document.Scene().PushBackObject3D(new TGeomSphere(5, 8));
    const QString path = Home("wide.tvs");
    ASSERT_TRUE(SceneFile_Save(document, path.toStdString()).Ok());
    auto savedQuality = [&] {
        TSceneReadResult read = SceneFile_Read(path.toStdString());
        EXPECT_TRUE(read.Ok()) << read.Message;
        return read.Ok() ? read.Document->Scene().GetSkyLightQuality() : 0u;
    };
    ASSERT_TRUE(Files().OpenFile(path));
    EXPECT_EQ(form_->SkyLightQualityBar()->value(), 256);
    ASSERT_TRUE(Files().SaveTo(path));
    EXPECT_EQ(savedQuality(), 1000u);
    form_->SkyLightQualityBar()->setValue(100);
    ASSERT_TRUE(Files().SaveTo(path));
    EXPECT_EQ(savedQuality(), 100u);

    form_->SuperSamplingBar()->setValue(5);
    ASSERT_TRUE(Files().SaveTo(path));
    ASSERT_TRUE(Files().OpenFile(path));
    EXPECT_EQ(form_->Document().RenderSettings().PixelSamples, 4u);
    EXPECT_EQ(form_->SuperSamplingBar()->value(), 4);
}

// The recent files: newest first, each once, at most ten, kept for the next
// run (a new window reads the same list).
TEST_F(SceneFilesTest, RecentFiles) {
    for (int i = 0; i < 12; ++i) {
        form_->SuperSamplingBar()->setValue(1 + i % 2 + 1);
        ASSERT_TRUE(Files().SaveTo(Home("scene") + QString::number(i) + ".tvs"));
    }
    ASSERT_TRUE(Files().SaveTo(Home("scene5.tvs")));
    const QStringList files = Files().Recent().Files();
    ASSERT_EQ(files.size(), TRecentFiles::kMaxFiles);
    EXPECT_EQ(QFileInfo(files[0]).fileName(), QStringLiteral("scene5.tvs"));
    EXPECT_EQ(QFileInfo(files[1]).fileName(), QStringLiteral("scene11.tvs"));
    EXPECT_EQ(files.count(QFileInfo(Home("scene5.tvs")).absoluteFilePath()), 1);
    TRecentFiles again(TRecentFiles::DefaultSettingsFile());
    EXPECT_EQ(again.Files(), files);
    // Opening one from the list.
    ASSERT_TRUE(Files().NewScene());
    ASSERT_TRUE(Files().OpenRecent(files[3]));
    EXPECT_EQ(Files().Path(), files[3]);
    EXPECT_EQ(Files().Recent().Files().front(), files[3]);
}

// Export writes files other programs read; a glTF import is one undo step
// adding every mesh with its colour.
TEST_F(SceneFilesTest, ExportAndImportGltf) {
    DrawBox({300, 330}, {420, 380}, 90);
    DrawBox({100, 100}, {160, 150}, 50);
    const QString glb = Home("scene.glb");
    ASSERT_TRUE(Files().ExportGlbTo(glb));
    ASSERT_TRUE(Files().ExportObjTo(Home("scene.obj")));
    EXPECT_TRUE(QFile::exists(Home("scene.mtl")));
    const int steps = Stack().count();
    ASSERT_TRUE(Files().ImportGltfFile(glb));
    ASSERT_EQ(Scene().GetNumObject3Ds(), 4u);
    EXPECT_EQ(Stack().count(), steps + 1);
    EXPECT_EQ(Stack().undoText(), QString::fromUtf8("خواندن scene.glb"));
    EXPECT_EQ(form_->ObjectList()->count(), 4);
    form_->Editor().Undo();
    EXPECT_EQ(Scene().GetNumObject3Ds(), 2u);
    form_->Editor().Redo();
    EXPECT_EQ(Scene().GetNumObject3Ds(), 4u);
    // A file that is not glTF: a message, nothing added, no step.
    messages_.clear();
    EXPECT_FALSE(Files().ImportGltfFile(Home("scene.mtl")));
    EXPECT_EQ(messages_.size(), 1u);
    EXPECT_EQ(Scene().GetNumObject3Ds(), 4u);
    EXPECT_EQ(Stack().count(), steps + 1);
}

} // namespace
} // namespace torvane::ui::test
