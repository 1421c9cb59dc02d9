/*
 * Keeps a main window's position, minimised and maximised state and bar layout in the profile
 * between sessions. The first ActivateFrame reads the placement, moves it onto a screen if needed,
 * restores the bars and shows the window; later calls just show it. An accepted close saves
 * everything in one batch, and the destructor does so for an activated window that was not saved
 * before. The free functions convert between the stored text and the placement.
 */
#include "window_classes/persist_frame.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>

#include <charconv>
#include <string>

namespace tq::window_classes {

namespace {

const QString kSection = QStringLiteral("Window size");
const QString kBarSection = QStringLiteral("Bar State");

} // namespace

// A 300 by 200 rectangle at 10, 20 has right() 309 and bottom() 219, so it is stored as "0010 0020
// 0310 0220".
QString FormatPlacementRect(const QRect& rect) {
    // Right and bottom are one past the rectangle, as the stored form has always had them.
    return QString::asprintf("%04d %04d %04d %04d", rect.left(), rect.top(), rect.right() + 1,
                             rect.bottom() + 1);
}

// Expects exactly four integers separated by blanks; missing numbers, trailing text, overflow or
// an empty area give kDefaultFrameRect.
QRect ParsePlacementRect(const QString& text) {
    const std::string bytes = text.toStdString();
    int numbers[4] = {};
    const char* at = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    for (int& number : numbers) {
        // std::from_chars does not skip leading blanks itself.
        while (at < end && (*at == ' ' || *at == '\t')) {
            ++at;
        }
        const auto [next, error] = std::from_chars(at, end, number);
        if (error != std::errc() || next == at) {
            return kDefaultFrameRect;
        }
        at = next;
    }
    while (at < end && (*at == ' ' || *at == '\t')) {
        ++at;
    }
    if (at != end || numbers[2] <= numbers[0] || numbers[3] <= numbers[1]) {
        return kDefaultFrameRect;
    }
    // Undoes the one added on writing: 310 and 220 become the inclusive corner 309, 219.
    return QRect(QPoint(numbers[0], numbers[1]), QPoint(numbers[2] - 1, numbers[3] - 1));
}

FramePlacement ReadPlacement(const Profile& profile) {
    FramePlacement placement;
    placement.normal = ParsePlacementRect(profile.GetProfileString(kSection, "Rect"));
    placement.minimised = profile.GetProfileInt(kSection, "icon", 0) != 0;
    placement.maximised = profile.GetProfileInt(kSection, "max", 0) != 0;
    return placement;
}

void AddPlacement(ProfileBatch& batch, const FramePlacement& placement) {
    batch.WriteProfileString(kSection, "Rect", FormatPlacementRect(placement.normal));
    batch.WriteProfileInt(kSection, "icon", placement.minimised ? 1 : 0);
    batch.WriteProfileInt(kSection, "max", placement.maximised ? 1 : 0);
}

bool WritePlacement(const Profile& profile, const FramePlacement& placement) {
    ProfileBatch batch(profile);
    AddPlacement(batch, placement);
    return batch.Commit();
}

// A rectangle that touches the available area of some screen is kept as it is, even if partly
// outside. Otherwise it moves to the primary screen, 10 pixels in from the top left, and shrinks
// if necessary: 2500 by 800 on a 1920 by 1040 area becomes 1910 by 800.
QRect FitOnScreens(const QRect& rect) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.isEmpty()) {
        return rect;
    }
    for (const QScreen* screen : screens) {
        if (screen->availableGeometry().intersects(rect)) {
            return rect;
        }
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    QRect fitted(area.topLeft() + QPoint(10, 10),
                 rect.size().boundedTo(area.size() - QSize(10, 10)));
    return fitted;
}

QRect CentredOnScreen(const QSize& size) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return QRect(kDefaultFrameRect.topLeft(), size);
    }
    // The margin leaves room for the window manager's frame around the window.
    const QRect area = screen->availableGeometry().adjusted(20, 40, -20, -20);
    QRect centred(QPoint(), size.boundedTo(area.size()));
    centred.moveCenter(area.center());
    return centred;
}

CPersistFrame::CPersistFrame(Profile profile, QWidget* parent)
    : QMainWindow(parent), profile_(std::move(profile)) {}

CPersistFrame::~CPersistFrame() {
    // A window never activated has no placement of its own, and saving it would overwrite the
    // stored one.
    if (!firstActivation_ && !saved_) {
        SavePlacement();
    }
}

void CPersistFrame::ActivateFrame() {
    if (!firstActivation_) {
        show();
        return;
    }
    firstActivation_ = false;
    FramePlacement placement = ReadPlacement(profile_);
    // Nothing stored yet: the size the frame's content asks for (the stored form is unchanged).
    if (profile_.GetProfileString(kSection, "Rect").isEmpty()) {
        placement.normal = CentredOnScreen(FirstStartSize());
    }
    // Set before any minimised or maximised state, so that the window has this rectangle to return
    // to. The bars must already exist at this point, since restoreState can only arrange those it
    // finds.
    setGeometry(FitOnScreens(placement.normal));
    if (const std::optional<QByteArray> state = profile_.GetProfileBinary(kBarSection, "State")) {
        restoreState(*state);
    }
    if (placement.minimised) {
        setAttribute(Qt::WA_ShowWithoutActivating);
        // Both flags together let a window that was maximised before being minimised come back
        // maximised.
        setWindowState(placement.maximised ? Qt::WindowMinimized | Qt::WindowMaximized
                                           : Qt::WindowMinimized);
        show();
        setAttribute(Qt::WA_ShowWithoutActivating, false);
    } else if (placement.maximised) {
        showMaximized();
    } else {
        showNormal();
    }
}

FramePlacement CPersistFrame::CurrentPlacement() const {
    FramePlacement placement;
    const Qt::WindowStates state = windowState();
    // While minimised or maximised, geometry() is not the size to restore, so normalGeometry() is
    // stored unless it is invalid.
    placement.normal =
        (state & (Qt::WindowMinimized | Qt::WindowMaximized)) != 0 ? normalGeometry() : geometry();
    if (!placement.normal.isValid()) {
        placement.normal = geometry();
    }
    placement.minimised = (state & Qt::WindowMinimized) != 0;
    placement.maximised = (state & Qt::WindowMaximized) != 0;
    return placement;
}

void CPersistFrame::SavePlacement() {
    saved_ = true;
    ProfileBatch batch(profile_);
    AddPlacement(batch, CurrentPlacement());
    batch.WriteProfileBinary(kBarSection, "State", saveState());
    batch.Commit();
}

void CPersistFrame::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    // A refused close leaves the window open, so its placement is not final yet.
    if (event->isAccepted()) {
        SavePlacement();
    }
}

} // namespace tq::window_classes
