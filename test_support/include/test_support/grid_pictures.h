#pragma once

// The pictures of a program's grid views, one a tab (run under a virtual display).

#include <QApplication>
#include <QDir>
#include <QTabWidget>
#include <QTest>

#include <cstdio>
#include <initializer_list>

namespace tq::test_support {

// Each tab in turn, settled, saved into out under its name; false when a picture failed.
inline bool SaveTabPictures(QTabWidget& tabs, const QDir& out,
                            std::initializer_list<const char*> names) {
    bool ok = true;
    int tab = 0;
    for (const char* name : names) {
        tabs.setCurrentIndex(tab++);
        for (int i = 0; i < 10; ++i) {
            QApplication::processEvents();
            QTest::qWait(20);
        }
        const bool saved = tabs.grab().save(out.filePath(QString::fromLatin1(name)));
        std::printf("%s %s\n", saved ? "wrote" : "FAILED", name);
        ok = ok && saved;
    }
    return ok;
}

} // namespace tq::test_support
