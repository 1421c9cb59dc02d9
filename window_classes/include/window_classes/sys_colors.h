#pragma once

// The system colours the window classes draw with, taken from the widget's palette (so a
// palette change repaints them as the desktop's colour change did).

#include <QColor>
#include <QPalette>

namespace tq::window_classes {

struct SysColors {
    QColor face;       // 3D face
    QColor shadow;     // 3D shadow
    QColor highlight;  // 3D highlight
    QColor light;      // 3D light
    QColor buttonText; // button text
    QColor menuText;   // menu text
    QColor window;     // window background

    static SysColors From(const QPalette& palette) {
        return SysColors{palette.color(QPalette::Button),     palette.color(QPalette::Dark),
                         palette.color(QPalette::Light),      palette.color(QPalette::Midlight),
                         palette.color(QPalette::ButtonText), palette.color(QPalette::WindowText),
                         palette.color(QPalette::Base)};
    }
};

inline constexpr QColor kBlack{0, 0, 0};
inline constexpr QColor kDisabledText{128, 128, 128};

} // namespace tq::window_classes
