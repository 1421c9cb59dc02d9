/*
 * Runs the mounted resonance test on chosen channels, copies measured frequencies into the nominal
 * ones and edits the permitted deviation. Each operation starts with a modal dialog or question
 * whose event loop can change the document's items. Channels are therefore looked up again
 * afterwards, and only those still present are used.
 */
#include "setup_program/resonance.h"

#include "setup_program/mrt_dlg.h"
#include "setup_program/zelka_vrp_doc.h"

#include "window_classes/dialog_service.h"

#include "com/variant.h"

#include <cmath>

namespace tq::setup_program {

namespace {

// Limits both the choice of channels to test and the copying of results.
constexpr std::initializer_list<const char16_t*> kResonanceTypes = {u"C1", u"C1_L"};

} // namespace

void MountedResonanceTest::Perform() {
    CMRTDlg dialog;
    for (CAmpChan* channel : ChannelsOfTypes(kResonanceTypes)) {
        dialog.AddChannel(*channel);
    }
    // Nothing has been sent to a transducer up to here, so cancelling has no effect on the
    // hardware.
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    // The choice is filtered again, because channels may have disappeared while the dialog was
    // open.
    for (CAmpChan* channel : ExistingChannels(dialog.ChosenChannels())) {
        ComPtr<ITransducer> transducer;
        Check(channel->m_pChannel, channel->m_pChannel->get_Transducer(transducer.put()));
        Check(transducer, transducer->PerformMRTest());
    }
}

void MountedResonanceTest::CopyResults() {
    // Only completed measurements are copied: a transducer never measured reads 0, which
    // would overwrite its nominal frequency. The user sees which ones first.
    struct Result {
        // An id is kept instead of a pointer, since the channel may be deleted before the user
        // answers.
        ItemId channel;
        double measured;
    };
    std::vector<Result> results;
    QString list;
    for (CAmpChan* channel : ChannelsOfTypes(kResonanceTypes)) {
        double measured = 0;
        Check(channel->m_pTransducer, channel->m_pTransducer->get_MRMeasured(&measured));
        // Drops the 0 of an unmeasured transducer along with negative, infinite and NaN readings.
        if (std::isfinite(measured) && measured > 0) {
            results.push_back({channel->Id(), measured});
            list += QStringLiteral("\n") + CChannelListDlg::EntryText(*channel) +
                    QStringLiteral(": ") + NumberText(measured) + QStringLiteral(" Hz");
        }
    }
    const QString caption = QStringLiteral("Copy MRT Results");
    if (results.empty()) {
        window_classes::ShowMessage(
            nullptr, QStringLiteral("No mounted-resonance test has completed."),
            window_classes::MessageIcon::Warning, window_classes::MessageButtons::Ok, caption);
        return;
    }
    const window_classes::MessageAnswer answer = window_classes::ShowMessage(
        nullptr,
        QStringLiteral("The measured frequencies become the nominal mounted-resonance frequencies "
                       "of these channels:\n") +
            list,
        window_classes::MessageIcon::Question, window_classes::MessageButtons::OkCancel, caption);
    if (answer != window_classes::MessageAnswer::Ok) {
        return;
    }
    // The question's nested event loop may have let a probe take items away.
    for (const Result& result : results) {
        // A vanished channel is skipped and the others are still copied.
        CAmpChan* channel = FindChannel(result.channel);
        if (channel == nullptr) {
            continue;
        }
        ComPtr<IParameter> nominal;
        Check(channel->m_pTransducer,
              channel->m_pTransducer->get_MRImpulseFrequency(nominal.put()));
        // The value written is the one listed in the question, not a fresh reading. It has to be
        // set before Send passes the parameter on.
        Check(nominal, nominal->put_Value(Variant(result.measured)));
        Check(nominal, nominal->Send());
    }
}

void MountedResonanceTest::OnOptions() {
    CMRTOptionsDlg dialog(m_dMRTMaxDeviation);
    if (RunModal(dialog) != QDialog::Accepted) {
        return;
    }
    // The new limit is stored before the views are told, so that whatever they redraw can use it.
    m_dMRTMaxDeviation = dialog.Limit();
    for (CCondAmp* amplifier : Document().PortAmplifiers()) {
        Document().UpdateAllViews(nullptr, HINT_AMPLIFIER, amplifier);
    }
}

} // namespace tq::setup_program
