#pragma once

// The small dialogs' pictures, drawn by the program itself.

#include <QPixmap>

namespace tq::window_classes::pictures {

QPixmap ColourCodes();       // the cell colour states
QPixmap OverloadPositions(); // the boxes of the overload and peak level cells
QPixmap AboutPicture();

} // namespace tq::window_classes::pictures
