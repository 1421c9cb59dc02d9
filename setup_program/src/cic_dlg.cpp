/*
 * Builds a channel list dialog with two drop-down lists, for the stimulus time and the frequency.
 * One table per list supplies both the texts and the values; the row number links them, so a list
 * must keep its table's order. ReadSettings turns the current rows back into values held in
 * members.
 */
#include "setup_program/cic_dlg.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace tq::setup_program {

namespace {

struct Choice {
    const char* text;
    std::int32_t value;
};

constexpr std::array<Choice, 5> kStimulusTimes{{{"2 sec.", 2000},
                                                {"5 sec.", 5000},
                                                {"10 sec.", 10000},
                                                {"15 sec.", 15000},
                                                {"20 sec.", 20000}}};
// "Both" is the other two values combined: 2 | 4 = 6.
constexpr std::array<Choice, 3> kFrequencies{{{"Both", 6}, {"40 Hz", 2}, {"1 KHz", 4}}};
// These are row numbers, not values: row 1 of the times is 5 sec. (5000 ms), row 0 of the
// frequencies is Both.
constexpr int kInitialStimulus = 1;
constexpr int kInitialFrequency = 0;

template <std::size_t N>
QComboBox* MakeCombo(const std::array<Choice, N>& choices, int id, int initial, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QStringLiteral("combo%1").arg(id));
    for (const Choice& choice : choices) {
        combo->addItem(QString::fromLatin1(choice.text));
    }
    combo->setCurrentIndex(initial);
    return combo;
}

template <std::size_t N>
std::int32_t ValueOf(const std::array<Choice, N>& choices, const QComboBox& combo) {
    const int entry = combo.currentIndex();
    // currentIndex() is -1 when nothing is selected; such a row gives 0 rather than a read outside
    // the table.
    return entry >= 0 && entry < static_cast<int>(N)
               ? choices[static_cast<std::size_t>(entry)].value
               : 0;
}

} // namespace

CCICDlg::CCICDlg(QWidget* parent)
    : CChannelListDlg(QStringLiteral("Charge Injection Calibration"), kChannelListId, parent) {
    auto* settings = new QGroupBox(QStringLiteral("Settings"), this);
    auto* column = new QVBoxLayout(settings);
    stimulusCombo_ = MakeCombo(kStimulusTimes, kStimulusComboId, kInitialStimulus, settings);
    frequencyCombo_ = MakeCombo(kFrequencies, kFrequencyComboId, kInitialFrequency, settings);
    column->addWidget(new QLabel(QStringLiteral("Stimulus time"), settings));
    column->addWidget(stimulusCombo_);
    column->addWidget(new QLabel(QStringLiteral("Frequency"), settings));
    column->addWidget(frequencyCombo_);
    Arrange(settings);
}

void CCICDlg::ReadSettings() {
    frequencies_ = ValueOf(kFrequencies, *frequencyCombo_);
    stimulusMs_ = ValueOf(kStimulusTimes, *stimulusCombo_);
}

} // namespace tq::setup_program
