// A tiny program on the application base, for the single-instance tests: the first instance
// prints "first" and shows a minimised window; a raise request makes it print
// "raised <state>" (with " over dialog" while a modal dialog is open: TQ_PROBE_MODAL=1 opens
// one at start, as the port selection does). A later start prints "second" and ends at once
// with exit code 0.
#include "window_classes/app_base.h"

#include <QCoreApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

class ProbeApp final : public tq::window_classes::CWinAppBase {
public:
    ProbeApp(int& argc, char** argv)
        : CWinAppBase(argc, argv, "Probe Window Title\n\nProbe Doc", "Probe", "probe.chm") {}

    bool InitInstance() override {
        if (!GetSingleInstance().Create(GetDocumentString())) {
            std::puts("second");
            std::fflush(stdout);
            return false;
        }
        window_.setWindowTitle(GetMainTitle());
        window_.resize(300, 200);
        window_.showMinimized();
        GetSingleInstance().SetMainWindow(&window_);
        QObject::connect(&GetSingleInstance(), &tq::window_classes::CSingleInstance::raiseRequested,
                         [this](bool overModal) {
                             std::printf("raised %s%s\n",
                                         window_.isMinimized() ? "minimised" : "normal",
                                         overModal ? " over dialog" : "");
                             std::fflush(stdout);
                         });
        std::puts("first");
        std::fflush(stdout);
        if (qEnvironmentVariableIntValue("TQ_PROBE_MODAL") == 1) {
            QTimer::singleShot(0, [this] {
                QDialog dialog(&window_);
                dialog.setWindowTitle("Select Active Port(s)");
                QTimer::singleShot(0, [] {
                    std::puts("dialog");
                    std::fflush(stdout);
                });
                dialog.exec();
            });
        }
        return true;
    }

private:
    QWidget window_;
};

} // namespace

int main(int argc, char** argv) {
    // TQ_PROBE_QUIT_MS: the first instance ends its event loop after so long and then takes
    // TQ_PROBE_CLOSING_MS to go, as a program closing its ports does.
    const int quitMs = qEnvironmentVariableIntValue("TQ_PROBE_QUIT_MS");
    ProbeApp app(argc, argv);
    if (quitMs > 0) {
        QTimer::singleShot(quitMs, [] { QCoreApplication::quit(); });
    }
    const int result = app.Run();
    if (quitMs > 0) {
        std::puts("closing");
        std::fflush(stdout);
        std::this_thread::sleep_for(
            std::chrono::milliseconds(qEnvironmentVariableIntValue("TQ_PROBE_CLOSING_MS")));
    }
    return result;
}
