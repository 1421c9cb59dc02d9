#pragma once

// The factory layouts' width tests of both programs: every column of a grid is at least as
// wide as its heading and the longest texts its cells can show.

#include "test_support/grid_widths.h"

#include "window_classes/grid_columns.h"

#include <QFontMetrics>
#include <QString>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tq::test_support {

// The headings with an image: the two columns that lead every grid and the named ones.
inline bool HasHeadingImage(const window_classes::GridColumnLayout& layout,
                            const QString& heading) {
    const qsizetype index = layout.catalogue.indexOf(heading);
    return (index == 0 || index == 1) ||
           std::any_of(layout.namedHeaderImages.begin(), layout.namedHeaderImages.end(),
                       [&](const auto& named) { return named.first == heading; });
}

inline void ExpectWidthsFit(const window_classes::GridColumnSet& columns, const QFontMetrics& cells,
                            const QFontMetrics& headings,
                            const std::map<QString, ColumnTexts>& longest) {
    for (const window_classes::METACOLUMN& column : columns.Descriptors()) {
        const auto texts = longest.find(column.pszText);
        ASSERT_NE(texts, longest.end()) << column.pszText.toStdString();
        const ColumnNeed need =
            NeededWidth(cells, headings, column.pszText,
                        HasHeadingImage(columns.Layout(), column.pszText), texts->second);
        EXPECT_GE(column.cx, need.width)
            << columns.GridName().toStdString() << " \"" << column.pszText.toStdString()
            << "\" cuts \"" << need.widest.toStdString() << "\" (needs " << need.width << ")";
    }
}

} // namespace tq::test_support
