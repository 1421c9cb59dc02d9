// Draws the file tree above the port tree, with two open setup files and their data sets (one
// shown in the grids), on the fake object model, and saves it as a PNG (run under a virtual
// display: file_view_screenshot out.png).

#include "fake_model.h"
#include "fake_setup_file.h"

#include "setup_program/program_views.h"
#include "setup_program/zelka_vrp_doc.h"

#include <QApplication>
#include <QSplitter>
#include <QTimer>

#include <cstdio>

using namespace tq::setup_program;
using namespace tq::setup_program::testing;

// Builds a document with its two tree views on fakes, fills them through the document's and views'
// own calls, and writes a picture of the result. Both fake classes are registered before the
// document exists, so whatever it creates comes from them. The event loop then runs just long
// enough for the picture to be taken.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    Script script;
    Fake<FakeRoot> root = MakeFake<FakeRoot>(script);
    FakeRootRegistration rootRegistration(root);
    FakeSetupFileRegistration setupFiles(script);
    setupFiles.disk["file:///home/lab/setups/bench 2.zlk"] = {10412, 10413, 10577};
    setupFiles.disk["file:///home/lab/setups/rig #4.zlk"] = {20001};

    CTQZelkaVRPDoc doc([] { std::fprintf(stderr, "no root\n"); });
    QSplitter window(Qt::Vertical);
    auto* fileView = new CTQZelkaVRPFileView(&doc, &window);
    auto* linkView = new CTQZelkaVRPLinkView(&doc, &window);
    window.addWidget(fileView);
    window.addWidget(linkView);
    fileView->OnInitialUpdate();
    linkView->OnInitialUpdate();

    doc.AddPort(1);
    root->ports.at(1)->SetChain(2, 10410, 2);
    // The probe's result waits in the dispatcher until Deliver runs. The copy further down takes
    // the port's first amplifier, so this has to come before it.
    root->ports.at(1)->FireProbeCompleted();
    doc.Dispatcher().Deliver();

    fileView->OpenFile(QStringLiteral("/home/lab/setups/bench 2.zlk"));
    fileView->OpenFile(QStringLiteral("/home/lab/setups/rig #4.zlk"));
    fileView->NewFile();
    CZelkaFile& bench = *doc.m_ZelkaFiles.at(0);
    fileView->SelectItem(bench.m_Amplifiers.at(1));
    doc.ExecuteCommand(ID_SHOW_DATA_SET);
    // Index 2 is the file just made by NewFile, after the two opened ones.
    fileView->CopyAmplifierIntoFile(*doc.m_ComPorts.at(0)->m_Amplifiers.at(0),
                                    *doc.m_ZelkaFiles.at(2));
    fileView->GetTreeCtrl()->expandAll();
    linkView->GetTreeCtrl()->expandAll();

    window.resize(260, 420);
    window.show();
    const QString out = QString::fromLocal8Bit(argv[1]);
    // Taking the picture from inside the event loop lets the window be laid out and painted first.
    // Quitting there ends app.exec().
    QTimer::singleShot(300, [&] {
        window.grab().save(out);
        app.quit();
    });
    return app.exec();
}
