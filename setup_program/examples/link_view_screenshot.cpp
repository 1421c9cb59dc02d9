// Draws the port tree with two ports, an online and an offline amplifier, channels (one of
// them in overload) and a shown amplifier, and saves it as a PNG (run under a virtual display:
// link_view_screenshot tree.png).

#include "setup_program/link_view.h"

#include "window_classes/resources.h"

#include <QApplication>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using namespace tq::setup_program;

// A port item with a chain of amplifiers of the given serials, each with channels.
std::unique_ptr<CComPort> MakePort(int number, const std::vector<int>& serials, int channels) {
    auto port = std::make_unique<CComPort>();
    port->m_nPortNumber = number;
    port->m_strName = QStringLiteral("COM%1").arg(number);
    for (const int serial : serials) {
        auto* amplifier = new CCondAmp;
        amplifier->m_strName = QString::number(serial);
        amplifier->m_pParent = port.get();
        for (int k = 1; k <= channels; ++k) {
            auto* channel = new CAmpChan;
            channel->m_nChannel = k;
            channel->m_pParent = amplifier;
            amplifier->m_Channels.push_back(channel);
        }
        port->m_Amplifiers.push_back(amplifier);
    }
    return port;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s tree.png\n", argv[0]);
        return 2;
    }
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    tq::window_classes::InitResources();
    tq::window_classes::CDocument document;
    const std::vector<std::unique_ptr<CComPort>> ports = [] {
        std::vector<std::unique_ptr<CComPort>> made;
        made.push_back(MakePort(1, {2150731, 2150744}, 3));
        made.push_back(MakePort(4, {1998012}, 4));
        return made;
    }();
    CTQZelkaVRPLinkView view(&document);
    view.setWindowTitle(QStringLiteral("Port tree"));
    view.OnInitialUpdate();
    for (const auto& port : ports) {
        view.AddPortNode(*port);
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            view.AddAmplifierNode(*amplifier);
            for (CAmpChan* channel : amplifier->m_Channels) {
                view.AddChannelNode(*channel);
            }
        }
    }
    view.GetTreeCtrl()->expandAll();
    // The second amplifier of COM1 went offline; channel 2 of the first is in overload; the
    // amplifier of COM4 is shown in the grids.
    CCondAmp& offline = *ports[0]->m_Amplifiers[1];
    offline.m_nKind = ITEM_OFFLINE;
    document.UpdateAllViews(nullptr, HINT_AMPLIFIER_STATE, &offline);
    CAmpChan& overloaded = *ports[0]->m_Amplifiers[0]->m_Channels[1];
    overloaded.m_bOverload = true;
    document.UpdateAllViews(nullptr, HINT_OVERLOAD, &overloaded);
    view.SetStateImage(*ports[1]->m_Amplifiers[0], kStateShown);
    view.SelectItem(ports[1]->m_Amplifiers[0]);

    view.resize(260, 420);
    view.show();
    QTimer::singleShot(300, [&] {
        view.grab().save(QString::fromLocal8Bit(argv[1]));
        app.quit();
    });
    return app.exec();
}
