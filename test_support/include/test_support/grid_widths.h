#pragma once

// What a grid column needs so that its heading and its cells show whole, measured as the
// toolkit's grid and flat header paint them; the factory layouts' width tests use it.

#include "window_classes/flat_header_ctrl.h"

#include <QFontMetrics>
#include <QString>
#include <QStringList>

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

// The longest texts a column shows, and how many images stand before them.
struct ColumnTexts {
    QStringList texts;
    int images = 0;
};

struct ColumnNeed {
    int width = 0;
    QString widest; // the text that needs the width: the heading when no cell is wider
};

// What a column needs to show its heading and every one of its longest texts whole.
inline ColumnNeed NeededWidth(const QFontMetrics& cells, const QFontMetrics& headings,
                              const QString& heading, bool headingImage, const ColumnTexts& texts) {
    ColumnNeed need{HeadingWidth(headings, heading, headingImage), heading};
    for (const QString& text : texts.texts) {
        const int width = CellWidth(cells, text, texts.images);
        if (width > need.width) {
            need.width = width;
            need.widest = text;
        }
    }
    return need;
}

} // namespace tq::test_support
