#pragma once

// The drop-down editor that the grid lays over a cell. What it offers and what a choice
// commits come from the program (InPlaceComboChoices); the editor only shows the entries,
// opens on the current one and reports the choice when it loses the focus. Closing it without
// choosing another entry reports nothing to write.

#include <QComboBox>
#include <QStringList>

#include <memory>

namespace tq::window_classes {

class CGridListCtrl;

// A program's filling and commit of the drop-down: one entry per element of a cell's range.
class InPlaceComboChoices {
public:
    virtual ~InPlaceComboChoices() = default;
    // The entries' display texts, in order; columnCode is the program's code of the column.
    virtual QStringList EntryTexts(int columnCode) const = 0;
    // The text that choosing entry k (0-based) writes into the cell's parameter.
    virtual QString CommitText(int entry, int columnCode) const = 0;
    // The entry that stands for the cell's current value, -1 when none; by default the entry
    // that reads as the cell's text.
    virtual int CurrentEntry(const QStringList& entries, const QString& cellText,
                             int columnCode) const;
};

class CInPlaceCombo : public QComboBox {
    Q_OBJECT

public:
    static constexpr int kControlId = 104;
    static constexpr int kVisibleEntries = 5;

    int Row() const { return row_; }
    int Column() const { return column_; }
    int ColumnCode() const { return columnCode_; }
    int InitialSelection() const { return initialSelection_; }
    bool IsCancelled() const { return cancelled_; }
    const InPlaceComboChoices& Choices() const { return *choices_; }

    void Close();
    void Cancel();

    void showPopup() override;
    void hidePopup() override;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CGridListCtrl;
    CInPlaceCombo(CGridListCtrl* grid, int row, int column,
                  std::unique_ptr<InPlaceComboChoices> choices, int initialSelection,
                  int columnCode);
    void Start(const QRect& geometry, int columnWidth, const QStringList& entries,
               const QString& currentText);
    void Finish();

    CGridListCtrl* grid_;
    int row_;
    int column_;
    std::unique_ptr<InPlaceComboChoices> choices_;
    int initialSelection_;
    int columnCode_;
    int openedOn_ = -1; // the entry showing the cell's value when the editor opened
    bool chosen_ = false;
    bool popupOpen_ = false;
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace tq::window_classes
