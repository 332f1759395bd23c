// TUISpinnerVCL: value model in quanta, arrow clicks and drags, typing.
#include "ui/ui_spinner.h"

#include <algorithm>
#include <cmath>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

namespace {

// Values in quanta stay within +-2^61, so differences of two of them (the
// wrap-around) cannot overflow.
constexpr double kQuantaLimit = 2305843009213693952.0; // 2^61

// A vertical drag moves the cursor back to where it was pressed once it is
// this many pixels away, so the drag never runs out of screen.
constexpr int kRecentreDistance = 3;

// Group separators are left out, so 1234.5 shows without one between the thousands. QLocale() is
// read on each call, so a changed default locale takes effect the next time the text is written.
QLocale DisplayLocale() {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    return locale;
}

} // namespace

double TUISpinnerVCL::__ToReal(int64_t quanta) const {
    // With a quantum of 1/n (1e-5, 0.1, 1) dividing by n gives the double
    // nearest the decimal value: 600000 quanta of 1e-5 are exactly 6.
    return perUnit_ > 0.0 ? static_cast<double>(quanta) / perUnit_
                          : static_cast<double>(quanta) * FracMulti;
}

// 1 / 1e-5 may come out a hair off 100000 in binary, so a relative error of 1e-9 still counts as a
// whole n. A quantum such as 0.3 (n = 3.33) or 2 (n = 0.5) leaves perUnit_ at 0, and the
// conversions then use FracMulti itself. Run this after each change of FracMulti, before
// converting anything.
void TUISpinnerVCL::__UpdatePerUnit() {
    const double n = 1.0 / FracMulti;
    const double rounded = std::round(n);
    perUnit_ = (rounded >= 1.0 && std::abs(n - rounded) <= 1e-9 * rounded) ? rounded : 0.0;
}

TUISpinnerVCL::TUISpinnerVCL(QWidget* parent) : QWidget(parent) {
    // The setters below convert to quanta and write to Edit, so perUnit_ and the child widgets
    // must be ready before them.
    __UpdatePerUnit();
    setFixedHeight(kHeight);
    Edit = new QLineEdit(this);
    QFont editFont = Edit->font();
    editFont.setPointSize(12);
    Edit->setFont(editFont);
    Edit->installEventFilter(this);
    ArrowsPanel = new QWidget(this);
    UpButton = new TUISpinnerArrow(this, true, ArrowsPanel);
    DownButton = new TUISpinnerArrow(this, false, ArrowsPanel);
    // The defaults, through the setters as any user sets them.
    SetMin(-1000.0);
    SetMax(1000.0);
    SetValue(0.0);
    SetStep(0.01);
    Layout();
}

int64_t TUISpinnerVCL::__Quantise(double x) const {
    const double u = perUnit_ > 0.0 ? x * perUnit_ : x / FracMulti;
    if (std::isnan(u)) return 0;
    const double r = std::trunc(u >= 0.0 ? u + 0.5 : u - 0.5);
    return static_cast<int64_t>(std::clamp(r, -kQuantaLimit, kQuantaLimit));
}

// With Loop the range is half open: for 0 to 360, 361 gives 1, 360 gives 0, and -1 leaves
// remainder -1 and gives 359. Equal limits return early, which also avoids a remainder by zero.
int64_t TUISpinnerVCL::__Normalise(int64_t i) const {
    if (!Loop) return std::clamp(i, iMin, std::max(iMin, iMax));
    if (iMax <= iMin) return iMin;
    // The remainder takes the dividend's sign (C++ %), as the wrap needs.
    const int64_t r = (i - iMin) % (iMax - iMin);
    return r >= 0 ? iMin + r : iMax + r;
}

void TUISpinnerVCL::CallOnChange() {
    if (OnChange) OnChange(this);
}

// Out-of-range input is clamped even with Loop on, and only then normalised: for 0 to 360, 400
// becomes 360 and wraps to 0, not to 40. NaN becomes the minimum.
void TUISpinnerVCL::SetValue(double v) {
    const double lo = __ToReal(iMin);
    const double hi = __ToReal(iMax);
    fValue = std::isnan(v) ? lo : std::clamp(v, lo, std::max(lo, hi));
    iValue = __Normalise(__Quantise(fValue));
    __Update_fValue();
}

void TUISpinnerVCL::__Update_fValue() {
    const double lo = __ToReal(iMin);
    const double hi = __ToReal(iMax);
    fValue = std::clamp(__ToReal(iValue), lo, std::max(lo, hi));
    // Quantising again keeps iValue and fValue in step after the clamp, before OnChange can read
    // either.
    iValue = __Normalise(__Quantise(fValue));
    // The text is written after the callback and from the current fValue, so a value that the
    // callback sets is the one shown. The callback must not delete the spinner, since Edit is used
    // next.
    CallOnChange();
    // "-0" would look odd in the field.
    Edit->setText(DisplayLocale().toString(fValue == 0.0 ? 0.0 : fValue, 'g', 15));
}

void TUISpinnerVCL::SetMin(double v) {
    iMin = __Quantise(v);
    if (iMax < iMin) iMax = iMin;
    // Setting the current value again pulls it inside the new limits. It also calls OnChange and
    // rewrites the text, even when the value stays the same.
    SetValue(fValue);
}

void TUISpinnerVCL::SetMax(double v) {
    iMax = __Quantise(v);
    if (iMax < iMin) iMin = iMax;
    SetValue(fValue);
}

void TUISpinnerVCL::SetStep(double v) {
    iStep = __Quantise(v);
}

void TUISpinnerVCL::SetFracMulti(double q) {
    // Written as !(q > 0.0) so that NaN is refused along with zero and negative quanta.
    if (!(q > 0.0) || !std::isfinite(q)) return;
    // The real values are read while FracMulti still has the old quantum; afterwards the stored
    // counts would convert to different numbers.
    const double step = __ToReal(iStep);
    const double lo = __ToReal(iMin);
    const double hi = __ToReal(iMax);
    const double value = fValue;
    FracMulti = q;
    __UpdatePerUnit();
    iStep = __Quantise(step);
    // Until SetMax has run, iMax still counts old quanta, so these two calls may clamp fValue to a
    // wrong range. That is why the value was saved and is set last. Each of the three setters
    // calls OnChange.
    SetMin(lo);
    SetMax(hi);
    SetValue(value);
}

void TUISpinnerVCL::__Update_iValue_ByEditText() {
    const QString text = Edit->text().trimmed();
    bool ok = false;
    double v = QLocale().toDouble(text, &ok);
    // In a German locale "2.75" is not a valid number, so the C locale gets a second try and reads
    // the point as the decimal sign.
    if (!ok) v = QLocale::c().toDouble(text, &ok);
    // Rejected text still goes through SetValue with the old value, which puts that value back in
    // the field. The finite check is needed because "inf" and "nan" can parse successfully.
    SetValue(ok && std::isfinite(v) ? v : fValue);
}

int64_t TUISpinnerVCL::__StepFor(Qt::KeyboardModifiers modifiers) const {
    // Alt wins when both modifiers are held. The division is on whole quanta: a step of 1 at 1e-5
    // is 100000 quanta and becomes 10000, while a step under ten quanta becomes 0.
    if (modifiers & Qt::AltModifier) return iStep / 10;
    if (modifiers & Qt::ControlModifier) return 10 * iStep;
    return iStep;
}

void TUISpinnerVCL::ButtonOnClick(QWidget* sender, Qt::KeyboardModifiers modifiers) {
    const int64_t s = __StepFor(modifiers);
    if (sender == UpButton)
        iValue = __Normalise(iValue + s);
    else if (sender == DownButton)
        iValue = __Normalise(iValue - s);
    else
        return;
    __Update_fValue();
}

void TUISpinnerVCL::UpDownOnMouseDown(QWidget* sender, Qt::MouseButton button,
                                      Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                      QPoint globalPos) {
    if (button != Qt::LeftButton && button != Qt::RightButton) return;
    // The value a right click during this drag restores (also when the
    // value was set by code since the last click or typing).
    if (button == Qt::LeftButton && !(buttons & Qt::RightButton)) fValueRestore = fValue;
    Dragging = true;
    dragOrigin_ = globalPos;
    // Taken before ButtonOnClick steps the value, so the drag counts from the value before the
    // press. Starting at 10, the press shows 11 and a first move of 2 pixels shows 10 again.
    dragBase_ = iValue;
    ButtonOnClick(sender, modifiers);
    if (buttons & Qt::RightButton) {
        // With the left button held this restores the value from before the
        // drag (and ends it); alone it sets 0.
        SetValue((buttons & Qt::LeftButton) ? fValueRestore : 0.0);
        fValueRestore = fValue;
        // Further moves are ignored from here on. With the left button still down, Dragging stays
        // true until UpDownOnMouseUp sees both buttons released.
        dragActive_ = false;
        if (!(buttons & Qt::LeftButton)) Dragging = false;
        return;
    }
    dragActive_ = true;
    dragButton_ = sender;
    dragLastY_ = globalPos.y();
    dragAccum_ = 0;
}

void TUISpinnerVCL::UpDownOnMouseMove(QPoint globalPos, Qt::KeyboardModifiers modifiers) {
    if (!dragActive_) return;
    // Measured before any recentring, so the movement that triggers it still counts. Moves to 2
    // and then 4 pixels above the origin add 2 pixels each, and the second sends the cursor back.
    const int dy = globalPos.y() - dragLastY_;
    dragLastY_ = globalPos.y();
    if (std::abs(globalPos.y() - dragOrigin_.y()) >= kRecentreDistance) {
        QCursor::setPos(dragOrigin_);
        // The cursor jump can arrive as a move event of its own; with the last position already at
        // the origin it gives dy = 0 and is dropped below.
        dragLastY_ = dragOrigin_.y();
    }
    if (dy == 0) return;
    const int accum = dragAccum_ + dy;
    // Truncation towards zero, five pixels per step.
    const int64_t k = accum / kPixelsPerStep;
    const int64_t s = __StepFor(modifiers);
    // Computed from the base and the whole distance, not added to iValue, so a modifier pressed
    // mid-drag rescales the entire drag. From 10 with step 1, 10 pixels down give k = 2 and 8;
    // with Ctrl the same distance gives -10.
    const int64_t candidate = dragBase_ - s * k;
    if (Loop) {
        iValue = __Normalise(candidate);
        dragAccum_ = accum;
    } else {
        const int64_t clamped = std::clamp(candidate, iMin, std::max(iMin, iMax));
        // A clamped move is not accumulated: moving back answers at once.
        if (clamped == candidate) dragAccum_ = accum;
        iValue = clamped;
    }
    __Update_fValue();
}

void TUISpinnerVCL::UpDownOnMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons) {
    if (button == Qt::LeftButton && dragActive_) {
        dragActive_ = false;
        fValueRestore = fValue;
        // Cleared before the final notification, so OnChange can tell the end of a drag from a
        // step within it.
        Dragging = false;
        __Update_fValue();
        return;
    }
    if (!(buttons & (Qt::LeftButton | Qt::RightButton))) Dragging = false;
}

bool TUISpinnerVCL::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) __Update_iValue_ByEditText();
            // Runs for any key, not just Enter: until the text is read, fValue is still the last
            // accepted value, and that is what gets remembered.
            fValueRestore = fValue;
        } else if (event->type() == QEvent::FocusOut) {
            __Update_iValue_ByEditText();
            fValueRestore = fValue;
        }
    }
    // The event is not consumed, so the line edit still handles the key or the focus change
    // itself.
    return QWidget::eventFilter(watched, event);
}

// Both rectangles are laid out left to right and mirrored by visualRect. At width 150 the edit
// takes 0 to 134 and the arrows start at 134; mirrored, the arrows start at 0 and the edit at 16.
// The buttons use ArrowsPanel's own coordinates and need no mirroring.
void TUISpinnerVCL::Layout() {
    const QRect all = rect();
    const QRect editLogical(0, 0, std::max(0, all.width() - kArrowsWidth), all.height());
    const QRect arrowsLogical(all.width() - kArrowsWidth, 0, kArrowsWidth, all.height());
    Edit->setGeometry(QStyle::visualRect(layoutDirection(), all, editLogical));
    ArrowsPanel->setGeometry(QStyle::visualRect(layoutDirection(), all, arrowsLogical));
    UpButton->setGeometry(0, 0, kArrowsWidth, kUpHeight);
    DownButton->setGeometry(0, kUpHeight, kArrowsWidth, std::max(0, all.height() - kUpHeight));
}

void TUISpinnerVCL::resizeEvent(QResizeEvent*) {
    Layout();
}

void TUISpinnerVCL::changeEvent(QEvent* event) {
    // A new reading direction does not change the size, so no resize event would move the
    // children.
    if (event->type() == QEvent::LayoutDirectionChange) Layout();
    QWidget::changeEvent(event);
}

// ---- TUISpinnerArrow ----

TUISpinnerArrow::TUISpinnerArrow(TUISpinnerVCL* spinner, bool up, QWidget* parent)
    : QWidget(parent), spinner_(spinner), up_(up) {
    setObjectName(up ? QStringLiteral("SpinnerUp") : QStringLiteral("SpinnerDown"));
    setCursor(Qt::SizeVerCursor);
}

void TUISpinnerArrow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& pal = palette();
    painter.fillRect(rect(), pressed_ ? pal.color(QPalette::Dark) : pal.color(QPalette::Button));
    painter.setPen(pal.color(QPalette::Mid));
    // A one-pixel outline is drawn one pixel beyond the rectangle's width and height, hence the
    // smaller rectangle.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
    const QRectF r = QRectF(rect()).adjusted(4, 4, -4, -4);
    if (r.width() <= 0 || r.height() <= 0) return;
    const double cx = r.center().x();
    // The height is capped so the triangle keeps its shape: a 16 by 14 button leaves 8 by 6 inside
    // the margins, and the triangle is 4.8 high.
    const double h = std::min(r.height(), r.width() * 0.6);
    const double top = r.center().y() - h / 2, bottom = r.center().y() + h / 2;
    QPainterPath triangle;
    if (up_) {
        triangle.moveTo(cx, top);
        triangle.lineTo(r.right(), bottom);
        triangle.lineTo(r.left(), bottom);
    } else {
        triangle.moveTo(r.left(), top);
        triangle.lineTo(r.right(), top);
        triangle.lineTo(cx, bottom);
    }
    triangle.closeSubpath();
    painter.fillPath(triangle, pal.color(QPalette::ButtonText));
}

void TUISpinnerArrow::mousePressEvent(QMouseEvent* event) {
    pressed_ = true;
    update();
    // Screen coordinates are passed because the spinner compares them with the drag origin and
    // moves the cursor there.
    spinner_->UpDownOnMouseDown(this, event->button(), event->buttons(), event->modifiers(),
                                event->globalPosition().toPoint());
}

void TUISpinnerArrow::mouseMoveEvent(QMouseEvent* event) {
    spinner_->UpDownOnMouseMove(event->globalPosition().toPoint(), event->modifiers());
}

void TUISpinnerArrow::mouseReleaseEvent(QMouseEvent* event) {
    // On a release, buttons() no longer holds the released button, so the arrow stays drawn as
    // pressed until the last one is up.
    if (event->buttons() == Qt::NoButton) {
        pressed_ = false;
        update();
    }
    spinner_->UpDownOnMouseUp(event->button(), event->buttons());
}

// ---- Factories ----

TUISpinnerVCL* ui_Create_Spinner(int left, int top, int width, double min, double value, double max,
                                 double step, bool loop, QWidget* parent,
                                 TUISpinnerVCL::TOnChange onChange) {
    auto* spinner = new TUISpinnerVCL(parent);
    spinner->setGeometry(left, top, width, TUISpinnerVCL::kHeight);
    // The limits come before the value, which would otherwise be clamped to the default range of
    // -1000 to 1000.
    spinner->SetMin(min);
    spinner->SetMax(max);
    spinner->SetValue(value);
    spinner->SetStep(step);
    // Loop is set after the value, so a starting value equal to the maximum is kept and does not
    // wrap to the minimum.
    spinner->SetLoop(loop);
    spinner->OnChange = std::move(onChange);
    return spinner;
}

TUISpinnerVCL* __Ui_CreateSpinnerByName(const QString& caption, int left, int top, int width,
                                        double min, double value, double max, double step,
                                        bool loop, QWidget* parent,
                                        TUISpinnerVCL::TOnChange onChange) {
    TUISpinnerVCL* spinner =
        ui_Create_Spinner(left, top, width, min, value, max, step, loop, parent, onChange);
    // The label belongs to parent, not to the spinner, and is placed once: moving, hiding or
    // deleting the spinner later leaves it where it is.
    auto* label = new QLabel(caption, parent);
    label->setLayoutDirection(Qt::RightToLeft);
    QFont font = label->font();
    font.setPointSize(10);
    label->setFont(font);
    label->move(left + width + 20, top + 5);
    // Must follow the font change, since the size is taken from the text in the current font.
    label->adjustSize();
    return spinner;
}
