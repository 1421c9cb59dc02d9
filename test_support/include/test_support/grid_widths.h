#pragma once

// What a grid column needs so that its heading and its cells show whole, measured as the
// toolkit's grid and flat header paint them; the factory layouts' width tests use it.

#include "window_classes/flat_header_ctrl.h"

#include <QFontMetrics>
#include <QString>

namespace tq::test_support {

inline constexpr int kGridImageWidth = 16;

// A cell: its images, two blanks of margin on each side.
inline int CellWidth(const QFontMetrics& metrics, const QString& text, int images) {
    const int margin = 2 * metrics.horizontalAdvance(u' ');
    return images * kGridImageWidth + (images > 0 ? margin / 2 : margin) +
           metrics.horizontalAdvance(text) + margin + 1;
}

// A heading: its spacing, the image, the separator.
inline int HeadingWidth(const QFontMetrics& metrics, const QString& text, bool image) {
    return 2 * window_classes::kHeaderSpacing +
           (image ? kGridImageWidth + window_classes::kHeaderSpacing : 0) +
           metrics.horizontalAdvance(text) + 2;
}

} // namespace tq::test_support
