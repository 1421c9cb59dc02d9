// Draws the main frame over a document that has found its amplifiers and saves it as a PNG
// (run under a virtual display: frame_screenshot out.png).

#include "frame/frame_document.h"
#include "frame/main_frame.h"

#include "window_classes/document.h"
#include "window_classes/resources.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>

namespace {

using tq::setup_program::frame::FrameDocument;

// Gives fixed answers for a finished scan with port 1 active and monitoring on. The commands do
// nothing, so the picture depends on no device.
class ScannedDocument : public FrameDocument {
public:
    bool IsScanComplete() const override { return true; }
    bool IsAnyPortProbing() const override { return false; }
    bool IsPortActive(int port) const override { return port == 1; }
    bool IsPortProbing(int) const override { return false; }
    bool IsMonitoringAll() const override { return true; }
    bool IsAnyMonitoring() const override { return true; }
    bool IsBacklightAll() const override { return false; }
    bool IsCICQueueEmpty() const override { return true; }
    bool IsCICWaiting() const override { return false; }
    int FilesWithDataSets() const override { return 0; }
    void AddPort(int) override {}
    void RescanPort(int) override {}
    void RescanAllPorts() override {}
    void RescanSelectedPort() override {}
    void SendChangedParameters() override {}
    void SetMonitoringAll(bool) override {}
    void ResetPeakHold() override {}
    void ResetOverloads() override {}
    void UpdateTransducerIDs() override {}
    void ToggleBacklights() override {}
    void OnDisplayContrast() override {}
    void PerformMRT() override {}
    void CopyMRTResults() override {}
    void PerformCIC() override {}
    void ContinueCIC() override {}
    void CancelCIC() override {}
    void SaveAllFiles() override {}
    bool SaveModifiedFiles() override { return true; }
    std::optional<QString> OpenSetupFile(const QString&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    // A store of its own, so that no user setting changes the picture or is changed by it.
    QTemporaryDir store;
    // Set before the application, the frame and its Profile exist, so that none of them looks for
    // the store elsewhere first. The directory is removed when store goes out of scope at the end
    // of main, after the objects declared below it are gone.
    setenv("TQ_REGISTRY_DIR", store.path().toLocal8Bit().constData(), 1);
    QApplication app(argc, argv);
    // On Unix QApplication sets the locale from the environment, so this must come after it; C
    // number functions then keep the point as decimal sign.
    std::setlocale(LC_NUMERIC, "C");
    tq::window_classes::InitResources();
    tq::window_classes::CDocument document;
    ScannedDocument state;
    tq::setup_program::frame::CMainFrame frame(
        tq::window_classes::Profile(QStringLiteral("T&Q\\Zelka VRP"), QStringLiteral("Zelka VRP")),
        document, state, nullptr,
        QStringLiteral("Tavlund & Qorr Zelka Setup & Control Software Type Wx31"));
    frame.resize(900, 560);
    frame.ActivateFrame();
    // The size is set again in case activation changed it.
    frame.resize(900, 560);
    frame.SetTransferring(true);
    frame.SetMessageText(QStringLiteral("Working..."));
    frame.Router().UpdateCommandUI();
    const QString out = QString::fromLocal8Bit(argv[1]);
    // The timer can fire only once exec() runs, which gives the frame about 300 ms of events to
    // lay out and paint. The lambda captures by reference, which holds because out, frame and app
    // live until main returns.
    QTimer::singleShot(300, [&] {
        frame.grab().save(out);
        app.quit();
    });
    return app.exec();
}
