#pragma once

// What the calibration and resonance dialogs share: a list of channels to choose from, each
// named by port, daisy-chain number, serial number and channel number ("COM1 - 2 - 1234 - 3"),
// and the buttons "Test selected" (enabled while an entry is selected), "Test all" and
// "Cancel". After a test button the caller reads the chosen channels.

#include "setup_program/items.h"

#include <QDialog>
#include <QString>

#include <utility>
#include <vector>

class QListWidget;
class QPushButton;
class QVBoxLayout;

namespace tq::setup_program {

class CChannelListDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kTestSelectedId = 1;
    static constexpr int kTestAllId = 1021;
    static constexpr int kCancelId = 2;

    // The entry text of a channel item of a port's amplifier (throws ComError when the
    // amplifier cannot be read).
    static QString EntryText(const CAmpChan& channel);

    // Appends an entry (before the dialog is shown).
    void AddChannel(CAmpChan& channel);

    // The channels by identity: an item destroyed while the dialog shows is never taken for
    // one made at its address.
    const std::vector<std::pair<QString, ItemId>>& Entries() const { return entries_; }
    const std::vector<ItemId>& ChosenChannels() const { return chosen_; }

    QListWidget* ChannelList() const { return list_; }
    QPushButton* TestSelectedButton() const { return testSelected_; }
    QPushButton* TestAllButton() const { return testAll_; }
    QPushButton* CancelButton() const { return cancel_; }

    // "Test selected": the selected entries' channels in list order.
    void accept() override;
    void OnTestAll();

protected:
    CChannelListDlg(const QString& caption, int listId, QWidget* parent);

    // The list on the left; beside it the settings (may be null) above the buttons, or the
    // buttons at the top.
    void Arrange(QWidget* settings);
    // Reads the dialog's settings when a test button ends it.
    virtual void ReadSettings() {}

private:
    void End(std::vector<ItemId> chosen);

    std::vector<std::pair<QString, ItemId>> entries_;
    std::vector<ItemId> chosen_;
    QPushButton* testSelected_ = nullptr;
    QPushButton* testAll_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QListWidget* list_ = nullptr;
};

} // namespace tq::setup_program
