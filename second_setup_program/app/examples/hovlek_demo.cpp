// hovlek_demo PORT [--screenshots FOLDER]: Hovlek opened on one port, its amplifiers shown in
// both grids once they are found, read and identified. With --screenshots it checks that every
// amplifier found is in the port tree and both grids, changes the first amplifier's second
// channel's gain, sends it with F5, waits for the acknowledgement, keeps a picture of the
// window at each step in FOLDER and ends (exit code 1 when a step failed).

#include "startup_driver.h"

#include "second_setup_program/amp_grid_list_view.h"
#include "second_setup_program/hovlek_grid_cells.h"
#include "second_setup_program/hovlek_grid_columns.h"
#include "second_setup_program/link_view.h"
#include "second_setup_program/program_document.h"

#include "program_core/framework_ids.h"

#include "test_support/demo_arguments.h"

#include "window_classes/dialog_service.h"
#include "window_classes/tab_wnd.h"

#include "com/bstr.h"
#include "com/variant.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QElapsedTimer>
#include <QScreen>
#include <QTest>

#include <cstdio>
#include <optional>

namespace {

using namespace tq::second_setup_program;
namespace window_classes = tq::window_classes;
namespace rv40data = tq::rv40data;

// A message box is a failed step: it is named on the terminal and answered with OK.
class NoMessages final : public window_classes::DialogService {
public:
    window_classes::MessageAnswer
    MessageBox(QWidget*, const window_classes::MessageRequest& request) override {
        std::fprintf(stderr, "hovlek_demo: message \"%s\"\n", qPrintable(request.text));
        failed = true;
        return window_classes::MessageAnswer::Ok;
    }
    QString GetOpenFileName(QWidget*, const window_classes::FileRequest&) override { return {}; }
    QString GetSaveFileName(QWidget*, const window_classes::FileRequest&) override { return {}; }
    bool failed = false;
};

void Shoot(CTQZelkaVRPApp& app, const QString& folder, const QString& name) {
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
    if (!app.GetMainFrame()->grab().save(path)) {
        std::fprintf(stderr, "hovlek_demo: %s cannot be written\n", qPrintable(path));
    }
}

// Each grid's tab, the current one last.
void ShootTabs(CTQZelkaVRPApp& app, const QString& folder) {
    window_classes::CTabWnd* tabs = app.GetMainFrame()->RightPane()->GetTabWnd();
    const int shown = tabs->GetCurrentTab();
    for (int tab = 0; tab < tabs->GetTabCount(); ++tab) {
        tabs->SelectTab(tab);
        Shoot(app, folder, QStringLiteral("grid-%1").arg(tab + 1));
    }
    tabs->SelectTab(shown);
}

// Every amplifier of the port in the port tree with its channels, and its channels' rows in
// both grids; false (and why on the terminal) when not.
bool AllShown(const CTQZelkaVRPDoc& document) {
    if (document.m_ComPorts.size() != 1) {
        std::fprintf(stderr, "hovlek_demo: %zu ports active\n", document.m_ComPorts.size());
        return false;
    }
    const CComPort& port = *document.m_ComPorts[0];
    std::size_t channels = 0;
    for (const CCondAmp* amplifier : port.m_Amplifiers) {
        channels += amplifier->m_Channels.size();
    }
    std::printf("%zu amplifiers with %zu channels found\n", port.m_Amplifiers.size(), channels);
    std::printf("%d operations pending\n", document.GetPendingOperations());
    bool shown = !port.m_Amplifiers.empty() && document.GetPendingOperations() == 0;
    auto* tree = dynamic_cast<CTQZelkaVRPLinkView*>(document.FindView(kLinkView));
    if (tree == nullptr || tree->NodeCount() != 1 + port.m_Amplifiers.size() + channels) {
        std::fprintf(stderr, "hovlek_demo: the port tree misses amplifiers\n");
        shown = false;
    }
    for (const int kind : {kTranSetupView, kAmpSetupView}) {
        auto* view = dynamic_cast<CAmpGridListView*>(document.FindView(kind));
        if (view == nullptr ||
            static_cast<std::size_t>(view->GetListCtrl().GetItemCount()) != channels) {
            std::fprintf(stderr, "hovlek_demo: grid %d misses rows\n", kind);
            shown = false;
        }
    }
    return shown;
}

ComPtr<rv40data::IParameter> Gain(const CAmpChan& channel) {
    ComPtr<rv40data::IParameter> gain;
    if (FAILED(channel.m_pAmplifier->get_Gain(channel.m_nChannel, gain.put()))) {
        return {};
    }
    return gain;
}

// The change the screenshots show: another gain on the first amplifier's second channel,
// written as the grid's drop-down writes a choice.
CAmpChan* ChangeGain(CTQZelkaVRPDoc& document) {
    if (document.m_ComPorts.empty() || document.m_ComPorts[0]->m_Amplifiers.empty()) {
        return nullptr;
    }
    CComPort& port = *document.m_ComPorts[0];
    CAmpChan* channel = port.m_Amplifiers[0]->m_Channels.at(1);
    ComPtr<rv40data::IParameter> gain = Gain(*channel);
    Variant value;
    if (!gain || FAILED(gain->get_Value(&value)) || value.vt != VT_BSTR) {
        return nullptr;
    }
    const QString wanted =
        Utf8FromBstr(value.bstrVal) == "G_10" ? QStringLiteral("G_20") : QStringLiteral("G_10");
    const GridChannel row{channel->m_pAmplifier.get(), channel->m_nChannel, kAmpOnline,
                          port.m_strName};
    if (const ChangeFailure failure = WriteColumn(row, kColGain, wanted)) {
        std::fprintf(stderr, "hovlek_demo: %s\n", qPrintable(*failure));
        return nullptr;
    }
    std::printf("gain of %s channel 2 changed to %s\n", qPrintable(port.m_Amplifiers[0]->m_strName),
                qPrintable(wanted));
    return channel;
}

bool Acknowledged(const CAmpChan& channel) {
    rv40data::PARAMETER_STATE_T state = rv40data::PARAMETER_ERROR;
    const ComPtr<rv40data::IParameter> gain = Gain(channel);
    return gain && SUCCEEDED(gain->get_State(&state)) && state == rv40data::PARAMETER_OK &&
           channel.GetCellState(kColGain) == 0;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<tq::test_support::DemoArguments> arguments =
        tq::test_support::ParseDemoArguments(argc, argv, "hovlek_demo");
    if (!arguments) {
        return 2;
    }
    const int port = arguments->port;
    int qtArgc = 1;
    CTQZelkaVRPApp app(qtArgc, argv, CreateProgramDocument);
    const QString folder = QString::fromLocal8Bit(arguments->screenshots.c_str());
    int result = 0;
    NoMessages messages;
    // The first window a user sees: the frame with the port choice over it.
    const auto atChoice = [&](QDialog&) {
        if (folder.isEmpty()) {
            return;
        }
        QApplication::processEvents();
        if (QScreen* screen = QGuiApplication::primaryScreen()) {
            screen->grabWindow(0).save(QDir(folder).filePath(QStringLiteral("0-start.png")));
        }
    };
    StartUpDriver driver(
        app, {port},
        [&] {
            if (folder.isEmpty()) {
                return;
            }
            window_classes::SetDialogService(&messages);
            QTimer::singleShot(500, [&] {
                CMainFrame& frame = *app.GetMainFrame();
                std::printf("grids filled %lld ms after the port was chosen\n",
                            static_cast<long long>(driver.FilledAtMs() - driver.ChosenAtMs()));
                Shoot(app, folder, QStringLiteral("1-filled"));
                ShootTabs(app, folder);
                if (!AllShown(*driver.Document())) {
                    result = 1;
                }
                // Copy grid takes the current tab's grid, a row a line, cells between tabs: the
                // first cell names the port, the amplifier's position and its serial.
                frame.Router().Execute(tq::program_core::ID_EDIT_COPY);
                const QStringList copied =
                    QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                std::printf("copy grid gave %lld rows, the first \"%s\"\n",
                            static_cast<long long>(copied.size()),
                            qPrintable(copied.value(0).section(QLatin1Char('\t'), 0, 0)));
                CAmpChan* channel = ChangeGain(*driver.Document());
                if (channel == nullptr) {
                    std::fprintf(stderr, "hovlek_demo: no channel to change\n");
                    result = 1;
                    frame.close();
                    return;
                }
                // The gain is a column of the amplifier setup grid.
                frame.RightPane()->GetTabWnd()->SelectTab(1);
                Shoot(app, folder, QStringLiteral("2-changed"));
                frame.activateWindow();
                if (!QTest::qWaitForWindowActive(&frame)) {
                    std::fprintf(stderr, "hovlek_demo: the window does not become active\n");
                }
                QTest::keyClick(&frame, Qt::Key_F5);
                auto* wait = new QTimer(&frame);
                auto* clock = new QElapsedTimer;
                clock->start();
                QObject::connect(wait, &QTimer::timeout, [&, wait, clock, channel] {
                    const bool acknowledged = Acknowledged(*channel);
                    if (!acknowledged && clock->elapsed() < 60000) {
                        return;
                    }
                    wait->stop();
                    delete clock;
                    if (acknowledged) {
                        std::printf("change sent with F5 and acknowledged\n");
                    } else {
                        std::fprintf(stderr, "hovlek_demo: the change was not acknowledged\n");
                        result = 1;
                    }
                    Shoot(app, folder, QStringLiteral("3-acknowledged"));
                    if (messages.failed) {
                        result = 1;
                    }
                    app.GetMainFrame()->close();
                });
                wait->start(50);
            });
        },
        atChoice);
    const int code = app.Run();
    window_classes::SetDialogService(nullptr);
    return code != 0 ? code : result;
}
