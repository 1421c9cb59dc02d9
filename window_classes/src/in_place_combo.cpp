#include "window_classes/in_place_combo.h"

#include "in_place_ending.h"

#include <QAbstractItemView>
#include <QFocusEvent>
#include <QKeyEvent>

namespace tq::window_classes {
namespace {

constexpr int kNarrowColumn = 50; // below this the open list is wider than the column
constexpr int kListWidening = 50;

} // namespace

int InPlaceComboChoices::CurrentEntry(const QStringList& entries, const QString& cellText,
                                      int) const {
    return static_cast<int>(entries.indexOf(cellText));
}

CInPlaceCombo::CInPlaceCombo(CGridListCtrl* grid, int row, int column,
                             std::unique_ptr<InPlaceComboChoices> choices, int initialSelection,
                             int columnCode)
    : QComboBox(grid->viewport()), grid_(grid), row_(row), column_(column),
      choices_(std::move(choices)), initialSelection_(initialSelection), columnCode_(columnCode) {
    setObjectName(QStringLiteral("CInPlaceCombo"));
    setEditable(false);
    setMaxVisibleItems(kVisibleEntries);
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(1);
    // A choice counts only when the user makes it (in the open list or with the arrow keys).
    connect(this, &QComboBox::activated, this, [this] { chosen_ = true; });
}

void CInPlaceCombo::Start(const QRect& geometry, int columnWidth, const QStringList& entries,
                          const QString& currentText) {
    setFont(grid_->font());
    addItems(entries);
    view()->setMinimumWidth(columnWidth < kNarrowColumn ? columnWidth + kListWidening
                                                        : columnWidth);
    // Opening on the cell's own value, not on a fixed entry, so that closing the editor again
    // cannot change the setting.
    openedOn_ = choices_->CurrentEntry(entries, currentText, columnCode_);
    const int start = openedOn_ >= 0 ? openedOn_ : initialSelection_;
    setCurrentIndex(start >= 0 && start < count() ? start : -1);
    setGeometry(geometry);
    show();
    setFocus(Qt::OtherFocusReason);
}

void CInPlaceCombo::keyPressEvent(QKeyEvent* event) {
    if (EndsEdit(*event, cancelled_)) {
        GiveFocusBack(grid_);
        Finish();
        return;
    }
    QComboBox::keyPressEvent(event);
}

void CInPlaceCombo::showPopup() {
    popupOpen_ = true;
    QComboBox::showPopup();
}

void CInPlaceCombo::hidePopup() {
    QComboBox::hidePopup();
    popupOpen_ = false;
    // Closing the list ends the edit with whatever was chosen in it; the choice is announced
    // only after the list has closed, so the ending waits for the event loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            GiveFocusBack(grid_);
            Finish();
        },
        Qt::QueuedConnection);
}

void CInPlaceCombo::focusOutEvent(QFocusEvent* event) {
    QComboBox::focusOutEvent(event);
    // The open list takes the focus for a while.
    if (event->reason() != Qt::PopupFocusReason && !popupOpen_)
        Finish();
}

void CInPlaceCombo::Close() {
    Finish();
}

void CInPlaceCombo::Cancel() {
    cancelled_ = true;
    Finish();
}

void CInPlaceCombo::Finish() {
    if (finished_)
        return;
    finished_ = true;
    const int entry = currentIndex();
    std::optional<QString> text;
    // Nothing to write when cancelled, when nothing is selected, or when the user kept the
    // value the cell had.
    if (!cancelled_ && chosen_ && entry >= 0 && entry != openedOn_)
        text = choices_->CommitText(entry, columnCode_);
    EndInPlaceEditor(*this, grid_, row_, column_, text);
}

} // namespace tq::window_classes
