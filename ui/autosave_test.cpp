// Autosave and recovery in the real main window: a session that ends
// without closing (a separate process that exits on the spot) leaves its
// copy behind, and the next start offers to recover it; a live session's
// copy is never offered; a clean exit removes the copy.
#include <cmath>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStatusBar>

#include "texts/ui_texts.h"
#include "ui/autosave.h"
#include "ui/undo_testutil.h"

namespace torvane::ui::test {
namespace {

// What the child process is told, and what it leaves for its parent.
constexpr char kChildSceneFile[] = "child.tvs";
constexpr char kChildStateFile[] = "child-state.txt";
constexpr char kAutosaveFolder[] = "autosave";
constexpr int kChildExitCode = 3;

QStringList AutosaveFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("autosave-*")}, QDir::Files);
}

class AutosaveTest : public SceneEditingTest {};

// The child: draws, saves, changes more, lets the autosave write its copy
// and ends at once, as a crash would: no window closes, nothing is cleaned.
TEST_F(AutosaveTest, ChildWritesACopyAndEndsWithoutClosing) {
    if (qEnvironmentVariableIsEmpty(kChildHomeVariable))
        GTEST_SKIP() << "run by AutosaveTest.RecoveryIsOfferedAfterACrash in a process of its own";
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_TRUE(form_->Files().SaveTo(Home(kChildSceneFile)));
    DrawLightPlane({200, 200}, {260, 240});
    form_->SkyLightQualityBar()->setValue(40);
    form_->StartSession(Home(kAutosaveFolder));
    ASSERT_NE(form_->Files().Autosave(), nullptr);
    ASSERT_TRUE(form_->Files().Autosave()->SaveNow());
    QFile state(Home(kChildStateFile));
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(QByteArray::fromStdString(SceneFingerprint(*form_)));
    state.close();
    std::_Exit(kChildExitCode);
}

TEST_F(AutosaveTest, RecoveryIsOfferedAfterACrash) {
    const QString folder = Home(kAutosaveFolder);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildHomeVariable), home_);
    child.setProcessEnvironment(env);
    child.start(
        QCoreApplication::applicationFilePath(),
        {QStringLiteral("--gtest_filter=AutosaveTest.ChildWritesACopyAndEndsWithoutClosing")});
    ASSERT_TRUE(child.waitForFinished(60000));
    ASSERT_EQ(child.exitCode(), kChildExitCode) << child.readAllStandardOutput().toStdString();
    QFile state(Home(kChildStateFile));
    ASSERT_TRUE(state.open(QIODevice::ReadOnly));
    const std::string childScene = state.readAll().toStdString();
    ASSERT_EQ(AutosaveFiles(folder).size(), 3) << "the copy, its file name and the lock";

    // The dead session's copy is offered once and recovered.
    int asked = 0;
    TAutosave::TOrphan offered;
    form_->Files().SetAskRecover([&](const TAutosave::TOrphan& orphan) {
        ++asked;
        offered = orphan;
        return true;
    });
    form_->StartSession(folder);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(offered.OriginalPath, Home(kChildSceneFile));
    EXPECT_EQ(SceneFingerprint(*form_), childScene);
    EXPECT_TRUE(form_->Files().IsModified()) << "recovered work is not saved yet";
    EXPECT_EQ(form_->windowTitle(), QString::fromUtf8("*child.tvs - Torvane_3D 1400"));
    EXPECT_FALSE(QFile::exists(offered.SceneFile)) << "the copy is taken over";
    // A session that is alive is never offered, whoever looks.
    TAutosave other(folder);
    EXPECT_TRUE(other.FindOrphans().empty()) << "this session is alive";

    // This session's own copy, and a clean exit that removes it.
    ASSERT_TRUE(form_->Files().Autosave()->SaveNow());
    EXPECT_TRUE(QFile::exists(form_->Files().Autosave()->SceneFile()));
    form_.reset();
    EXPECT_TRUE(AutosaveFiles(folder).isEmpty()) << AutosaveFiles(folder).join(' ').toStdString();
}

// A copy that cannot be written (a position that is not a number cannot
// be saved) is noted in the status bar; the copy before it stays.
TEST_F(AutosaveTest, ACopyThatCannotBeWrittenIsNotedAndTheOldOneStays) {
    form_->StartSession(Home(kAutosaveFolder));
    TAutosave* autosave = form_->Files().Autosave();
    ASSERT_NE(autosave, nullptr);
    DrawBox({300, 330}, {420, 380}, 90);
    ASSERT_TRUE(autosave->SaveNow());
    QFile copy(autosave->SceneFile());
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    const QByteArray good = copy.readAll();
    copy.close();
    EditObject(0, [](TObject3D& o) {
        const _ZK_VEC3D_F32 p = {std::nanf(""), 0, 0};
        o.SetPos(&p);
    });
    EXPECT_FALSE(autosave->SaveNow());
    EXPECT_TRUE(form_->statusBar()->currentMessage().startsWith(
        QString::fromUtf8(torvane::texts::ui::kAutosaveFailed).arg(QString())));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), good);
}

// Declining a recovery removes the copy; the next start asks nothing.
TEST_F(AutosaveTest, DeclinedRecoveryIsNotOfferedAgain) {
    const QString folder = Home(kAutosaveFolder);
    {
        // A copy whose lock file is gone (a lock left by a process that has
        // died counts as free all the same).
        TAutosave writer(folder);
        ASSERT_TRUE(writer.Start([&](const std::filesystem::path& p) {
            QFile f(QString::fromStdString(p.string()));
            f.open(QIODevice::WriteOnly);
            f.write("not read");
            return TDocumentResult{};
        }));
        writer.MarkChanged();
        ASSERT_TRUE(writer.SaveNow());
        QFile::copy(writer.SceneFile(), QDir(folder).filePath(QStringLiteral("autosave-1.tvs")));
    }
    ASSERT_EQ(AutosaveFiles(folder), QStringList{QStringLiteral("autosave-1.tvs")});
    int asked = 0;
    form_->Files().SetAskRecover([&](const TAutosave::TOrphan&) {
        ++asked;
        return false;
    });
    const std::string before = SceneFingerprint(*form_);
    form_->StartSession(folder);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(SceneFingerprint(*form_), before);
    EXPECT_FALSE(form_->Files().IsModified());
    EXPECT_FALSE(QFile::exists(QDir(folder).filePath(QStringLiteral("autosave-1.tvs"))));
    form_->Files().OfferRecovery();
    EXPECT_EQ(asked, 1);
}

} // namespace
} // namespace torvane::ui::test
