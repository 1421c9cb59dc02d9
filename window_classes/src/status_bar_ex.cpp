/*
 * Draws a status bar made of its own panes instead of child widgets. SetIndicators creates the
 * panes, LayoutPanes gives them rectangles, and paintEvent draws them from those stored
 * rectangles. Extra looks such as icon, font and colours live in a second list, infos_, which is
 * matched to panes_ by position and may be shorter. Changes to width or style therefore need a new
 * layout before the repaint, while a change of text needs the repaint alone.
 */
#include "window_classes/status_bar_ex.h"

#include "window_classes/draw_3d.h"
#include "window_classes/sys_colors.h"

#include <QPainter>

namespace tq::window_classes {

namespace {

constexpr int kPaneGap = 2;
constexpr int kGripWidth = 16;
constexpr int kIconSize = 16;

} // namespace

CStatusBarEx::CStatusBarEx(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // Kept so that DrawPane can return to it after a pane whose info brings its own font.
    defaultFont_ = font();
    icons_.Load(pictures::kStatusIcons, kIconSize, kMagentaKey);
    // The message pane shows fly-by prompts; repaint when they change.
    connect(this, &QStatusBar::messageChanged, this, [this] { update(); });
}

QSize CStatusBarEx::sizeHint() const {
    // Leaves room for the taller of text and icon plus 8 pixels: a font 14 high gives max(14, 16)
    // + 8 = 24.
    return {QStatusBar::sizeHint().width(), std::max(QFontMetrics(font()).height(), kIconSize) + 8};
}

// Drops the extra pane infos as well, so AddPaneInfoEx has to be called again after this.
void CStatusBarEx::SetIndicators(const std::vector<Indicator>& indicators) {
    panes_.clear();
    infos_.clear();
    for (const Indicator& indicator : indicators) {
        Pane pane;
        pane.id = indicator.id;
        pane.widthText = indicator.widthText;
        // Id 0 marks the borderless pane that takes up the spare width; other panes get a fixed
        // width from their widthText.
        pane.style = indicator.id == 0 ? kPaneNoBorders | kPaneStretch : kPaneNormal;
        panes_.push_back(pane);
    }
    LayoutPanes();
    update();
}

int CStatusBarEx::CommandToIndex(int id) const {
    for (int pane = 0; pane < GetPaneCount(); ++pane) {
        if (panes_[static_cast<std::size_t>(pane)].id == id) {
            return pane;
        }
    }
    return -1;
}

int CStatusBarEx::GetItemID(int pane) const {
    return pane >= 0 && pane < GetPaneCount() ? panes_[static_cast<std::size_t>(pane)].id : -1;
}

void CStatusBarEx::SetPaneText(int pane, const QString& text) {
    // An unchanged text causes no repaint, so callers may set it as often as they like.
    if (pane >= 0 && pane < GetPaneCount() && panes_[static_cast<std::size_t>(pane)].text != text) {
        panes_[static_cast<std::size_t>(pane)].text = text;
        update(GetItemRect(pane));
    }
}

QString CStatusBarEx::GetPaneText(int pane) const {
    return pane >= 0 && pane < GetPaneCount() ? panes_[static_cast<std::size_t>(pane)].text
                                              : QString();
}

void CStatusBarEx::SetPaneStyle(int pane, unsigned style) {
    if (pane >= 0 && pane < GetPaneCount()) {
        panes_[static_cast<std::size_t>(pane)].style = style;
        LayoutPanes();
        update();
    }
}

unsigned CStatusBarEx::GetPaneStyle(int pane) const {
    return pane >= 0 && pane < GetPaneCount() ? panes_[static_cast<std::size_t>(pane)].style : 0;
}

QRect CStatusBarEx::GetItemRect(int pane) const {
    return pane >= 0 && pane < GetPaneCount() ? panes_[static_cast<std::size_t>(pane)].rect
                                              : QRect();
}

// The info belongs to the pane with the same position in the list: the third call after
// SetIndicators describes pane 2.
void CStatusBarEx::AddPaneInfoEx(const CStatusPaneInfo& info) {
    infos_.push_back(info);
    update();
}

// Returns null for a bad index and for a pane that has no info yet. The pointer goes into a
// vector, so it must not be kept across AddPaneInfoEx or SetIndicators.
CStatusPaneInfo* CStatusBarEx::GetPaneInfoEx(int pane) {
    if (pane < 0 || pane >= GetPaneCount() || pane >= static_cast<int>(infos_.size())) {
        return nullptr;
    }
    return &infos_[static_cast<std::size_t>(pane)];
}

void CStatusBarEx::SetPaneInfoEx(int pane, const CStatusPaneInfo* info) {
    CStatusPaneInfo* target = GetPaneInfoEx(pane);
    if (target == nullptr) {
        return;
    }
    // Null puts the palette colours back but leaves the font as it is.
    if (info == nullptr) {
        const SysColors colours = SysColors::From(palette());
        target->background = colours.face;
        target->text = colours.menuText;
    } else {
        // Only colours and font are taken over; icon, fill and transparent keep the target's
        // values.
        target->background = info->background;
        target->text = info->text;
        target->font = info->font;
    }
    update(GetItemRect(pane));
}

void CStatusBarEx::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    LayoutPanes();
}

// Works in two passes, because the share of a stretching pane is known only after the fixed widths
// are summed. With a 400 wide bar, one stretching pane and fixed panes of 60 and 80, fixed is 2 +
// 62 + 82 = 146 and room is 400 - 16 - 146 = 238. The panes then start at 0, 240 and 302.
void CStatusBarEx::LayoutPanes() {
    const QFontMetrics metrics(font());
    const int top = 2;
    const int height = this->height() - 3;
    int fixed = 0;
    int stretching = 0;
    std::vector<int> widths;
    for (const Pane& pane : panes_) {
        // Width comes from widthText, not from the text shown, so panes do not move when their
        // text changes. Panes with an id also get room for an icon.
        const int width =
            (pane.style & kPaneStretch) != 0
                ? 0
                : metrics.horizontalAdvance(pane.widthText) + 8 + (pane.id != 0 ? kIconSize : 0);
        widths.push_back(width);
        fixed += width + kPaneGap;
        stretching += (pane.style & kPaneStretch) != 0 ? 1 : 0;
    }
    // Clamped at 0, so a narrow bar gives stretching panes no width instead of a negative one.
    const int room = std::max(0, width() - kGripWidth - fixed);
    int x = 0;
    for (std::size_t index = 0; index < panes_.size(); ++index) {
        Pane& pane = panes_[index];
        const int width =
            (pane.style & kPaneStretch) != 0 ? room / std::max(1, stretching) : widths[index];
        pane.rect = QRect(x, top, width, height);
        x += width + kPaneGap;
    }
}

void CStatusBarEx::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const SysColors colours = SysColors::From(palette());
    painter.fillRect(rect(), colours.face);
    for (int pane = 0; pane < GetPaneCount(); ++pane) {
        DrawPane(painter, pane);
    }
    const QWidget* frame = window();
    // A maximised window cannot be resized by its corner, so the grip is left out.
    if (frame == nullptr || !frame->isMaximized()) {
        DrawSizeGrip(painter);
    }
}

void CStatusBarEx::DrawPane(QPainter& painter, int index) const {
    const Pane& pane = panes_[static_cast<std::size_t>(index)];
    const SysColors colours = SysColors::From(palette());
    // Shadow at the top left makes the pane look sunken. The raised look is tried only for panes
    // that carry the no-borders style.
    if ((pane.style & kPaneNoBorders) == 0) {
        Draw3dRect(painter, pane.rect, colours.shadow, colours.highlight);
    } else if ((pane.style & kPanePopOut) != 0) {
        Draw3dRect(painter, pane.rect, colours.highlight, colours.shadow);
    }
    const QRect inside = pane.rect.adjusted(1, 1, -1, -1);
    painter.fillRect(inside, colours.face);
    const CStatusPaneInfo* info = index < static_cast<int>(infos_.size())
                                      ? &infos_[static_cast<std::size_t>(index)]
                                      : nullptr;
    if (info != nullptr && info->fill) {
        painter.fillRect(inside, info->background);
    }
    // Set for each pane, since the painter would otherwise keep the font of the pane drawn before.
    painter.setFont(info != nullptr && info->font ? *info->font : defaultFont_);
    const bool disabled = (pane.style & kPaneDisabled) != 0;
    // Disabled wins over the info's colour, which wins over the palette.
    const QColor text = disabled          ? kDisabledText
                        : info != nullptr ? info->text
                                          : colours.buttonText;
    QRect textRect = inside.adjusted(1, 0, 0, 0);
    if (info != nullptr && info->icon >= 0) {
        icons_.Draw(painter, info->icon,
                    QPoint(inside.left(), inside.top() + (inside.height() - kIconSize) / 2));
        textRect.setLeft(inside.left() + kIconSize + 2);
    }
    QString shown = pane.text;
    // A temporary message covers the text of the first pane; the stored text shows again when the
    // message is cleared.
    if (index == 0 && !currentMessage().isEmpty()) {
        shown = currentMessage();
    }
    // Paints the background just behind the text, clipped to the pane. It follows the choice of
    // the shown text because its width is measured from that.
    if (info != nullptr && !info->transparent) {
        painter.fillRect(
            QRect(textRect.topLeft(), QSize(painter.fontMetrics().horizontalAdvance(shown),
                                            painter.fontMetrics().height()))
                .intersected(textRect),
            info->background);
    }
    painter.setPen(text.isValid() ? text : colours.buttonText);
    painter.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

void CStatusBarEx::DrawSizeGrip(QPainter& painter) const {
    const SysColors colours = SysColors::From(palette());
    const int right = width() - 1;
    const int bottom = height() - 1;
    // Draws a 45 degree line across the bottom right corner; offset 3 runs from 3 pixels left of
    // the corner to 3 pixels above it.
    const auto diagonal = [&](int offset, const QColor& colour) {
        painter.setPen(colour);
        painter.drawLine(QPoint(right - offset, bottom), QPoint(right, bottom - offset));
    };
    for (const int offset : {15, 11, 7, 3}) {
        diagonal(offset, colours.highlight);
    }
    // Two shadow lines follow each highlight line, such as 14 and 13 after 15. Offset 12 stays in
    // the face colour, which gives the ridges their gap.
    for (const int offset : {14, 10, 6, 2, 13, 9, 5, 1}) {
        diagonal(offset, colours.shadow);
    }
}

} // namespace tq::window_classes
