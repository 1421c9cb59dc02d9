// zelka_vrp_demo PORT [--screenshots FOLDER]: TQZelkaVRP opened on one port, its amplifiers
// shown in the grids. With --screenshots it checks that every amplifier found is in the port
// tree and the three grids, changes the first amplifier's second channel's cable length,
// sends it, waits for the acknowledgement, copies the amplifiers into a new setup file, saves
// it in FOLDER (under a name with a blank, "#" and "%"), closes and reopens it, keeps a
// picture of the window at each step in FOLDER and ends (exit code 1 when a step failed).

#include "startup_driver.h"

#include "app/program_document.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/file_view.h"
#include "setup_program/program_views.h"

#include "setup_program/update_hints.h"
#include "window_classes/dialog_service.h"
#include "window_classes/grid_list_ctrl.h"
#include "window_classes/in_place_edit.h"
#include "window_classes/tab_wnd.h"

#include "com/variant.h"
#include "test_support/demo_arguments.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>

#include <cstdio>

namespace {

using namespace tq::setup_program;
namespace window_classes = tq::window_classes;

// The file dialogs answered with the setup file's path; a message box is a failed step.
class FileDialogs final : public window_classes::DialogService {
public:
    explicit FileDialogs(QString path) : path_(std::move(path)) {}
    window_classes::MessageAnswer
    MessageBox(QWidget*, const window_classes::MessageRequest& request) override {
        std::fprintf(stderr, "zelka_vrp_demo: message \"%s\"\n", qPrintable(request.text));
        failed = true;
        return window_classes::MessageAnswer::Ok;
    }
    QString GetOpenFileName(QWidget*, const window_classes::FileRequest&) override { return path_; }
    QString GetSaveFileName(QWidget*, const window_classes::FileRequest&) override { return path_; }
    bool failed = false;

private:
    QString path_;
};

// Copies the port's amplifiers into a new file, saves, closes and reopens it: the reopened
// file holds a data set for each amplifier.
bool SaveAndReopen(CTQZelkaVRPDoc& document, const QString& path) {
    auto* files = static_cast<CTQZelkaVRPFileView*>(document.FindView(kFileView));
    files->NewFile();
    CZelkaFile* file = document.m_ZelkaFiles.back();
    const std::vector<CCondAmp*>& amplifiers = document.m_ComPorts.at(0)->m_Amplifiers;
    for (CCondAmp* amplifier : amplifiers) {
        files->CopyAmplifierIntoFile(*amplifier, *file);
    }
    if (!files->SaveFile(file)) {
        std::fprintf(stderr, "zelka_vrp_demo: the setup file was not saved\n");
        return false;
    }
    files->SelectItem(file);
    files->OnFileClose();
    if (!document.m_ZelkaFiles.empty()) {
        std::fprintf(stderr, "zelka_vrp_demo: the setup file stayed open\n");
        return false;
    }
    if (const std::optional<QString> error = document.OpenSetupFile(path)) {
        std::fprintf(stderr, "zelka_vrp_demo: %s\n", qPrintable(*error));
        return false;
    }
    const std::size_t dataSets =
        document.m_ZelkaFiles.empty() ? 0 : document.m_ZelkaFiles[0]->m_Amplifiers.size();
    std::printf("setup file reopened with %zu data sets\n", dataSets);
    return dataSets == amplifiers.size();
}

void Shoot(app::CTQZelkaVRPApp& app, const QString& folder, const QString& name) {
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!app.GetMainFrame()->grab().save(path)) {
        std::fprintf(stderr, "zelka_vrp_demo: %s cannot be written\n", qPrintable(path));
    }
}

// Each grid's tab at its factory widths, then the text editor open on the first sensitivity.
void ShootTabsAndEditor(app::CTQZelkaVRPApp& app, const QString& folder) {
    window_classes::CTabWnd* tabs = app.GetMainFrame()->RightPane()->GetTabWnd();
    const int shown = tabs->GetCurrentTab();
    for (int tab = 0; tab < tabs->GetTabCount(); ++tab) {
        tabs->SelectTab(tab);
        QApplication::processEvents();
        Shoot(app, folder, QStringLiteral("grid-%1").arg(tab + 1));
    }
    tabs->SelectTab(shown);
    auto* view = dynamic_cast<CAmpGridListView*>(tabs->GetCurrentView());
    if (view == nullptr) {
        return;
    }
    CAmpGridListCtrl& grid = view->GetListCtrl();
    const int column = grid.FindCodeColumn(kColSensitivity);
    if (column < 0 || grid.GetItemCount() < 2) {
        return;
    }
    if (window_classes::CInPlaceEdit* editor =
            grid.ShowInPlaceEdit(1, column, grid.GetItemText(1, column))) {
        QApplication::processEvents();
        Shoot(app, folder, QStringLiteral("editor"));
        editor->Cancel();
    }
}

// The change the screenshots show: 25 m of cable on the first amplifier's second channel.
CAmpChan* ChangeCableLength(CTQZelkaVRPDoc& document) {
    if (document.m_ComPorts.empty() || document.m_ComPorts[0]->m_Amplifiers.empty()) {
        return nullptr;
    }
    CCondAmp& amplifier = *document.m_ComPorts[0]->m_Amplifiers[0];
    CAmpChan* channel = amplifier.m_Channels.at(amplifier.m_Channels.size() > 1 ? 1 : 0);
    ComPtr<IParameter> cable;
    if (channel->m_pTransducer == nullptr ||
        FAILED(channel->m_pTransducer->get_CableLength(cable.put())) ||
        FAILED(cable->put_Value(Variant("25")))) {
        return nullptr;
    }
    return channel;
}

// Every amplifier of the port in the port tree with its channels, and its channels' rows in
// each grid; false (and why on the terminal) when not.
bool AllShown(CTQZelkaVRPDoc& document) {
    if (document.m_ComPorts.size() != 1) {
        std::fprintf(stderr, "zelka_vrp_demo: %zu ports active\n", document.m_ComPorts.size());
        return false;
    }
    const CComPort& port = *document.m_ComPorts[0];
    std::size_t channels = 0;
    for (const CCondAmp* amplifier : port.m_Amplifiers) {
        channels += amplifier->m_Channels.size();
    }
    std::printf("%zu amplifiers with %zu channels found\n", port.m_Amplifiers.size(), channels);
    bool shown = !port.m_Amplifiers.empty();
    auto* tree = static_cast<CItemTreeView*>(document.FindView(kLinkView));
    if (tree == nullptr || tree->NodeCount() != 1 + port.m_Amplifiers.size() + channels) {
        std::fprintf(stderr, "zelka_vrp_demo: the port tree misses amplifiers\n");
        shown = false;
    }
    for (const int kind : {kTranSetupView, kAmpSetupView, kTestSetupView}) {
        auto* view = static_cast<CAmpGridListView*>(document.FindView(kind));
        if (view == nullptr ||
            static_cast<std::size_t>(view->GetGridCtrl()->GetItemCount()) != channels) {
            std::fprintf(stderr, "zelka_vrp_demo: grid %d misses rows\n", kind);
            shown = false;
        }
    }
    return shown;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<tq::test_support::DemoArguments> arguments =
        tq::test_support::ParseDemoArguments(argc, argv, "zelka_vrp_demo");
    if (!arguments) {
        return 2;
    }
    const int port = arguments->port;
    int qtArgc = 1;
    app::CTQZelkaVRPApp app(qtArgc, argv, app::CreateProgramDocument);
    const QString folder = QString::fromLocal8Bit(arguments->screenshots.c_str());
    int result = 0;
    app::StartUpDriver driver(app, {port}, [&] {
        // The demo's settings are new each time: the window opens at its first-start size.
        if (folder.isEmpty()) {
            return;
        }
        QTimer::singleShot(500, [&] {
            Shoot(app, folder, QStringLiteral("1-filled"));
            ShootTabsAndEditor(app, folder);
            if (!AllShown(*driver.Document())) {
                result = 1;
            }
            CAmpChan* channel = ChangeCableLength(*driver.Document());
            if (channel == nullptr) {
                std::fprintf(stderr, "zelka_vrp_demo: no channel to change\n");
                result = 1;
                app.GetMainFrame()->close();
                return;
            }
            Shoot(app, folder, QStringLiteral("2-changed"));
            app.GetMainFrame()->Router().Execute(ID_SEND_CHANGED_PARAMS);
            auto* wait = new QTimer(app.GetMainFrame());
            auto* clock = new QElapsedTimer;
            clock->start();
            QObject::connect(wait, &QTimer::timeout, [&, wait, clock, channel] {
                const bool acknowledged = channel->GetCellState(kColCableLength) == 0;
                if (!acknowledged && clock->elapsed() < 60000) {
                    return;
                }
                wait->stop();
                delete clock;
                if (!acknowledged) {
                    std::fprintf(stderr, "zelka_vrp_demo: the change was not acknowledged\n");
                    result = 1;
                }
                Shoot(app, folder, QStringLiteral("3-acknowledged"));
                const QString path = QDir(folder).filePath(QStringLiteral("demo setup #1 %x.zlk"));
                FileDialogs dialogs(path);
                window_classes::DialogService* previous =
                    window_classes::SetDialogService(&dialogs);
                if (!SaveAndReopen(*driver.Document(), path) || dialogs.failed) {
                    result = 1;
                }
                Shoot(app, folder, QStringLiteral("4-reopened"));
                app.GetMainFrame()->close();
                window_classes::SetDialogService(previous);
            });
            wait->start(50);
        });
    });
    const int code = app.Run();
    return code != 0 ? code : result;
}
