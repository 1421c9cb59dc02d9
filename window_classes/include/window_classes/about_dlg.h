#pragma once

// The about box: the program's picture over the whole window with its texts drawn on it.

#include <QDialog>
#include <QPixmap>
#include <QStringList>

namespace tq::window_classes {

class CAboutDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 100;

    // The first program's title and lines unless the program gives its own.
    explicit CAboutDlg(
        QWidget* parent = nullptr,
        const QString& title = QStringLiteral("About T&Q Zelka Setup & Control Software"),
        const QStringList& lines = {QStringLiteral("T&Q Zelka Setup & Control Software"),
                                    QStringLiteral("Version 2.0"),
                                    QStringLiteral("T&Q Measurement Systems")});

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap picture_;
};

} // namespace tq::window_classes
