// Rollout panels and their scrolling container.
#include "ui/ui_rollout.h"

#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

// ---- TUIRolloutFloaterVCL ----

TUIRolloutFloaterVCL::TUIRolloutFloaterVCL(QWidget* owner) : TUIRolloutFloaterVCL_Custom(owner) {
    ScrollBar = new QScrollBar(Qt::Vertical, this);
    ScrollBar->hide();
    // ClientPanel is the visible opening and clips RollsPanel, which is as tall as all rollouts
    // together and slides behind it.
    ClientPanel = new QWidget(this);
    RollsPanel = new QWidget(ClientPanel);
    RollsPanel->move(0, 0);
    // Dragging the bar and Roll_ScrollDown both end in OnScroll through this signal.
    connect(ScrollBar, &QScrollBar::valueChanged, this, &TUIRolloutFloaterVCL::OnScroll);
}

std::vector<TUIRolloutVCL*> TUIRolloutFloaterVCL::Rollouts() const {
    std::vector<TUIRolloutVCL*> out;
    for (const auto& r : rollouts_)
        if (r) out.push_back(r.data());
    return out;
}

bool TUIRolloutFloaterVCL::AddRollout(TUIRolloutVCL* r) {
    if (r == nullptr) return false;
    // Listing a rollout twice would count its height twice and leave a gap in the stack.
    for (const auto& listed : rollouts_)
        if (listed == r) return false;
    // The QPointer becomes null when the rollout is destroyed. The connection below is queued, so
    // the new layout runs from the event loop after the destructor has finished, and it is dropped
    // if the container goes first.
    rollouts_.emplace_back(r);
    // The ones below move up once a destroyed rollout has gone.
    connect(
        r, &QObject::destroyed, this, [this] { UpdateRollsPanel(); }, Qt::QueuedConnection);
    r->setParent(RollsPanel);
    r->move(0, RollsPanel->height());
    // Needed because setParent hides a widget. It comes before the layout pass, which sets the
    // final position and width.
    r->show();
    UpdateRollsPanel();
    return true;
}

int TUIRolloutFloaterVCL::RemoveRollout(TUIRolloutVCL*) {
    return 0;
}

// The one place that computes the layout, used after adding, toggling, resizing, a direction
// change or a destroyed rollout. For a 200 by 300 area with rollouts 120 and 250 high, total is
// 370, so the bar shows, clientWidth is 192 and maxPos is 70.
void TUIRolloutFloaterVCL::UpdateRollsPanel() {
    // Forget rollouts that were destroyed by their owner.
    std::erase_if(rollouts_, [](const QPointer<TUIRolloutVCL>& r) { return r.isNull(); });
    int total = 0;
    // Entries can be used without a null check from here on, since the dead ones were just erased.
    for (const auto& r : rollouts_) total += r->height();
    const QRect all = rect();
    const int h = all.height();
    // Rollouts that fit exactly need no scroll bar.
    const bool scroll = h < total;
    // The scroll bar takes its width from the client panel while shown.
    const int clientWidth = std::max(0, all.width() - (scroll ? kScrollBarWidth : 0));
    // visualRect mirrors the rectangle for right-to-left layouts: at width 200 the bar then lies
    // at x 0 and the panel starts at x 8.
    ClientPanel->setGeometry(
        QStyle::visualRect(layoutDirection(), all, QRect(0, 0, clientWidth, h)));
    ScrollBar->setGeometry(QStyle::visualRect(
        layoutDirection(), all, QRect(all.width() - kScrollBarWidth, 0, kScrollBarWidth, h)));
    ScrollBar->setVisible(scroll);
    // Rollouts are stacked in the order added, each as wide as the panel.
    int y = 0;
    for (const auto& r : rollouts_) {
        // Only position and width are imposed; the height is the one the rollout fixed for itself
        // in ApplyHeight.
        r->setGeometry(0, y, clientWidth, r->height());
        y += r->height();
    }
    RollsPanel->resize(clientWidth, total);
    // Positions run from 0 to total - h; a page is the client height.
    const int maxPos = std::max(0, total - h);
    // Changing the range can clamp the value and emit valueChanged halfway through. Signals are
    // held back and OnScroll is called once at the end.
    ScrollBar->blockSignals(true);
    ScrollBar->setRange(0, maxPos);
    ScrollBar->setPageStep(std::max(0, h));
    ScrollBar->setSingleStep(std::max(1, TUIRolloutVCL::kHeaderHeight));
    // Keeps the scroll position if it is still valid. If closing a rollout cuts maxPos from 70 to
    // 20, position 70 becomes 20 and no empty space shows below the stack.
    ScrollBar->setValue(std::min(ScrollBar->value(), maxPos));
    ScrollBar->blockSignals(false);
    // Called even when the value did not change, so that ScrollPos and the panel agree with the
    // bar.
    OnScroll(ScrollBar->value());
}

void TUIRolloutFloaterVCL::Roll_ScrollDown(int n) {
    // Positive n moves towards later rollouts. When everything fits, maximum is 0 and the position
    // stays 0.
    ScrollBar->setValue(std::clamp(ScrollBar->value() + n, 0, ScrollBar->maximum()));
}

void TUIRolloutFloaterVCL::OnScroll(int position) {
    ScrollPos = position;
    RollsPanel->move(0, -position);
}

void TUIRolloutFloaterVCL::resizeEvent(QResizeEvent*) {
    // The container's own size is not changed by the layout, so this does not recurse.
    UpdateRollsPanel();
}

void TUIRolloutFloaterVCL::wheelEvent(QWheelEvent* event) {
    // A notch away from the user is 120, and 120 / -20 = -6 scrolls up by 6 pixels. Integer
    // division turns angles below 20 into no movement.
    Roll_ScrollDown(event->angleDelta().y() / -20);
    // Accepted even at the end of the range, so the wheel does not go on to scroll a parent.
    event->accept();
}

void TUIRolloutFloaterVCL::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LayoutDirectionChange) UpdateRollsPanel();
    TUIRolloutFloaterVCL_Custom::changeEvent(event);
}

// ---- TUIRolloutVCL ----

TUIRolloutVCL::TUIRolloutVCL(QWidget* owner, TUIRolloutFloaterVCL_Custom* floater, bool closed,
                             unsigned long heightClosed, unsigned long heightOpen,
                             const QString& title)
    : QFrame(owner), HeightClosed(heightClosed), HeightOpen(heightOpen) {
    // The style sheet below selects by object name, so these names and its # selectors must change
    // together.
    setObjectName(QStringLiteral("Rollout"));
    setFrameShape(QFrame::NoFrame);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::TypeWriter);
    setFont(font);
    setStyleSheet(QStringLiteral("#Rollout { background-color: #606060; }"
                                 "#RolloutHeader, #RolloutSign { background-color: #202020;"
                                 " color: white; }"
                                 "#RolloutContent { background-color: #404040;"
                                 " border: 1px solid #505050; }"));
    setAutoFillBackground(true);
    HeaderPanel = new QWidget(this);
    HeaderPanel->setObjectName(QStringLiteral("RolloutHeader"));
    // Makes a plain QWidget paint its style sheet background.
    HeaderPanel->setAttribute(Qt::WA_StyledBackground);
    HeaderPanel->installEventFilter(this);
    SignPanel = new QLabel(HeaderPanel);
    SignPanel->setObjectName(QStringLiteral("RolloutSign"));
    SignPanel->setAlignment(Qt::AlignCenter);
    // The sign lies on top of the header and receives its own mouse presses, so it needs the
    // filter too.
    SignPanel->installEventFilter(this);
    title_ = new QLabel(title, HeaderPanel);
    title_->setObjectName(QStringLiteral("RolloutHeader"));
    title_->setAlignment(Qt::AlignCenter);
    // Lets presses on the title text fall through to HeaderPanel, where the filter sees them.
    title_->setAttribute(Qt::WA_TransparentForMouseEvents);
    ContentPanel = new QWidget(this);
    ContentPanel->setObjectName(QStringLiteral("RolloutContent"));
    ContentPanel->setAttribute(Qt::WA_StyledBackground);
    ContentPanel->setCursor(Qt::PointingHandCursor);
    // Comes after all panels exist, because Layout uses them, and before joining the container,
    // which stacks by the current height.
    if (closed)
        Roll_Close();
    else
        Roll_Open();
    // Floater is set only if the container accepted the rollout; later toggles use it to ask for a
    // new layout.
    if (floater != nullptr && floater->AddRollout(this)) Floater = floater;
}

void TUIRolloutVCL::ApplyHeight() {
    SignPanel->setText(Closed ? QStringLiteral("+") : QStringLiteral("-"));
    const unsigned long content = Closed ? HeightClosed : HeightOpen;
    // HeightOpen 100 gives 16 + 4 + 100 = 120. The cap of 1048576 is applied while the value is
    // still unsigned long, so a huge height cannot turn negative in the cast.
    setFixedHeight(kHeaderHeight + 2 * kBorderWidth +
                   static_cast<int>(std::min<unsigned long>(content, 1u << 20)));
    // Called directly because a hidden widget gets its resize event only when shown, and an
    // unchanged height causes none.
    Layout();
}

// Changes only this rollout. A caller that uses it on a stacked rollout must call UpdateRollsPanel
// afterwards, as the header click does.
void TUIRolloutVCL::Roll_Open() {
    Closed = false;
    ApplyHeight();
}

void TUIRolloutVCL::Roll_Close() {
    Closed = true;
    ApplyHeight();
}

void TUIRolloutVCL::__RolloutHeaderOnMouseDown() {
    if (Closed)
        Roll_Open();
    else
        Roll_Close();
    // Must follow the height change, since the container reads height() to restack. A rollout
    // without a container skips this.
    if (Floater != nullptr) Floater->UpdateRollsPanel();
    Layout();
}

void TUIRolloutVCL::Layout() {
    // At width 192 this is 188; the clamp keeps very narrow rollouts from getting negative sizes.
    const int w = std::max(0, width() - 2 * kBorderWidth);
    HeaderPanel->setGeometry(kBorderWidth, kBorderWidth, w, kHeaderHeight);
    const QRect header(0, 0, w, kHeaderHeight);
    // The sign square sits at the leading edge of the title bar.
    SignPanel->setGeometry(
        QStyle::visualRect(layoutDirection(), header, QRect(0, 0, kHeaderHeight, kHeaderHeight)));
    title_->setGeometry(
        QStyle::visualRect(layoutDirection(), header,
                           QRect(kHeaderHeight, 0, std::max(0, w - kHeaderHeight), kHeaderHeight)));
    const int top = kBorderWidth + kHeaderHeight;
    // Takes what remains below the header: at height 120 that is 120 - 18 - 2 = 100, the
    // HeightOpen it was built from.
    ContentPanel->setGeometry(kBorderWidth, top, w, std::max(0, height() - top - kBorderWidth));
}

void TUIRolloutVCL::resizeEvent(QResizeEvent*) {
    Layout();
}

void TUIRolloutVCL::changeEvent(QEvent* event) {
    // The sign changes sides with the layout direction although the size stays the same, so no
    // resize event would move it.
    if (event->type() == QEvent::LayoutDirectionChange) Layout();
    QFrame::changeEvent(event);
}

bool TUIRolloutVCL::eventFilter(QObject* watched, QEvent* event) {
    // Reacts to any mouse button. Qt reports the second press of a double click as a different
    // event type, so a double click toggles once.
    if ((watched == HeaderPanel || watched == SignPanel) &&
        event->type() == QEvent::MouseButtonPress) {
        __RolloutHeaderOnMouseDown();
        // Consumes the press; all other events go on to the panels as usual.
        return true;
    }
    return QFrame::eventFilter(watched, event);
}
