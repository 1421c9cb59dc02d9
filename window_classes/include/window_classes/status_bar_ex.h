#pragma once

// CStatusBarEx: a status bar whose panes carry their own colours, fonts and icons, drawn by
// the bar itself (frames, fill, icon, text, grey when disabled, a size grip unless the
// owning window is maximised).

#include "window_classes/image_list.h"

#include <QColor>
#include <QFont>
#include <QStatusBar>

#include <optional>
#include <vector>

namespace tq::window_classes {

// Pane styles, as the indicators are set up.
enum PaneStyle : unsigned {
    kPaneNormal = 0,
    kPaneNoBorders = 1,
    kPanePopOut = 2,
    kPaneDisabled = 4,
    kPaneStretch = 8,
};

// One pane's looks: icon index (-1 none), colours, font (none: the bar's), whether the pane is
// filled with its background colour, whether text is drawn without a background.
struct CStatusPaneInfo {
    CStatusPaneInfo() = default;
    CStatusPaneInfo(QColor background, QColor text, std::optional<QFont> font, bool fill,
                    bool transparent, int icon)
        : icon(icon), background(background), text(text), font(std::move(font)), fill(fill),
          transparent(transparent) {}

    int icon = -1;
    QColor background;
    QColor text;
    std::optional<QFont> font;
    bool fill = false;
    bool transparent = true;
};

class CStatusBarEx : public QStatusBar {
    Q_OBJECT

public:
    explicit CStatusBarEx(QWidget* parent = nullptr);

    // Sets the panes: the command number of each (0 for the message pane, which stretches)
    // and the text that sizes it. Clears the pane records.
    struct Indicator {
        int id = 0;
        QString widthText;
    };
    void SetIndicators(const std::vector<Indicator>& indicators);
    int GetPaneCount() const { return static_cast<int>(panes_.size()); }
    int CommandToIndex(int id) const;
    int GetItemID(int pane) const;
    void SetPaneText(int pane, const QString& text);
    QString GetPaneText(int pane) const;
    void SetPaneStyle(int pane, unsigned style);
    unsigned GetPaneStyle(int pane) const;
    QRect GetItemRect(int pane) const;

    // Appends a pane record (the frame adds one per indicator).
    void AddPaneInfoEx(const CStatusPaneInfo& info);
    // The pane's record, null for a pane outside 0 .. count - 1; change it in place.
    CStatusPaneInfo* GetPaneInfoEx(int pane);
    // Copies background, text colour and font of info into the pane's record; a null info
    // resets the pane to the 3D face and menu-text colours.
    void SetPaneInfoEx(int pane, const CStatusPaneInfo* info);

    const CImageList& Icons() const { return icons_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Pane {
        int id = 0;
        QString widthText;
        QString text;
        unsigned style = kPaneNormal;
        QRect rect;
    };
    void LayoutPanes();
    void DrawPane(QPainter& painter, int pane) const;
    void DrawSizeGrip(QPainter& painter) const;

    std::vector<Pane> panes_;
    std::vector<CStatusPaneInfo> infos_;
    QFont defaultFont_;
    CImageList icons_;
};

} // namespace tq::window_classes
