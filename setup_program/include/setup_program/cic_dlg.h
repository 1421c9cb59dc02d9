#pragma once

// "Charge Injection Calibration": the channels to calibrate, the stimulus time and the
// frequencies. A test button sets the frequency flags (2 40 Hz, 4 1 kHz, 6 both) and the
// stimulus period in milliseconds from the two drop-down lists.

#include "setup_program/channel_list_dlg.h"

#include <cstdint>

class QComboBox;

namespace tq::setup_program {

class CCICDlg : public CChannelListDlg {
    Q_OBJECT

public:
    static constexpr int kResourceId = 216;
    static constexpr int kFrequencyComboId = 1030;
    static constexpr int kStimulusComboId = 1029;
    static constexpr int kChannelListId = 1022;

    explicit CCICDlg(QWidget* parent = nullptr);

    std::int32_t Frequencies() const { return frequencies_; }
    std::int32_t StimulusMs() const { return stimulusMs_; }

    QComboBox* FrequencyCombo() const { return frequencyCombo_; }
    QComboBox* StimulusCombo() const { return stimulusCombo_; }

protected:
    void ReadSettings() override;

private:
    std::int32_t frequencies_ = 0;
    std::int32_t stimulusMs_ = 0;
    QComboBox* frequencyCombo_ = nullptr;
    QComboBox* stimulusCombo_ = nullptr;
};

} // namespace tq::setup_program
