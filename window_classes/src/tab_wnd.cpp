/*
 * Shows one of several child views at a time under a strip of tabs that it paints itself. AddView
 * stores a view with its caption, LayoutTabs works out the horizontal span of the tabs, and both
 * HitTest and paintEvent read those spans, so they must be up to date first. A left click goes
 * through HitTest to SelectTab, which swaps the views and emits activeViewChanged. The shown view
 * is enabled while the others are hidden and disabled.
 */
#include "window_classes/tab_wnd.h"

#include "window_classes/draw_3d.h"
#include "window_classes/sys_colors.h"

#include <QMouseEvent>
#include <QPainter>

namespace tq::window_classes {

namespace {

constexpr int kTabPadding = 17;
constexpr int kTextIndent = 8;

} // namespace

CTabWnd::CTabWnd(QWidget* parent) : QWidget(parent) {
    // paintEvent leaves the middle of the view area unpainted, so Qt has to clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

bool CTabWnd::AddView(const QString& caption, QWidget* view) {
    if (view == nullptr) {
        return false;
    }
    view->setParent(this);
    // The name is numbered from the order of adding: the first view gets kTabFirstViewId, the
    // second one more.
    view->setObjectName(QString::number(kTabFirstViewId + GetTabCount()));
    tabs_.push_back(TabWndMember{view, caption.left(kTabCaptionMax), 0, 0});
    LayoutTabs();
    LayoutViews();
    // The first view is shown at once, since setParent hides a widget. Later views wait for
    // SelectTab.
    if (tabs_.size() == 1) {
        view->setEnabled(true);
        view->show();
        emit activeViewChanged(view);
    } else {
        view->setEnabled(false);
        view->hide();
    }
    update();
    return true;
}

QWidget* CTabWnd::GetCurrentView() const {
    return tabs_.empty() ? nullptr : tabs_[static_cast<std::size_t>(current_)].view;
}

QFont CTabWnd::TabFont(bool current) const {
    QFont tabFont = font();
    tabFont.setBold(current);
    return tabFont;
}

void CTabWnd::LayoutViews() {
    // The views share one rectangle, hidden ones included, so a switch needs no new layout.
    const QRect area(kTabViewMargin, kTabViewTop, width() - 2 * kTabViewMargin,
                     height() - kTabViewTop - kTabViewMargin);
    for (const TabWndMember& tab : tabs_) {
        tab.view->setGeometry(area);
    }
}

// Places the tabs side by side. A current caption 50 pixels wide in bold gives 0 to 67 with the
// padding, and a next one of 40 gives 67 to 124. The right edge is exclusive, so neighbours do not
// overlap.
void CTabWnd::LayoutTabs() {
    int x = 0;
    for (int index = 0; index < GetTabCount(); ++index) {
        TabWndMember& tab = tabs_[static_cast<std::size_t>(index)];
        tab.left = x;
        x += QFontMetrics(TabFont(index == current_)).horizontalAdvance(tab.caption) + kTabPadding;
        tab.right = x;
    }
}

void CTabWnd::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        LayoutTabs();
    }
    QWidget::changeEvent(event);
}

void CTabWnd::resizeEvent(QResizeEvent*) {
    LayoutViews();
}

int CTabWnd::HitTest(const QPoint& point) const {
    for (int index = 0; index < GetTabCount(); ++index) {
        const TabWndMember& tab = tabs_[static_cast<std::size_t>(index)];
        // The current tab is drawn two pixels higher than the others, so it can be hit two pixels
        // higher too.
        const int top = index == current_ ? 5 : 7;
        if (point.x() >= tab.left && point.x() < tab.right && point.y() >= top && point.y() <= 27) {
            return index;
        }
    }
    return -1;
}

void CTabWnd::SelectTab(int index) {
    // Also catches the -1 that HitTest returns for a click beside the tabs.
    if (index < 0 || index >= GetTabCount() || index == current_) {
        return;
    }
    // Has to be read before current_ changes, or the old view would stay visible.
    QWidget* old = GetCurrentView();
    old->setEnabled(false);
    old->hide();
    QWidget* view = tabs_[static_cast<std::size_t>(index)].view;
    view->setEnabled(true);
    view->show();
    view->setFocus(Qt::MouseFocusReason);
    current_ = index;
    // The bold caption moves to another tab, which changes the widths and so the spans of the tabs
    // after it.
    LayoutTabs();
    emit activeViewChanged(view);
    update();
}

void CTabWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        SelectTab(HitTest(event->position().toPoint()));
    }
}

void CTabWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const SysColors colours = SysColors::From(palette());
    painter.fillRect(QRect(0, 0, width(), kTabStripHeight), colours.face);
    // Etched line along the top.
    painter.fillRect(QRect(0, 0, width(), 1), colours.shadow);
    painter.fillRect(QRect(0, 1, width(), 1), colours.highlight);
    // The view area: shadow and highlight outside, black and 3D light inside.
    const QRect outer(0, kTabStripHeight, width(), height() - kTabStripHeight);
    Draw3dRect(painter, outer, colours.shadow, colours.highlight);
    Draw3dRect(painter, outer.adjusted(1, 1, -1, -1), kBlack, colours.light);

    // Drawn after the frame of the view area, because the current tab has to paint over part of
    // it.
    for (int index = 0; index < GetTabCount(); ++index) {
        const TabWndMember& tab = tabs_[static_cast<std::size_t>(index)];
        const bool current = index == current_;
        const QFont tabFont = TabFont(current);
        const int x = tab.left;
        const int tabWidth = tab.right - tab.left;
        painter.setFont(tabFont);
        painter.setPen(colours.buttonText);
        if (current) {
            const QRect raised(x, 5, tabWidth, 28 - 5);
            // Reaches to two pixels below the strip, covering both frame lines of the view area,
            // so the current tab looks joined to its view.
            painter.fillRect(raised.adjusted(0, 0, 0, kTabStripHeight - 28 + 2), colours.face);
            painter.fillRect(QRect(x, 5, tabWidth - 2, 1), colours.highlight);
            painter.fillRect(QRect(x, 5, 1, kTabStripHeight - 5 + 2), colours.highlight);
            painter.fillRect(QRect(x + tabWidth - 2, 6, 1, kTabStripHeight - 6 + 2),
                             colours.shadow);
            painter.fillRect(QRect(x + tabWidth - 1, 6, 1, kTabStripHeight - 6 + 2), kBlack);
            painter.drawText(QRect(x + kTextIndent, 6, tabWidth - kTextIndent, 20),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tab.caption);
        } else {
            const QRect framed(x + 1, 7, tabWidth - 2, 26 - 7);
            painter.fillRect(framed, colours.face);
            painter.setPen(kBlack);
            // drawRect puts its right and bottom lines one pixel past the given size, hence the
            // rectangle is made smaller by one to stay inside framed.
            painter.drawRect(framed.adjusted(0, 0, -1, -1));
            painter.setPen(colours.buttonText);
            painter.drawText(QRect(x + kTextIndent, 7, tabWidth - kTextIndent, 20),
                             Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, tab.caption);
        }
    }
}

} // namespace tq::window_classes
