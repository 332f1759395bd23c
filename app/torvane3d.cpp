// torvane3d: the desktop application.
//
//   torvane3d [--demo] [FILE.obj ...] [--screenshot FILE.png [--render]]
//
// --demo starts with the demo scene; OBJ files given are imported. With
// --screenshot the main window is saved as a picture once the viewport has
// shown its first frame, and the program ends; with --render as well, the
// render is started first and, when it has finished, the render window is
// saved beside it (FILE-render.png).
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QTimer>

#include "app/render_tool_scene.h"
#include "platform/qt/platform_qt.h"
#include "texts/ui_texts.h"
#include "ui/main_window.h"
#include "ui/render_window.h"
#include "ui/ui_style.h"

namespace {

// The render window's picture beside the main window's: main.png ->
// main-render.png.
QString RenderShotName(const QString& mainShot) {
    const QFileInfo info(mainShot);
    const QString suffix = info.suffix().isEmpty() ? QStringLiteral("png") : info.suffix();
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-render.") + suffix);
}

bool SaveShot(QWidget& widget, const QString& path) {
    if (widget.grab().save(path)) return true;
    std::fprintf(stderr, "torvane3d: cannot write %s\n", qPrintable(path));
    return false;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("torvane3d"));
    QApplication::setApplicationDisplayName(QString::fromUtf8(torvane::texts::ui::kMainCaption));
    QApplication::setDesktopFileName(QStringLiteral("torvane3d"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/torvane3d.png")));

    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption demo(QStringLiteral("demo"),
                                  QStringLiteral("Start with the demo scene."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"),
        QStringLiteral("Save the main window as a picture after the first frame, then exit."),
        QStringLiteral("FILE.png"));
    const QCommandLineOption render(
        QStringLiteral("render"),
        QStringLiteral("With --screenshot: render first; the render window goes beside it."));
    parser.addOption(demo);
    parser.addOption(screenshot);
    parser.addOption(render);
    parser.addPositionalArgument(QStringLiteral("FILE.obj"), QStringLiteral("OBJ files to import."),
                                 QStringLiteral("[FILE.obj ...]"));
    parser.process(app);

    UI_ApplyApplicationStyle(app);
    int status = 0;
    {
        TPlatformQt platform;
        TPlatform::Set(&platform);
        {
            TForm1 form(platform);
            if (parser.isSet(demo)) {
                RenderTool_BuildDemoScene(*form.Scene());
                RenderTool_FrameCamera(*form.Scene(), TRenderWindow::kWidth,
                                       TRenderWindow::kHeight);
            }
            for (const QString& file : parser.positionalArguments())
                if (!form.ImportObjFile(file))
                    std::fprintf(stderr, "torvane3d: %s adds nothing (not an OBJ mesh)\n",
                                 qPrintable(file));
            form.SceneChanged();

            const QString shot = parser.value(screenshot);
            if (!shot.isEmpty()) {
                const bool withRender = parser.isSet(render);
                QObject::connect(&form, &TForm1::firstFrameShown, &form, [&] {
                    // Let the layout settle, then draw once more and take it.
                    QTimer::singleShot(300, &form, [&] {
                        form.RedrawNow();
                        if (!withRender) {
                            status = SaveShot(form, shot) ? 0 : 1;
                            QApplication::quit();
                            return;
                        }
                        QObject::connect(&form, &TForm1::renderEnded, &form, [&] {
                            form.RedrawNow();
                            const bool ok = SaveShot(form, shot) &&
                                            SaveShot(form.RenderWindow(), RenderShotName(shot));
                            status = ok ? 0 : 1;
                            QApplication::quit();
                        });
                        form.Button_RenderClick();
                    });
                });
                form.show();
            } else {
                form.showMaximized();
            }
            const int rc = QApplication::exec();
            if (shot.isEmpty()) status = rc;
        }
        TPlatform::Set(nullptr);
    }
    return status;
}
