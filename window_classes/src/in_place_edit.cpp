#include "window_classes/in_place_edit.h"

#include "in_place_ending.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTextDocument>

#include <algorithm>

namespace tq::window_classes {
namespace {

constexpr int kFitSlack = 5;  // pixels beyond the text
constexpr int kAreaInset = 2; // the editor stops this far inside the grid's client area

bool IsEditorKey(const QKeyEvent& key) {
    // These stay with the editor, so clipboard keys and Delete work inside it instead of
    // reaching the program's accelerators.
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
    case Qt::Key_Escape:
        return true;
    default:
        return (key.modifiers() & Qt::ControlModifier) != 0;
    }
}

} // namespace

CInPlaceEdit::CInPlaceEdit(CGridListCtrl* grid, int row, int column, const QString& text)
    : QPlainTextEdit(grid->viewport()), grid_(grid), row_(row), column_(column),
      initialText_(text) {
    setObjectName(QStringLiteral("CInPlaceEdit"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    // No margin inside the frame: one line of text fits the row's height.
    document()->setDocumentMargin(0);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setTabChangesFocus(true);
}

void CInPlaceEdit::Start(const QRect& geometry, Qt::Alignment alignment) {
    setFont(grid_->font());
    // The value stays where the cell showed it.
    QTextOption option = document()->defaultTextOption();
    option.setAlignment(alignment);
    document()->setDefaultTextOption(option);
    setGeometry(geometry);
    setPlainText(initialText_);
    show();
    setFocus(Qt::OtherFocusReason);
    FitToText();
    selectAll();
    ensureCursorVisible();
}

void CInPlaceEdit::FitToText() {
    const QWidget* area = parentWidget();
    if (area == nullptr)
        return;
    const QRect place = geometry();
    const QFontMetrics metrics(font());
    const int chrome = 2 * frameWidth() + 2 * static_cast<int>(document()->documentMargin());
    const QString text = toPlainText();

    int widest = 0;
    for (const QString& line : text.split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    const int maxWidth = area->width() - kAreaInset - place.left();
    const int width = std::max(place.width(), std::min(widest + kFitSlack + chrome, maxWidth));

    const QRect wrapped = metrics.boundingRect(QRect(0, 0, std::max(1, width - chrome), 1 << 20),
                                               Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                               text.isEmpty() ? QStringLiteral(" ") : text);
    // One line keeps the row's height: a taller box would cover the row below.
    const bool oneLine = !text.contains(u'\n') && widest <= width - chrome;
    const int neededHeight = oneLine ? place.height() : wrapped.height() + kFitSlack + chrome;
    const int maxHeight = area->height() - kAreaInset - place.top();
    const int height = std::max(place.height(), std::min(neededHeight, maxHeight));
    setVerticalScrollBarPolicy(neededHeight > maxHeight ? Qt::ScrollBarAlwaysOn
                                                        : Qt::ScrollBarAlwaysOff);
    if (width != place.width() || height != place.height())
        resize(width, height);
}

bool CInPlaceEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsEditorKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QPlainTextEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
    if (EndsEdit(*event, cancelled_)) {
        GiveFocusBack(grid_);
        Finish(); // also when the grid could not take the focus
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
    FitToText();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QPlainTextEdit::focusOutEvent(event);
    if (event->reason() != Qt::PopupFocusReason) // its own context menu
        Finish();
}

void CInPlaceEdit::Close() {
    Finish();
}

void CInPlaceEdit::Cancel() {
    cancelled_ = true;
    Finish();
}

void CInPlaceEdit::Finish() {
    if (finished_)
        return;
    finished_ = true;
    EndInPlaceEditor(*this, grid_, row_, column_,
                     cancelled_ ? std::nullopt : std::optional<QString>(toPlainText()));
}

} // namespace tq::window_classes
