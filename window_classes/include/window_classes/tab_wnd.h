#pragma once

// CTabWnd: a tab strip, 32 pixels high, hosting several views in one pane. Only the current
// view is shown and enabled; a click on another tab switches.

#include <QFont>
#include <QString>
#include <QWidget>

#include <vector>

namespace tq::window_classes {

// One tab: its view, caption (at most 31 characters) and its x extent as last drawn.
struct TabWndMember {
    QWidget* view = nullptr;
    QString caption;
    int left = 0;
    int right = 0;
};

inline constexpr int kTabStripHeight = 32;
inline constexpr int kTabViewTop = 34;
inline constexpr int kTabViewMargin = 2;
inline constexpr int kTabFirstViewId = 13576;
inline constexpr int kTabCaptionMax = 31;

class CTabWnd : public QWidget {
    Q_OBJECT

public:
    explicit CTabWnd(QWidget* parent = nullptr);

    // Adds a view (the tab window takes it as a child; its object name becomes its control
    // number "13576 + tabs before it"). The first view added becomes the active view; later
    // ones start disabled and hidden. False for a null view.
    bool AddView(const QString& caption, QWidget* view);

    int GetCurrentTab() const { return current_; }
    int GetTabCount() const { return static_cast<int>(tabs_.size()); }
    const TabWndMember& GetTab(int index) const {
        return tabs_.at(static_cast<std::size_t>(index));
    }
    QWidget* GetCurrentView() const;
    // The tab under a point of the strip, -1 for none.
    int HitTest(const QPoint& point) const;
    // Makes a tab current as a click on it does; nothing when it is current already.
    void SelectTab(int index);

    QSize sizeHint() const override { return {300, 200}; }

signals:
    // A view became the active one (the first one added, or by a click on its tab).
    void activeViewChanged(QWidget* view);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void LayoutTabs();
    void LayoutViews();
    QFont TabFont(bool current) const;

    int current_ = 0;
    std::vector<TabWndMember> tabs_;
};

} // namespace tq::window_classes
