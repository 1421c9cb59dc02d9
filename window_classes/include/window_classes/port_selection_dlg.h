#pragma once

// "Select Active Port(s)": the machine's serial ports as a check list sorted by text
// (COM10 before COM2); ports already active are checked and cannot be changed. After OK the
// caller reads the chosen port numbers.

#include <QDialog>

#include <vector>

class QListWidget;

namespace tq::window_classes {

// Where the dialog takes its ports from: the main frame's serial-port list and the document.
class PortSelectionSource {
public:
    virtual ~PortSelectionSource() = default;
    virtual std::vector<int> SerialPortNumbers() const = 0;
    virtual bool IsPortActive(int port) const = 0;
};

class CPortSelectionDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int kResourceId = 177;
    static constexpr int kCheckListId = 1009;

    explicit CPortSelectionDlg(const PortSelectionSource& ports, QWidget* parent = nullptr);

    bool SelectionChanged() const { return selectionChanged_; }
    const std::vector<int>& ChosenPorts() const { return chosen_; }
    QListWidget* CheckList() const { return list_; }

    void accept() override;

private:
    QListWidget* list_ = nullptr;
    bool selectionChanged_ = false;
    std::vector<int> chosen_;
};

} // namespace tq::window_classes
