// Draws the dialogs of the calibration and the resonance test, and their messages, over a
// simulated chain of three amplifiers, and saves each as a PNG in a folder (run under a
// virtual display: procedures_screenshot out-dir).

#include "client_fixture.h"
#include "end_to_end_fixture.h"

#include "setup_program/cic_dlg.h"
#include "setup_program/mrt_dlg.h"
#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/dialog_service.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>

#include <clocale>
#include <cstdio>
#include <functional>

namespace {

using namespace tq::setup_program;
using tq::window_classes::MessageAnswer;
using tq::window_classes::MessageButtons;
using tq::window_classes::MessageIcon;
using tq::window_classes::MessageRequest;

// Set once in main from the first argument, before anything is saved. The folder has to exist
// already, because nothing here creates it and saving into a missing one fails.
QString g_out;
// Counts only pictures that were really written; main derives its exit code from it.
int g_pictures = 0;

// Keeps the event loop turning for at least 300 ms, so that posted events and repaints are handled
// before a picture is taken. Each pass is limited to 20 ms, so the elapsed time is checked often.
void Settle() {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 300) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// Shows the widget without a modal loop, so control returns here by itself. A failed save prints
// nothing and shows up only as a missing count in g_pictures.
void Save(QWidget& widget, const QString& name) {
    widget.show();
    widget.raise();
    Settle();
    const QString path = QDir(g_out).filePath(name + QStringLiteral(".png"));
    if (widget.grab().save(path)) {
        ++g_pictures;
        std::printf("%s\n", path.toLocal8Bit().constData());
    }
}

// The program's message boxes, each saved once and answered with its first button.
class PictureDialogs final : public tq::window_classes::DialogService {
public:
    // The box is never executed, so no one has to click: it is drawn, saved and destroyed on
    // return, and the caller gets Ok even for an Ok/Cancel request.
    MessageAnswer MessageBox(QWidget* parent, const MessageRequest& request) override {
        const QMessageBox::Icon icon = request.icon == MessageIcon::Warning ? QMessageBox::Warning
                                       : request.icon == MessageIcon::Question
                                           ? QMessageBox::Question
                                           : QMessageBox::NoIcon;
        QMessageBox box(icon, request.caption, request.text,
                        request.buttons == MessageButtons::OkCancel
                            ? QMessageBox::Ok | QMessageBox::Cancel
                            : QMessageBox::Ok,
                        parent);
        // Incremented before use, so the first box becomes message1.png; the number advances even
        // when the save fails.
        Save(box, QStringLiteral("message%1").arg(++messages_));
        return MessageAnswer::Ok;
    }
    QString GetOpenFileName(QWidget*, const tq::window_classes::FileRequest&) override {
        return {};
    }
    QString GetSaveFileName(QWidget*, const tq::window_classes::FileRequest&) override {
        return {};
    }

private:
    int messages_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s out-dir\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    tq::device_model::test::PrivateHome home;
    tq::device_model::test::RegisterServers();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zelka VRP"));
    // Has to follow the QApplication constructor, which on Unix adopts the user's locale and could
    // bring in a decimal comma.
    std::setlocale(LC_NUMERIC, "C");
    PictureDialogs dialogs;
    tq::window_classes::SetDialogService(&dialogs);

    tq::sim::ZelkaChainOptions options =
        tq::sim::ZelkaChainOptions::Uniform(3, {"P1", "C1", "I1_L", "C1_L"});
    options.awake = true;
    tq::device_model::test::SimulatedChain chain(std::move(options));
    // Amplifier 2, channel 4 is the one polled after the resonance test as m_Amplifiers[1] and
    // m_Channels[3], whose indices start at zero.
    chain.Chain().SetResonance(2, 4, 31250);
    CTQZelkaVRPDoc doc([] { std::exit(1); });
    doc.AddPort(chain.PortNumber());
    if (!RunUntil([&] { return doc.IsScanComplete() && !doc.IsTransferring(); })) {
        std::fprintf(stderr, "the chain was not found\n");
        return 1;
    }
    Settle();

    // The runner stands in for the modal loop and drives the dialog from code. It is replaced
    // before each command, since its dynamic_cast throws on a dialog of another class.
    doc.SetModalRunner([](QDialog& dialog) {
        auto& cic = dynamic_cast<CCICDlg&>(dialog);
        Save(cic, QStringLiteral("cic_initial"));
        // Selects the second and fifth entries, so the list needs at least five: item() returns
        // null beyond the end.
        cic.ChannelList()->item(1)->setSelected(true);
        cic.ChannelList()->item(4)->setSelected(true);
        cic.StimulusCombo()->setCurrentIndex(3);
        cic.FrequencyCombo()->setCurrentIndex(2);
        Save(cic, QStringLiteral("cic_selected"));
        // Leaves without a test button, so ChosenChannels() stays empty.
        cic.reject();
        return cic.result();
    });
    doc.PerformCIC();

    doc.SetModalRunner([](QDialog& dialog) {
        auto& mrt = dynamic_cast<CMRTDlg&>(dialog);
        Save(mrt, QStringLiteral("mrt_initial"));
        // Unlike the calibration dialog, this one ends through a test button, with the listed
        // channels chosen.
        mrt.OnTestAll();
        return mrt.result();
    });
    doc.PerformMRT();
    // Polls until the transducer delivers a measured value above zero, so that there is a result
    // to copy.
    RunUntil([&] {
        double measured = 0;
        CAmpChan& channel = *doc.m_ComPorts[0]->m_Amplifiers[1]->m_Channels[3];
        return SUCCEEDED(channel.m_pTransducer->get_MRMeasured(&measured)) && measured > 0;
    });
    doc.CopyMRTResults();

    doc.SetModalRunner([](QDialog& dialog) {
        auto& options = dynamic_cast<CMRTOptionsDlg&>(dialog);
        Save(options, QStringLiteral("mrt_options"));
        options.LimitEdit()->setText(QStringLiteral("-2"));
        options.accept(); // refused: the message is saved
        return options.result();
    });
    doc.OnOptionsMRT();

    tq::window_classes::SetDialogService(nullptr);
    // The dialogs account for four pictures (two cic, two mrt), so success also needs at least two
    // message boxes.
    return g_pictures >= 6 ? 0 : 1;
}
