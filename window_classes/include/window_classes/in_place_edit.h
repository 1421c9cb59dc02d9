#pragma once

// The text editor that the grid lays over a cell. It takes the focus with all its text
// selected, grows with the text, and ends when it loses the focus: the grid then hears the
// text, or none after Escape.

#include <QPlainTextEdit>

namespace tq::window_classes {

class CGridListCtrl;

class CInPlaceEdit : public QPlainTextEdit {
    Q_OBJECT

public:
    static constexpr int kControlId = 103;

    int Row() const { return row_; }
    int Column() const { return column_; }
    QString InitialText() const { return initialText_; }
    bool IsCancelled() const { return cancelled_; }

    // Grows the editor to its text, at most to 2 pixels inside the grid's client area.
    void FitToText();
    // Ends the edit as a loss of the focus would.
    void Close();
    // Ends the edit without a result (the cell it was opened on is about to change).
    void Cancel();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    friend class CGridListCtrl;
    CInPlaceEdit(CGridListCtrl* grid, int row, int column, const QString& text);
    void Start(const QRect& geometry, Qt::Alignment alignment);
    void Finish();

    CGridListCtrl* grid_;
    int row_;
    int column_;
    QString initialText_;
    bool cancelled_ = false;
    bool finished_ = false;
};

} // namespace tq::window_classes
