// Helpers the tool windows' tests share: typing into a spinner as a user
// does.
#ifndef TORVANE_UI_TOOL_WINDOWS_TESTUTIL_H
#define TORVANE_UI_TOOL_WINDOWS_TESTUTIL_H

#include <QLineEdit>
#include <QString>
#include <QTest>

#include "ui/ui_spinner.h"

namespace torvane::ui::test {

// Types text into the spinner's field and presses Enter.
inline void TypeInto(TUISpinnerVCL* spinner, const QString& text) {
    spinner->Edit->setText(text);
    QTest::keyClick(spinner->Edit, Qt::Key_Return);
}

} // namespace torvane::ui::test

#endif
