// The dialogs of the calibration and the resonance test: captions, initial settings, entry
// texts, the enabling of "Test selected" and the settings a test button reads.

#include "procedure_fixture.h"

#include "setup_program/cic_dlg.h"
#include "setup_program/mrt_dlg.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

namespace tq::setup_program::testing {
namespace {

// Drives the calibration and resonance dialogs without running them modally: each test fills a
// dialog from one probed port, sets widgets or clicks buttons in code, then reads the result back
// through the dialog's getters. The port gives two amplifiers of three channels, so a filled list
// has six rows, and tests address rows by position in that order. Filling must come before any
// selection or click, since the chosen channels are drawn from the list.
class ProcedureDialogsTest : public ProcedureTest {
protected:
    void SetUp() override {
        MakeDocument();
        AddProbedPort(12, 2, 1233, 3);
    }
    // Adds amplifier by amplifier, so row = amplifier index * 3 + channel index, both from zero;
    // row 4 is the second channel of the second amplifier.
    void AddAll(CChannelListDlg& dialog) {
        for (CCondAmp* amplifier : PortItem().m_Amplifiers) {
            for (CAmpChan* channel : amplifier->m_Channels) {
                dialog.AddChannel(*channel);
            }
        }
    }
    static std::vector<QString> Items(const QComboBox& combo) {
        std::vector<QString> items;
        for (int i = 0; i < combo.count(); ++i) {
            items.push_back(combo.itemText(i));
        }
        return items;
    }
};

TEST_F(ProcedureDialogsTest, CalibrationDialogStartsWithFiveSecondsAndBoth) {
    CCICDlg dialog;
    AddAll(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Charge Injection Calibration");
    EXPECT_EQ(Items(*dialog.StimulusCombo()),
              (std::vector<QString>{"2 sec.", "5 sec.", "10 sec.", "15 sec.", "20 sec."}));
    EXPECT_EQ(Items(*dialog.FrequencyCombo()), (std::vector<QString>{"Both", "40 Hz", "1 KHz"}));
    EXPECT_EQ(dialog.StimulusCombo()->currentText(), "5 sec.");
    EXPECT_EQ(dialog.FrequencyCombo()->currentText(), "Both");
    EXPECT_EQ(dialog.ChannelList()->objectName(), "list1022");
    EXPECT_EQ(dialog.ChannelList()->selectionMode(), QAbstractItemView::ExtendedSelection);
    // The serial numbers follow from the base 1233 given in SetUp plus the one-based amplifier
    // number: 1234 and 1235.
    EXPECT_EQ(Texts(dialog),
              (std::vector<QString>{"COM12 - 1 - 1234 - 1", "COM12 - 1 - 1234 - 2",
                                    "COM12 - 1 - 1234 - 3", "COM12 - 2 - 1235 - 1",
                                    "COM12 - 2 - 1235 - 2", "COM12 - 2 - 1235 - 3"}));
    EXPECT_TRUE(dialog.TestSelectedButton()->isDefault());
    EXPECT_EQ(dialog.TestSelectedButton()->text(), "Test selected");
    EXPECT_EQ(dialog.TestAllButton()->text(), "Test all");
    EXPECT_EQ(dialog.CancelButton()->text(), "Cancel");
}

TEST_F(ProcedureDialogsTest, TestSelectedIsEnabledWhileAnEntryIsSelected) {
    CMRTDlg mrt;
    CCICDlg cic;
    // The casts give both pointers one type; without them the braced list has no single element
    // type and the loop does not compile.
    for (CChannelListDlg* dialog :
         {static_cast<CChannelListDlg*>(&mrt), static_cast<CChannelListDlg*>(&cic)}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        AddAll(*dialog);
        EXPECT_FALSE(dialog->TestSelectedButton()->isEnabled());
        dialog->ChannelList()->item(4)->setSelected(true);
        EXPECT_TRUE(dialog->TestSelectedButton()->isEnabled());
        // Row 1 is selected before row 4 is released, so the selection never becomes empty and the
        // button must stay enabled. This needs a list that allows several selected rows.
        dialog->ChannelList()->item(1)->setSelected(true);
        dialog->ChannelList()->item(4)->setSelected(false);
        EXPECT_TRUE(dialog->TestSelectedButton()->isEnabled());
        dialog->ChannelList()->clearSelection();
        EXPECT_FALSE(dialog->TestSelectedButton()->isEnabled());
    }
}

// One pairing of combo box positions with the values the getters must return, in milliseconds and
// as a frequency mask.
struct SettingsCase {
    int stimulusEntry;
    int frequencyEntry;
    std::int32_t stimulusMs;
    std::int32_t frequencies;
};

TEST_F(ProcedureDialogsTest, TestButtonsReadTheSettingsThroughTheMappings) {
    // The mask for "Both" combines the single entries: 2 | 4 = 6. Each stimulus entry appears
    // once, for example entry 2, "10 sec.", gives 10000.
    const SettingsCase cases[] = {
        {0, 0, 2000, 6}, {1, 1, 5000, 2}, {2, 2, 10000, 4}, {3, 0, 15000, 6}, {4, 1, 20000, 2},
    };
    for (const SettingsCase& c : cases) {
        SCOPED_TRACE(c.stimulusEntry);
        for (bool all : {true, false}) {
            // A fresh dialog for each pass keeps the selection and result of the previous click
            // from carrying over.
            CCICDlg dialog;
            AddAll(dialog);
            dialog.StimulusCombo()->setCurrentIndex(c.stimulusEntry);
            dialog.FrequencyCombo()->setCurrentIndex(c.frequencyEntry);
            if (all) {
                dialog.TestAllButton()->click();
            } else {
                // The button is disabled without a selection, and click() on a disabled button
                // does nothing.
                dialog.ChannelList()->item(3)->setSelected(true);
                dialog.TestSelectedButton()->click();
            }
            EXPECT_EQ(dialog.result(), QDialog::Accepted);
            EXPECT_EQ(dialog.StimulusMs(), c.stimulusMs);
            EXPECT_EQ(dialog.Frequencies(), c.frequencies);
            EXPECT_EQ(dialog.ChosenChannels().size(), all ? 6u : 1u);
        }
    }
}

TEST_F(ProcedureDialogsTest, CancelChoosesNothing) {
    CCICDlg dialog;
    AddAll(dialog);
    // With a row selected, an empty choice afterwards can only come from cancelling.
    dialog.ChannelList()->item(0)->setSelected(true);
    dialog.CancelButton()->click();
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_TRUE(dialog.ChosenChannels().empty());
}

TEST_F(ProcedureDialogsTest, ResonanceDialogs) {
    CMRTDlg channels;
    AddAll(channels);
    EXPECT_EQ(channels.windowTitle(), "Select channels for MRT");
    EXPECT_EQ(channels.ChannelList()->objectName(), "list1019");
    EXPECT_EQ(channels.ChannelList()->count(), 6);
    channels.TestAllButton()->click();
    // The choice holds channel ids in list order, so the ends are the first channel of the first
    // amplifier and the third of the second.
    EXPECT_EQ(channels.ChosenChannels().front(), ChanItem(0, 0).Id());
    EXPECT_EQ(channels.ChosenChannels().back(), ChanItem(1, 2).Id());

    CMRTOptionsDlg options(5.0);
    EXPECT_EQ(options.windowTitle(), "MRT");
    EXPECT_EQ(options.LimitEdit()->objectName(), "edit1018");
    // The limit is shown without trailing zeros, so 5.0 appears as "5".
    EXPECT_EQ(options.LimitEdit()->text(), "5");
    EXPECT_DOUBLE_EQ(options.Limit(), 5.0);
}

} // namespace
} // namespace tq::setup_program::testing
