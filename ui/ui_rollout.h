// Rollout panels: TUIRolloutVCL, a titled panel that rolls up to its title
// bar when the title is clicked, and TUIRolloutFloaterVCL, the scrolling
// container that stacks rollouts top to bottom.
//
// A rollout's height is its title bar (16 px) + twice its border (2 px) +
// HeightOpen or HeightClosed. The container shows a vertical scroll bar
// (8 px, at the trailing edge: QStyle::visualRect) while the rollouts are
// taller than its client area; the mouse wheel scrolls 6 pixels per notch
// (the wheel's angle in eighths of a degree / 20). The container does not own its rollouts (their
// owner does) and forgets a rollout that is destroyed.
//
// User-interface thread only.
#ifndef TORVANE_UI_UI_ROLLOUT_H
#define TORVANE_UI_UI_ROLLOUT_H

#include <vector>

#include <QFrame>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QScrollBar;
class TUIRolloutVCL;

// The container's operations, as rollouts call them.
class TUIRolloutFloaterVCL_Custom : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // Appends r (false when it is listed already).
    virtual bool AddRollout(TUIRolloutVCL* r) = 0;
    // Does nothing; returns 0.
    virtual int RemoveRollout(TUIRolloutVCL* r) = 0;
    // Lays the rollouts out again for the current client width.
    virtual void UpdateRollsPanel() = 0;
    // Scrolls by n pixels (clamped to the scroll range).
    virtual void Roll_ScrollDown(int n) = 0;
};

class TUIRolloutFloaterVCL final : public TUIRolloutFloaterVCL_Custom {
    Q_OBJECT
public:
    static constexpr int kScrollBarWidth = 8;

    explicit TUIRolloutFloaterVCL(QWidget* owner = nullptr);

    bool AddRollout(TUIRolloutVCL* r) override;
    int RemoveRollout(TUIRolloutVCL* r) override;
    void UpdateRollsPanel() override;
    void Roll_ScrollDown(int n) override;

    // Rollouts in the order added (destroyed ones left out).
    std::vector<TUIRolloutVCL*> Rollouts() const;

    QScrollBar* ScrollBar;
    QWidget* ClientPanel;
    QWidget* RollsPanel;
    int ScrollPos = 0;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnScroll(int position);
    std::vector<QPointer<TUIRolloutVCL>> rollouts_;
};

class TUIRolloutVCL final : public QFrame {
    Q_OBJECT
public:
    static constexpr int kHeaderHeight = 16;
    static constexpr int kBorderWidth = 2;

    // Builds the rollout (child of owner), opens or closes it, and adds it
    // to floater (when given) — which then becomes its parent.
    TUIRolloutVCL(QWidget* owner, TUIRolloutFloaterVCL_Custom* floater, bool closed,
                  unsigned long heightClosed, unsigned long heightOpen, const QString& title);

    void Roll_Open();
    void Roll_Close();
    // Title bar or sign pressed: toggles, then the container lays out again.
    void __RolloutHeaderOnMouseDown();

    TUIRolloutFloaterVCL_Custom* Floater = nullptr;
    bool Closed = false;
    unsigned long HeightClosed;
    unsigned long HeightOpen;
    QWidget* HeaderPanel;
    QLabel* SignPanel;
    QWidget* ContentPanel;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Layout();
    void ApplyHeight();
    QLabel* title_;
};

#endif
