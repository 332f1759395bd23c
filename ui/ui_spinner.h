// TUISpinnerVCL: a numeric field with two small arrow buttons that can be
// clicked, dragged vertically to scrub the value, or typed into.
//
// The value is held as a whole number of quanta of FracMulti (1e-5 unless
// changed), so steps add exactly. Limits clamp the value, or wrap it around
// when Loop is on (the maximum itself wraps to the minimum). OnChange is
// called whenever the value is normalised, always with the normalised value:
// once per typed or set value, once per step of a drag and again on the
// arrow's release.
//
// Mouse on an arrow: a click steps once (Alt: a tenth of the step, Ctrl:
// ten steps); holding the left button and moving vertically scrubs, five
// pixels per step from the value before the press (up raises it), with the
// cursor kept in place; the right button sets 0 (clamped to the limits),
// or, while the left button drags, restores the value from before the drag.
// Typing: Enter or leaving the field reads the text as a number in the
// user's locale (then in the C locale); text that is not a finite number
// keeps the value.
//
// The arrows sit at the trailing edge of the field's logical layout
// (QStyle::visualRect: right in left-to-right, left in right-to-left).
// User-interface thread only.
#ifndef TORVANE_UI_UI_SPINNER_H
#define TORVANE_UI_UI_SPINNER_H

#include <cstdint>
#include <functional>

#include <QPoint>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class TUISpinnerArrow;

class TUISpinnerVCL : public QWidget {
    Q_OBJECT
public:
    using TOnChange = std::function<void(TUISpinnerVCL* sender)>;

    static constexpr int kHeight = 30;      // the spinner's height
    static constexpr int kArrowsWidth = 16; // the arrow column
    static constexpr int kUpHeight = 14;    // the up button; the down button takes the rest
    static constexpr int kPixelsPerStep = 5;

    // FracMulti 1e-5, limits -1000 ... 1000, value 0, step 0.01, Loop off, no
    // OnChange.
    explicit TUISpinnerVCL(QWidget* parent = nullptr);

    // ---- Value model ----
    // Clamps v to the limits, stores it (normalised), calls OnChange and
    // shows it.
    void SetValue(double v);
    // The limits; the other one follows when they would cross. The value is
    // set again within the new limits.
    void SetMin(double v);
    void SetMax(double v);
    void SetStep(double v);
    void SetLoop(bool loop) { Loop = loop; }
    // Changes the quantum, keeping the real limits, value and step.
    void SetFracMulti(double q);
    double GetValue() const { return fValue; }

    // fValue = iValue in real units within the limits, normalised again;
    // calls OnChange and shows the value.
    void __Update_fValue();
    // Takes the value from the text box (see the header comment).
    void __Update_iValue_ByEditText();
    // One step up (UpButton) or down (DownButton) with the modifiers' size.
    void ButtonOnClick(QWidget* sender, Qt::KeyboardModifiers modifiers);
    // Press on an arrow button: button is the one pressed, buttons all held,
    // globalPos the cursor on the screen.
    void UpDownOnMouseDown(QWidget* sender, Qt::MouseButton button, Qt::MouseButtons buttons,
                           Qt::KeyboardModifiers modifiers, QPoint globalPos);
    // Cursor movement and release while an arrow button holds the mouse.
    void UpDownOnMouseMove(QPoint globalPos, Qt::KeyboardModifiers modifiers);
    void UpDownOnMouseUp(Qt::MouseButton button, Qt::MouseButtons buttons);

    // The step size in quanta for the modifiers: a tenth with Alt, tenfold
    // with Ctrl.
    int64_t __StepFor(Qt::KeyboardModifiers modifiers) const;
    int64_t __Quantise(double x) const;
    // quanta * FracMulti, computed as quanta / n when the quantum is 1/n.
    double __ToReal(int64_t quanta) const;
    int64_t __Normalise(int64_t i) const;

    // ---- Fields (readers use fValue and iValue directly) ----
    QLineEdit* Edit;
    QWidget* ArrowsPanel;
    TUISpinnerArrow* UpButton;
    TUISpinnerArrow* DownButton;
    int64_t iValue = 0;
    int64_t iMin = 0;
    int64_t iMax = 0;
    double fValue = 0.0;
    double fValueRestore = 0.0;
    int64_t iStep = 0;
    double FracMulti = 1e-5;
    bool Loop = false;
    bool Dragging = false;
    TOnChange OnChange;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void CallOnChange();
    void __UpdatePerUnit();

    double perUnit_ = 0.0; // n when FracMulti is 1/n, else 0
    // The drag of one left-button press on an arrow.
    bool dragActive_ = false;
    QWidget* dragButton_ = nullptr;
    QPoint dragOrigin_; // p0, on the screen
    int dragLastY_ = 0;
    int dragAccum_ = 0; // a, in pixels
    int64_t dragBase_ = 0;
};

// One arrow button of a spinner: a painted triangle that hands its mouse
// events to the spinner.
class TUISpinnerArrow : public QWidget {
    Q_OBJECT
public:
    TUISpinnerArrow(TUISpinnerVCL* spinner, bool up, QWidget* parent);
    bool IsUp() const { return up_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TUISpinnerVCL* spinner_;
    bool up_;
    bool pressed_ = false;
};

// A spinner owned by and parented to parent at (left, top) with the width;
// the minimum, maximum, value, step, Loop and finally onChange are set in
// this order, so creation calls no change callback.
TUISpinnerVCL* ui_Create_Spinner(int left, int top, int width, double min, double value, double max,
                                 double step, bool loop, QWidget* parent,
                                 TUISpinnerVCL::TOnChange onChange);
// The same, plus a caption label at (left + width + 20, top + 5), right to
// left, font size 10.
TUISpinnerVCL* __Ui_CreateSpinnerByName(const QString& caption, int left, int top, int width,
                                        double min, double value, double max, double step,
                                        bool loop, QWidget* parent,
                                        TUISpinnerVCL::TOnChange onChange);

#endif
