// Pictures of the second program's two trees, as the main window's left column shows them: the
// real second object model on the simulated demonstration chain of three amplifiers, an opened
// data file and a new one filled from the chain, shown amplifiers and data sets, a channel in
// overload and a disabled one, every pop-up, and the chain switched off. Run under a virtual
// display with a screen large enough for the menus:
//   xvfb-run -a -s "-screen 0 1280x1024x24" hovlek_trees_pictures /tmp/hovlek-trees

#include "rows_grid.h"
#include "scripted_dialogs.h"

#include "second_setup_program/file_view.h"
#include "second_setup_program/link_view.h"
#include "second_setup_program/zelka_vrp_doc.h"

#include "program_core/main_frame_base.h"

#include "simulator/chain_config.h"
#include "simulator/pty_simulator.h"
#include "simulator/rv40_chain.h"
#include "test_support/rv40_test_home.h"
#include "test_support/server_registration.h"
#include "window_classes/resources.h"

#include "com/variant.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <clocale>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace tq::second_setup_program;

// Lets the window work until done() or the bound.
bool Pump(const std::function<bool()>& done, int bound = 60000) {
    QDeadlineTimer deadline(bound);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

void Settle() {
    Pump([] { return false; }, 300);
}

class Pictures {
public:
    explicit Pictures(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }
    void Save(const QPixmap& picture, const QString& name) {
        const QString path = folder_ + QLatin1Char('/') + name;
        if (!picture.save(path)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(path));
            ok_ = false;
        } else {
            std::printf("%s\n", qPrintable(path));
        }
    }
    // The screen around the window and the open pop-up (and its open submenu).
    void SaveScreen(const QWidget& window, const std::vector<QWidget*>& popups,
                    const QString& name) {
        QRect area = window.frameGeometry();
        for (const QWidget* popup : popups) {
            area = area.united(popup->geometry());
        }
        Save(QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(),
                                                          area.height()),
             name);
    }
    bool Ok() const { return ok_; }
    const QString& Folder() const { return folder_; }

private:
    QString folder_;
    bool ok_ = true;
};

QPoint AtNode(tq::program_core::CItemTreeView& view, QTreeWidgetItem* node) {
    tq::window_classes::CTreeCtrlEx* tree = view.GetTreeCtrl();
    tree->scrollToItem(node);
    QRect rect = tree->visualItemRect(node);
    return tree->viewport()->mapToGlobal(QPoint(rect.left() + 40, rect.center().y()));
}

} // namespace

int main(int argc, char** argv) {
    Pictures pictures(QString::fromLocal8Bit(argc > 1 ? argv[1] : "/tmp/hovlek-trees"));
    tq::test_support::Rv40TestHome home("tq-hovlek-trees-pictures");
    tq::com::testing::RegistrySandbox store;
    if (tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQMESSAGELOG) != 0 ||
        tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQRV40DATA) != 0) {
        std::fprintf(stderr, "could not register the servers\n");
        return 1;
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    tq::window_classes::InitResources();
    tq::window_classes::testing::ScriptedDialogs dialogs; // answers OK

    auto chain = std::make_shared<tq::sim::Rv40Chain>(
        tq::sim::ParseRv40ChainConfig(tq::sim::Rv40DemoChain()));
    tq::sim::PtyOptions options;
    options.registerPort = true;
    tq::sim::PtySimulator pty(chain, options);

    auto doc = std::make_unique<CTQZelkaVRPDoc>([] { std::fprintf(stderr, "no controller\n"); });
    if (!doc->OnNewDocument()) {
        return 1;
    }
    QWidget window;
    window.setWindowTitle(QStringLiteral("Hovlek trees"));
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* column = new QSplitter(Qt::Vertical, &window);
    layout->addWidget(column);
    auto* fileView = new CTQZelkaVRPFileView(doc.get(), column);
    auto* linkView = new CTQZelkaVRPLinkView(doc.get(), column);
    column->setSizes({300, 620});
    using tq::second_setup_program::testing::RowsGrid;
    auto ampGrid = std::make_unique<RowsGrid>(doc.get(), kAmpSetupView);
    auto tranGrid = std::make_unique<RowsGrid>(doc.get(), kTranSetupView);
    fileView->OnInitialUpdate();
    linkView->OnInitialUpdate();
    const int simulated = pty.PortNumber();
    linkView->SetSerialPorts([simulated] {
        return std::vector<int>{simulated, simulated + 1, simulated + 2};
    });
    window.setGeometry(40, 40, 260, 920);
    window.show();

    doc->AddPort(simulated);
    if (!Pump([&] {
            return doc->IsScanComplete() && doc->GetPendingOperations() == 0 &&
                   !doc->m_ComPorts.empty() && doc->m_ComPorts[0]->m_Amplifiers.size() == 3;
        })) {
        std::fprintf(stderr, "the chain was not found\n");
        return 1;
    }
    CComPort& port = *doc->m_ComPorts[0];

    // A data file opened from a path with a blank and "#", and a new one filled from the chain.
    const QString opened = QString::fromStdString((home.Root() / "bench setups #2.dat").string());
    QFile::copy(QStringLiteral(TQ_THREE_AMPLIFIERS), opened);
    QFile(opened).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (const auto error = fileView->OpenFile(opened)) {
        std::fprintf(stderr, "%s\n", qPrintable(*error));
        return 1;
    }
    CZelkaFile& openedFile = *doc->m_ZelkaFiles.back();
    fileView->NewFile();
    CZelkaFile& newFile = *doc->m_ZelkaFiles.back();
    for (CCondAmp* amplifier : port.m_Amplifiers) {
        fileView->CopyAmplifierIntoFile(*amplifier, newFile);
    }
    fileView->GetTreeCtrl()->expandAll();

    // The second amplifier and the opened file's first data set shown; channel 5 of the third
    // amplifier disabled (channel 4 of the first is in overload on the chain).
    linkView->SelectItem(port.m_Amplifiers[1]);
    doc->ExecuteCommand(3004);
    fileView->SelectItem(openedFile.m_Amplifiers[0]);
    doc->ExecuteCommand(5007);
    CAmpChan& disabled = *port.m_Amplifiers[2]->m_Channels[4];
    ComPtr<tq::rv40data::IParameter> mode;
    disabled.m_pAmplifier->get_Mode(5, mode.put());
    mode->put_Value(Variant("MODE_DI"));
    doc->UpdateAllViews(nullptr, HINT_OVERLOAD, &disabled);
    tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[0])->setExpanded(true);
    linkView->SelectItem(port.m_Amplifiers[1]);
    Settle();
    pictures.Save(window.grab(), QStringLiteral("1-trees.png"));
    // As narrow as the main window's left column starts.
    window.resize(tq::program_core::kDefaultColumnWidth, window.height());
    Settle();
    pictures.Save(window.grab(), QStringLiteral("1-trees-narrow.png"));
    window.resize(260, window.height());

    tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[0])->setExpanded(false);
    tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[2])->setExpanded(true);
    Settle();
    pictures.Save(window.grab(), QStringLiteral("2-disabled-channel.png"));

    // Every pop-up, opened by the right button on its node as a user opens it.
    const auto menuAt = [&](tq::program_core::CItemTreeView& view, QTreeWidgetItem* node,
                            const QString& name, bool openSubmenu = false) {
        const QPoint at = AtNode(view, node);
        QTimer::singleShot(400, [&window, &pictures, name, openSubmenu] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr) {
                std::fprintf(stderr, "no pop-up for %s\n", qPrintable(name));
                return;
            }
            std::vector<QWidget*> popups{menu};
            if (QMenu* sub = openSubmenu ? menu->actions().front()->menu() : nullptr) {
                menu->setActiveAction(sub->menuAction());
                QTest::keyClick(menu, Qt::Key_Right);
                Settle();
                popups.push_back(sub);
            }
            pictures.SaveScreen(window, popups, name);
            for (auto it = popups.rbegin(); it != popups.rend(); ++it) {
                (*it)->close();
            }
        });
        view.OnContextMenu(at);
        Settle();
    };
    menuAt(*linkView, linkView->GetRootNode(), QStringLiteral("3-root-menu.png"), true);
    menuAt(*linkView, tq::program_core::CItemTreeView::NodeOf(port),
           QStringLiteral("4-port-menu.png"));
    menuAt(*linkView, tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[1]),
           QStringLiteral("5-amplifier-menu.png"));
    menuAt(*fileView, fileView->GetRootNode(), QStringLiteral("6-session-menu.png"));
    menuAt(*fileView, tq::program_core::CItemTreeView::NodeOf(openedFile),
           QStringLiteral("7-file-menu.png"));
    menuAt(*fileView, tq::program_core::CItemTreeView::NodeOf(*openedFile.m_Amplifiers[0]),
           QStringLiteral("8-data-set-menu.png"));

    // Switched off: every amplifier and channel crossed out.
    linkView->SelectItem(&port);
    doc->ExecuteCommand(32876);
    Pump([&] {
        return doc->GetPendingOperations() == 0 &&
               port.m_Amplifiers.back()->m_nKind == ITEM_OFFLINE;
    });
    tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[2])->setExpanded(false);
    tq::program_core::CItemTreeView::NodeOf(*port.m_Amplifiers[0])->setExpanded(true);
    Settle();
    pictures.Save(window.grab(), QStringLiteral("9-switched-off.png"));

    tranGrid.reset();
    ampGrid.reset();
    delete linkView;
    delete fileView;
    doc.reset();
    return pictures.Ok() ? 0 : 1;
}
