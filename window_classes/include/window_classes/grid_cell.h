#pragma once

#include <QStaticText>
#include <QString>

namespace tq::window_classes {

class GridCellModel;

// One stored cell of the grid: its text and image, and the text as last laid out for drawing.
struct GridCell {
    QString text;
    int image = -1;

    mutable QStaticText layout;
    mutable int layoutWidth = -1; // -1: to be laid out
    mutable int layoutGeneration = -1;
    mutable int shownWidth = 0;
};

} // namespace tq::window_classes
