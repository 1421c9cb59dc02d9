// A tiny program on the application base, for the single-instance tests: the first instance
// prints "first" and shows a minimised window; a raise request makes it print
// "raised <state>". A later start prints "second" and ends at once with exit code 0.
#include "window_classes/app_base.h"

#include <QWidget>

#include <cstdio>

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
        QObject::connect(
            &GetSingleInstance(), &tq::window_classes::CSingleInstance::raiseRequested, [this] {
                std::printf("raised %s\n", window_.isMinimized() ? "minimised" : "normal");
                std::fflush(stdout);
            });
        std::puts("first");
        std::fflush(stdout);
        return true;
    }

private:
    QWidget window_;
};

} // namespace

int main(int argc, char** argv) {
    ProbeApp app(argc, argv);
    return app.Run();
}
