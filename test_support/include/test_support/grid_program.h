#pragma once

// The start of a program that draws or times a program's grids outside the program: a
// registry folder of the run's own (set before the application reads it), numbers in the C
// locale, the toolkit's resources and the program's factory grid layouts imported.

#include "window_classes/grid_columns.h"
#include "window_classes/resources.h"

#include <QApplication>
#include <QTemporaryDir>

#include <clocale>

namespace tq::test_support {

class GridProgram {
public:
    GridProgram(int& argc, char** argv, const window_classes::GridColumnLayout& (*layout)(),
                const QString& factoryDirectory)
        : app_(argc, argv) {
        std::setlocale(LC_NUMERIC, "C");
        window_classes::InitResources();
        window_classes::RestoreFactoryColumns(layout(), factoryDirectory);
    }

private:
    struct OwnRegistry {
        OwnRegistry() {
            qputenv("TQ_REGISTRY_DIR", dir.filePath(QStringLiteral("store")).toLocal8Bit());
        }
        QTemporaryDir dir;
    };

    OwnRegistry registry_;
    QApplication app_;
};

} // namespace tq::test_support
