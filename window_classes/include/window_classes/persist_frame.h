#pragma once

// CPersistFrame: a main window that comes back at the size, position and state it was left
// in. Profile section "Window size": "Rect" ("%04d %04d %04d %04d": left, top, right, bottom
// of the normal-state rectangle), "icon" (1 when minimised) and "max" (1 when maximised, or
// minimised from maximised). The tool bar layout is kept in section "Bar State".

#include "window_classes/profile.h"

#include <QMainWindow>
#include <QRect>
#include <QString>

namespace tq::window_classes {

struct FramePlacement {
    QRect normal;
    bool minimised = false;
    bool maximised = false; // with minimised: restores to maximised

    bool operator==(const FramePlacement&) const = default;
};

inline const QRect kDefaultFrameRect{QPoint(10, 10), QPoint(499, 399)}; // right 500, bottom 400

// "Rect" both ways. The stored text is read as four whitespace-separated numbers, so that
// coordinates beyond four digits (screens left of or above the first) survive; any other text
// gives the default rectangle.
QString FormatPlacementRect(const QRect& rect);
QRect ParsePlacementRect(const QString& text);

FramePlacement ReadPlacement(const Profile& profile);
bool WritePlacement(const Profile& profile, const FramePlacement& placement);
void AddPlacement(ProfileBatch& batch, const FramePlacement& placement);

// The rectangle moved (and if need be shrunk) onto the screens' area when it lies off them.
QRect FitOnScreens(const QRect& rect);
// A rectangle of this size, at most the primary screen's available area less a margin, in the
// middle of that area.
QRect CentredOnScreen(const QSize& size);

class CPersistFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CPersistFrame(Profile profile, QWidget* parent = nullptr);
    ~CPersistFrame() override;

    // Shows the frame: the first time at its stored placement, later as show does.
    void ActivateFrame();
    // Stores placement and tool bar layout (done when the frame closes).
    void SavePlacement();
    // The placement the frame has now.
    FramePlacement CurrentPlacement() const;

    const Profile& GetProfile() const { return profile_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The size of the first start, when no placement is stored (bounded to the screen).
    virtual QSize FirstStartSize() const { return kDefaultFrameRect.size(); }

private:
    Profile profile_;
    bool firstActivation_ = true;
    bool saved_ = false;
};

} // namespace tq::window_classes
