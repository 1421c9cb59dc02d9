// Shows the message log window with a few rows and saves a picture of it:
//   msglog_screenshot out.png
#include "msg_log_dlg.h"

#include <QApplication>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    // Has to exist before the window, because Qt widgets cannot be made without a QApplication.
    QApplication app(argc, argv);
    using tq::msglog::MakeLogRow;
    const std::tm now = tq::msglog::LocalTimeNow();
    tq::msglog::CMsgLogDlg window;
    window.AddRows({
        MakeLogRow(now, 3, -1, -1, 910, "Amplifier 2 does not answer; it is taken offline\n"),
        MakeLogRow(now, 3, 1, 2, 0, "Overload [00101]"),
        MakeLogRow(now, 3, 1, 0, 903, "Unexpected answer \"I_C_1:T_S 1E-11\"\r\n"),
        MakeLogRow(now, 4, 2, 1, 0, "Mounted resonance 38.2 kHz, deviation -1.5 %"),
    });
    window.MakeVisible();
    window.resize(560, 200);
    // Stays 1 unless the picture is saved, so a failed save ends in a non-zero exit code.
    int result = 1;
    // Runs inside the event loop, half a second after it starts, which leaves the window time to
    // be laid out and painted.
    QTimer::singleShot(500, [&] {
        result = window.grab().save(QString::fromLocal8Bit(argv[1])) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return result;
}
