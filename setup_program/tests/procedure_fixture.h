#pragma once

// The document on the fake model with a calibration timer that records what it is told, and
// the procedures' dialogs run by the test instead of modally.

#include "document_fixture.h"

#include "setup_program/channel_list_dlg.h"

#include <QListWidget>

#include <functional>
#include <string>
#include <vector>

namespace tq::setup_program::testing {

class RecordingCICTimer final : public CICTimer {
public:
    void Set(int periodMs) override { events.push_back("set " + std::to_string(periodMs)); }
    void Kill() override { events.push_back("kill"); }
    std::vector<std::string> events;
};

class ProcedureTest : public DocumentTest {
protected:
    void MakeDocument() {
        DocumentTest::MakeDocument();
        auto recording = std::make_unique<RecordingCICTimer>();
        timer = recording.get();
        doc->SetCICTimer(std::move(recording));
    }

    // The dialogs are handed to run, which ends them (or not) and returns the result.
    void RunDialogs(std::function<int(QDialog&)> run) { doc->SetModalRunner(std::move(run)); }

    // The channel types of COM3's amplifiers, amplifier by amplifier.
    void SetTypes(const std::vector<std::vector<std::string>>& types, int port = 3) {
        for (std::size_t amp = 0; amp < types.size(); ++amp) {
            for (std::size_t channel = 0; channel < types[amp].size(); ++channel) {
                root->ports.at(port)->amplifiers.at(amp)->channels.at(channel)->type =
                    types[amp][channel];
            }
        }
    }
    FakeTransducer& Transducer(int amp, int channel, int port = 3) {
        return *root->ports.at(port)->amplifiers.at(amp)->channels.at(channel)->transducer;
    }

    // Runs a command whose channel dialog act ends; the entries it offered are kept.
    template <class Dialog>
    void RunChannelDialog(int command, const std::function<void(Dialog&)>& act) {
        RunDialogs([this, act](QDialog& dialog) {
            auto& shown = dynamic_cast<Dialog&>(dialog);
            offered = Texts(shown);
            act(shown);
            return shown.result();
        });
        ASSERT_TRUE(doc->ExecuteCommand(command));
    }

    static std::vector<QString> Texts(const CChannelListDlg& dialog) {
        std::vector<QString> texts;
        for (int row = 0; row < dialog.ChannelList()->count(); ++row) {
            texts.push_back(dialog.ChannelList()->item(row)->text());
        }
        return texts;
    }

    RecordingCICTimer* timer = nullptr;
    std::vector<QString> offered;
};

} // namespace tq::setup_program::testing
