/*
 * Builds a list grid on a Qt table view, with its own cell painting, a current cell within the
 * focused row and in-place editors. Rows, columns and cell contents live in GridCellModel, while
 * the header holds the effective widths and the display order. Columns are addressed by list
 * index, except in currentColumn_ and lastClickedColumn_, which hold display positions. Painting
 * runs from paintEvent through the delegate to PaintCell and its hooks. F2 or a second click calls
 * OnBeginLabelEdit, where a derived grid can open an editor; EndLabelEdit passes the outcome on to
 * OnEndLabelEdit.
 */
#include "window_classes/grid_list_ctrl.h"

#include "grid_cell_model.h"
#include "window_classes/flat_header_ctrl.h"
#include "window_classes/image_list.h"
#include "window_classes/in_place_combo.h"
#include "window_classes/in_place_edit.h"

#include <QAbstractItemDelegate>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

namespace tq::window_classes {

// Every cell goes through the grid's own painting; the view supplies only the rectangle.
class GridCellDelegate : public QAbstractItemDelegate {
public:
    // The grid is also the QObject parent. setItemDelegate takes no ownership, so this link is
    // what frees the delegate.
    explicit GridCellDelegate(CGridListCtrl* grid) : QAbstractItemDelegate(grid), grid_(grid) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        grid_->PaintCell(*painter, option.rect, index.row(), index.column());
    }
    // Returns the size it was given, so the contents of a cell have no say in row heights or
    // column widths.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return option.rect.size();
    }

private:
    CGridListCtrl* grid_;
};

namespace {

// Pixmaps are drawn unscaled, so the image lists have to hold pictures of this size for the text
// offsets and the row height to fit.
constexpr int kImageSize = 16;
// In a column narrower than this, ShowInPlaceEdit opens nothing and returns null; the next
// constant does the same for the combo.
constexpr int kMinEditWidth = 5;
constexpr int kMinComboWidth = 10;
constexpr int kEditInset = 4; // the text editor starts this far into the cell
constexpr int kComboInset = 1;

QColor Face(const QWidget& widget) {
    return widget.palette().color(QPalette::Button);
}

} // namespace

CGridListCtrl::CGridListCtrl(QWidget* parent)
    : QTableView(parent), model_(new GridCellModel(this)),
      cellBackground_(palette().color(QPalette::Base)) {
    setModel(model_);
    setItemDelegate(new GridCellDelegate(this));
    setShowGrid(false); // the cells draw their own lines
    setWordWrap(false);
    // Qt's own cell editing stays off; F2 and a second click go through OnBeginLabelEdit instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Makes the scroll bar's value an offset in pixels, which EnsureColumnVisible and
    // ScrollToCellLeft count on.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCornerButtonEnabled(false);
    setTabKeyNavigation(false);
    setAutoScroll(false);

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Keeps the style's minimum from overriding the row height set next.
    verticalHeader()->setMinimumSectionSize(1);
    // One pixel more than an icon at least, which leaves room for the grid line at the bottom. A
    // font height of 13 gives 17 pixels, a height of 15 gives 18.
    verticalHeader()->setDefaultSectionSize(std::max(kImageSize + 1, fontMetrics().height() + 3));

    // Columns are reordered by dragging their headers; the flat header runs the drag itself.
    auto* header = new CFlatHeaderCtrl(this);
    setHorizontalHeader(header);
    header->SetDragDropEnabled(true);
    header->setStretchLastSection(false);
    header->setSortIndicatorShown(false);
    // Zero-width columns have to be possible, since ApplyColumnWidth limits a width to 0 and no
    // higher.
    header->setMinimumSectionSize(0);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    connect(header, &QHeaderView::sectionMoved, this, [this] { OnSectionMoved(); });

    // The area outside the rows shows the face colour (paintEvent); each cell fills its own
    // background, so nothing is painted twice.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    textColour_ = palette().color(QPalette::Text);

    // Using a scroll bar gives the grid the keyboard focus.
    for (QScrollBar* bar : {horizontalScrollBar(), verticalScrollBar()}) {
        connect(bar, &QScrollBar::actionTriggered, this, [this] {
            if (!hasFocus())
                setFocus(Qt::MouseFocusReason);
        });
    }

    // An editor belongs to the cell it was opened on; rows or columns moving under it would
    // hand its text to another cell.
    connect(model_, &QAbstractItemModel::rowsAboutToBeInserted, this, [this] { CancelEditors(); });
    connect(model_, &QAbstractItemModel::rowsAboutToBeRemoved, this, [this] { CancelEditors(); });
    connect(model_, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this] { CancelEditors(); });
    connect(model_, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this] { CancelEditors(); });
}

// The flag is set before the editors are deleted, because EndLabelEdit checks it and drops
// whatever they still report. With no editor open the pointers are null, and delete does nothing.
CGridListCtrl::~CGridListCtrl() {
    destroying_ = true;
    // The editors must not report to a grid that is half gone.
    for (QWidget* editor :
         {static_cast<QWidget*>(openEdit_.data()), static_cast<QWidget*>(openCombo_.data())}) {
        delete editor;
    }
}

bool CGridListCtrl::event(QEvent* event) {
    // Qt sends Polish before the widget is first shown. The flag keeps a later Polish from running
    // the hook again.
    if (event->type() == QEvent::Polish && !created_) {
        created_ = true;
        OnGridCreated();
    }
    if (event->type() == QEvent::FontChange) {
        // Raising the generation makes the laid-out text of every cell out of date at once without
        // visiting the cells; DrawCellText renews each one when it is next painted.
        metrics_.reset();
        ++fontGeneration_;
    }
    if (event->type() == QEvent::PaletteChange)
        textColour_ = palette().color(QPalette::Text);
    return QTableView::event(event);
}

// -- Columns ---------------------------------------------------------------------------------

CFlatHeaderCtrl* CGridListCtrl::GetHeaderCtrl() const {
    // The cast rests on the header installed in the constructor; a header of another class must
    // not take its place.
    return static_cast<CFlatHeaderCtrl*>(horizontalHeader());
}

int CGridListCtrl::GetColumnCount() const {
    return model_->columnCount();
}

// An index out of range is clamped, so 9 in a grid of 4 columns appends at 4. The return value is
// the index really used, or -1 if the model refuses. The width comes last, because the header has
// no section to resize before the model has the column.
int CGridListCtrl::InsertColumn(int index, const GridColumn& column) {
    index = std::clamp(index, 0, GetColumnCount());
    if (!model_->InsertColumn(index, column))
        return -1;
    ApplyColumnWidth(index, column.width);
    return index;
}

bool CGridListCtrl::DeleteColumn(int index) {
    if (index < 0 || index >= GetColumnCount())
        return false;
    // currentColumn_ is a display position, so it is translated to a list index while the header
    // still has the old columns. If the current column is the one deleted, the position stays but
    // is limited to the new last one: with 3 columns and position 2, it becomes 1. Deleting the
    // sole column leaves -1, no current column.
    const int current = currentColumn_ >= 0 ? GetColumnAtDisplayPos(currentColumn_) : -1;
    if (!model_->RemoveColumn(index))
        return false;
    // The current column keeps its cell if it survives.
    if (current == index || currentColumn_ >= GetColumnCount())
        currentColumn_ = std::min(currentColumn_, GetColumnCount() - 1);
    return true;
}

// The width is read from the header, since dragging a column border resizes the section and not
// the model's copy. Changing the returned copy has no effect on the grid; SetColumn does that.
std::optional<GridColumn> CGridListCtrl::GetColumn(int index) const {
    if (index < 0 || index >= GetColumnCount())
        return std::nullopt;
    GridColumn column = model_->ColumnAt(index);
    column.width = GetColumnWidth(index);
    return column;
}

bool CGridListCtrl::SetColumn(int index, const GridColumn& column) {
    if (index < 0 || index >= GetColumnCount())
        return false;
    model_->ColumnAt(index) = column;
    model_->ColumnChanged(index);
    ApplyColumnWidth(index, column.width);
    return true;
}

int CGridListCtrl::GetColumnWidth(int index) const {
    if (index < 0 || index >= GetColumnCount())
        return 0;
    return horizontalHeader()->sectionSize(index);
}

bool CGridListCtrl::SetColumnWidth(int index, int width) {
    if (index < 0 || index >= GetColumnCount())
        return false;
    ApplyColumnWidth(index, width);
    return true;
}

// The caller has checked the index. The model keeps the width as given, while the header gets at
// least 0, so a width of -5 reads back as 0 through GetColumnWidth.
void CGridListCtrl::ApplyColumnWidth(int index, int width) {
    model_->ColumnAt(index).width = width;
    horizontalHeader()->resizeSection(index, std::max(0, width));
}

// The inverse of GetColumnAtDisplayPos. After column 2 is dragged to the front, its position here
// is 0, and display position 0 gives column 2 there.
int CGridListCtrl::GetColumnDisplayPos(int index) const {
    if (index < 0 || index >= GetColumnCount())
        return -1;
    return horizontalHeader()->visualIndex(index);
}

int CGridListCtrl::GetColumnAtDisplayPos(int position) const {
    if (position < 0 || position >= GetColumnCount())
        return -1;
    return horizontalHeader()->logicalIndex(position);
}

QList<int> CGridListCtrl::GetColumnOrderArray() const {
    QList<int> order;
    for (int position = 0; position < GetColumnCount(); ++position)
        order.append(GetColumnAtDisplayPos(position));
    return order;
}

// order holds list indexes from left to right. Sorted, it must read 0, 1, 2 and so on; {0, 2, 2}
// has a duplicate and a gap and is refused before anything moves.
bool CGridListCtrl::SetColumnOrderArray(const QList<int>& order) {
    if (order.size() != GetColumnCount())
        return false;
    QList<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    for (int i = 0; i < sorted.size(); ++i) {
        if (sorted[i] != i)
            return false;
    }
    QHeaderView* header = horizontalHeader();
    // With the header's signals blocked, sectionMoved does not fire for each step; the one update
    // at the end repaints the result.
    const QSignalBlocker quiet(header);
    // Filling the positions from the left means that each section comes from its own place or
    // further right, so positions already set stay put. For {2, 0, 1}, the first step moves column
    // 2 to the front, and the other two then stand right.
    for (int position = 0; position < order.size(); ++position)
        header->moveSection(header->visualIndex(order[position]), position);
    viewport()->update();
    return true;
}

void CGridListCtrl::OnSectionMoved() {
    // Moving one column shifts the ones between its old and new place, so the whole viewport is
    // repainted.
    viewport()->update();
}

// -- Rows and cells --------------------------------------------------------------------------

int CGridListCtrl::GetItemCount() const {
    return model_->rowCount();
}

// The text goes into the first cell, so a grid without columns cannot take a row and gives -1. The
// row is clamped like a column index in InsertColumn, and the row really used is returned.
int CGridListCtrl::InsertItem(int row, const QString& text, int image) {
    if (GetColumnCount() == 0)
        return -1;
    row = std::clamp(row, 0, GetItemCount());
    if (!model_->InsertRow(row))
        return -1;
    GridCellModel::Cell& first = model_->RowAt(row).cells.front();
    first.text = text;
    first.image = image;
    return row;
}

bool CGridListCtrl::DeleteItem(int row) {
    return model_->RemoveRow(row);
}

bool CGridListCtrl::DeleteAllItems() {
    model_->RemoveAllRows();
    return true;
}

QString CGridListCtrl::GetItemText(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return {};
    return model_->RowAt(row).cells[static_cast<std::size_t>(column)].text;
}

// An unchanged text also counts as success, but keeps the laid-out text and causes no repaint.
bool CGridListCtrl::SetItemText(int row, int column, const QString& text) {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    QString& stored = model_->RowAt(row).cells[static_cast<std::size_t>(column)].text;
    if (stored != text) {
        stored = text;
        // DrawCellText compares with a width of at least 0, so -1 cannot match and the new text is
        // laid out on the next paint.
        model_->RowAt(row).cells[static_cast<std::size_t>(column)].layoutWidth = -1;
        model_->CellChanged(row, column);
    }
    return true;
}

int CGridListCtrl::GetSubItemImage(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return -1;
    return model_->RowAt(row).cells[static_cast<std::size_t>(column)].image;
}

// An image of -1 means none. The laid-out text needs no reset here: if the image leaves the text a
// different width, DrawCellText notices that itself.
bool CGridListCtrl::SetSubItemImage(int row, int column, int image) {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    int& stored = model_->RowAt(row).cells[static_cast<std::size_t>(column)].image;
    if (stored != image) {
        stored = image;
        model_->CellChanged(row, column);
    }
    return true;
}

// A row out of range gives 0 as well, so a stored 0 cannot be told from a missing row.
qintptr CGridListCtrl::GetItemData(int row) const {
    return row >= 0 && row < GetItemCount() ? model_->RowAt(row).data : 0;
}

bool CGridListCtrl::SetItemData(int row, qintptr data) {
    if (row < 0 || row >= GetItemCount())
        return false;
    model_->RowAt(row).data = data;
    return true;
}

int CGridListCtrl::GetItemStateImage(int row) const {
    return row >= 0 && row < GetItemCount() ? model_->RowAt(row).stateImage : 0;
}

// Values above 0 show an image and reserve space for it, so 0 means none and entry 0 of the state
// images is not drawn. State images appear in column 0, hence the repaint of that cell.
bool CGridListCtrl::SetItemStateImage(int row, int image) {
    if (row < 0 || row >= GetItemCount())
        return false;
    model_->RowAt(row).stateImage = image;
    if (GetColumnCount() > 0)
        model_->CellChanged(row, 0);
    return true;
}

int CGridListCtrl::GetFocusedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

// Makes the row the whole selection, dropping other selected rows. The index gets the current
// display column, or the first one if none is current, so the horizontal place is kept.
void CGridListCtrl::SetFocusedRow(int row) {
    if (row < 0 || row >= GetItemCount() || GetColumnCount() == 0)
        return;
    const int column = std::max(0, GetColumnAtDisplayPos(std::max(0, currentColumn_)));
    selectionModel()->setCurrentIndex(model_->index(row, column),
                                      QItemSelectionModel::ClearAndSelect |
                                          QItemSelectionModel::Rows);
}

void CGridListCtrl::SetImageList(QList<QPixmap> images) {
    images_ = std::move(images);
    // The model gets the address of the member, so headers and cells draw from the same list.
    model_->SetHeaderImages(&images_);
    // Without columns the last section would be -1, which is no valid range to announce.
    if (GetColumnCount() > 0)
        emit model_->headerDataChanged(Qt::Horizontal, 0, GetColumnCount() - 1);
    viewport()->update();
}

// The pictures keep their order, so image indexes stored in cells and columns fit both overloads.
void CGridListCtrl::SetImageList(const CImageList& images) {
    QList<QPixmap> pictures;
    for (int index = 0; index < images.Count(); ++index)
        pictures << images.Image(index);
    SetImageList(std::move(pictures));
}

void CGridListCtrl::SetStateImageList(QList<QPixmap> images) {
    stateImages_ = std::move(images);
    viewport()->update();
}

// -- The current cell ------------------------------------------------------------------------

void CGridListCtrl::SetShowSelectionAlways(bool always) {
    showSelectionAlways_ = always;
    viewport()->update();
}

// Covers the full width of the viewport, because the current-cell frame can leave one column and
// appear in another within the same row.
void CGridListCtrl::RepaintFocusedRow() {
    const int row = GetFocusedRow();
    if (row < 0)
        return;
    viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

void CGridListCtrl::EnsureColumnVisible(int column) {
    if (column < 0 || column >= GetColumnCount())
        return;
    const QHeaderView* header = horizontalHeader();
    // The sum of the widths of the columns displayed before it.
    const int offset = header->sectionPosition(column);
    // Turns the position into viewport coordinates. A column at 300 with the view scrolled to 350
    // has its left edge at -50, so the scroll bar is set to 300. A column wider than the viewport
    // is also aligned by its left edge.
    const int left = offset - horizontalScrollBar()->value();
    const int right = left + header->sectionSize(column);
    if (left < 0 || right > viewport()->width())
        horizontalScrollBar()->setValue(offset);
}

void CGridListCtrl::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left: {
        // Left can go one step past the first column to -1, where no cell is current. Column -1 is
        // then ignored by EnsureColumnVisible, and Right leads back to position 0.
        const int next = currentColumn_ - 1;
        if (next >= -1) {
            currentColumn_ = next;
            EnsureColumnVisible(GetColumnAtDisplayPos(next));
            RepaintFocusedRow();
        }
        event->accept();
        return;
    }
    case Qt::Key_Right: {
        const int next = currentColumn_ + 1;
        if (next <= GetColumnCount() - 1) {
            currentColumn_ = next;
            EnsureColumnVisible(GetColumnAtDisplayPos(next));
            RepaintFocusedRow();
        }
        event->accept();
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        // As in a list: the first or last row, whatever the column.
        if (GetItemCount() > 0 && (event->modifiers() & Qt::ControlModifier) == 0) {
            const int row = event->key() == Qt::Key_Home ? 0 : GetItemCount() - 1;
            SetFocusedRow(row);
            // SetFocusedRow moves the focus and selection without scrolling by itself, so the row
            // is brought into view here, together with the column displayed first.
            scrollTo(model_->index(row, std::max(0, GetColumnAtDisplayPos(0))));
            event->accept();
            return;
        }
        break;
    case Qt::Key_F2: {
        const int row = GetFocusedRow();
        // Gives -1 when no column is current, and F2 then starts no editing.
        const int column = GetColumnAtDisplayPos(currentColumn_);
        if (row >= 0 && column >= 0)
            OnBeginLabelEdit(row, column, GetItemText(row, column));
        break;
    }
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}

void CGridListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QTableView::mousePressEvent(event);
        return;
    }
    const QPoint point = event->position().toPoint();
    const QModelIndex hit = indexAt(point);
    const int row = hit.isValid() ? hit.row() : -1;
    const int column = columnAt(point.x());

    const int previous = currentColumn_;
    // Stored as a display position, like the keyboard's moves; a click to the right of the last
    // column leaves no current column.
    currentColumn_ = column >= 0 ? GetColumnDisplayPos(column) : -1;
    lastClickedRow_ = row;
    lastClickedColumn_ = currentColumn_;
    // The frame is repainted in two places: here in the row that has the focus before the press,
    // and after the base class call in the row that has it then.
    RepaintFocusedRow();
    EnsureColumnVisible(column);

    // Has to be read before the base class handles the press, because that moves the focus to the
    // clicked row and every click would then look like a second one.
    const bool rowHadFocus = row >= 0 && row == GetFocusedRow();
    QTableView::mousePressEvent(event);
    RepaintFocusedRow();

    // A second click on the current cell starts editing; in column 0 only on the label.
    if (rowHadFocus && previous == currentColumn_ && column >= 0 &&
        (column != 0 || LabelRect(row, 0, GetCellRect(row, 0)).contains(point))) {
        OnBeginLabelEdit(row, column, GetItemText(row, column));
    }
}

// -- Hooks -----------------------------------------------------------------------------------

void CGridListCtrl::SelectCellColours(int, int) {}

// An override that returns true has drawn the contents itself; PaintCell then skips colours,
// images and text but still adds the grid lines and the dotted frame.
bool CGridListCtrl::DrawCustomCell(int, int, QPainter&, const QRect&) {
    return false;
}

// Does nothing by default, so cells cannot be edited until an override opens ShowInPlaceEdit or
// ShowInPlaceCombo.
void CGridListCtrl::OnBeginLabelEdit(int, int, const QString&) {}

// The default drops the text. An override that wants it in the cell has to store it, for example
// with SetItemText.
void CGridListCtrl::OnEndLabelEdit(int, int, const std::optional<QString>&) {}

// Stands between the editors and the hook, so that nothing is reported once the destructor has
// begun.
void CGridListCtrl::EndLabelEdit(int row, int column, const std::optional<QString>& text) {
    if (!destroying_)
        OnEndLabelEdit(row, column, text);
}

// -- Painting --------------------------------------------------------------------------------

QRect CGridListCtrl::GetCellRect(int row, int column) const {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return {};
    return visualRect(model_->index(row, column));
}

// In column 0 the label starts after the images: with a state image and a normal image it begins
// 32 pixels into the cell. In other columns it is the whole cell, and PaintCell makes room for an
// image itself. The offsets here and in PaintCell have to agree.
QRect CGridListCtrl::LabelRect(int row, int column, const QRect& cell) const {
    QRect label = cell;
    if (column != 0)
        return label;
    if (GetItemStateImage(row) > 0)
        label.setLeft(label.left() + kImageSize);
    if (GetSubItemImage(row, 0) != -1)
        label.setLeft(label.left() + kImageSize);
    return label;
}

void CGridListCtrl::PaintCell(QPainter& painter, const QRect& cell, int row, int column) const {
    auto* self = const_cast<CGridListCtrl*>(this); // the hooks are the program's
    const QColor face = Face(*this);
    // Without the keyboard focus a selection counts only if SetShowSelectionAlways is on. Within a
    // selected row, the frames below go to the one cell in the current display column.
    const bool highlighted =
        (hasFocus() || showSelectionAlways_) &&
        selectionModel()->isSelected(model_->index(row, column)); // rows are selected whole
    const bool current =
        highlighted && currentColumn_ >= 0 && GetColumnAtDisplayPos(currentColumn_) == column;
    const QRect label = LabelRect(row, column, cell);

    if (!self->DrawCustomCell(row, column, painter, cell)) {
        // The hook works through cellBackground_ and textColour_. They are not reset between
        // cells, so an override has to set them for each cell or the previous cell's colours carry
        // over.
        self->SelectCellColours(row, column);
        painter.fillRect(cell, cellBackground_);
        if (current) {
            painter.setPen(face);
            painter.drawRect(cell.adjusted(1, 1, -2, -2));
        }
        const GridCellModel::Cell& data =
            model_->RowAt(row).cells[static_cast<std::size_t>(column)];
        int x = cell.left();
        // Centres the icon in height: in a row of 18 pixels it starts 1 pixel below the top.
        const int iconTop = cell.top() + (cell.height() - kImageSize) / 2;
        if (column == 0) {
            const int state = GetItemStateImage(row);
            if (state > 0 && state < stateImages_.size())
                painter.drawPixmap(x, iconTop, stateImages_.at(state));
            if (state > 0)
                x += kImageSize;
        }
        // Any image other than -1 reserves its space, even if the index lies beyond the list and
        // nothing is drawn.
        const bool hasImage = data.image != -1;
        if (hasImage && data.image >= 0 && data.image < images_.size())
            painter.drawPixmap(x, iconTop, images_.at(data.image));
        if (!data.text.isEmpty()) {
            const QFontMetrics& metrics = Metrics();
            // Two spaces wide on either side. With a space of 4 pixels, text starts 8 pixels into
            // the label; after an image outside column 0 it starts at 16 + 4 = 20 pixels into the
            // cell.
            const int margin = 2 * metrics.horizontalAdvance(u' ');
            QRect text = label.adjusted(margin, 0, -margin, 0);
            if (hasImage && column != 0)
                text.setLeft(x + kImageSize + margin / 2);
            DrawCellText(painter, data, text, model_->ColumnAt(column).format);
        }
    }
    // Grid lines along the bottom and the right edge of every cell.
    painter.setPen(face);
    painter.drawLine(cell.left(), cell.bottom(), cell.right(), cell.bottom());
    painter.drawLine(cell.right(), cell.top(), cell.right(), cell.bottom());
    // Drawn last, so that the dotted frame lies over the grid lines; in column 0 it leaves out the
    // images.
    if (current) {
        QPen dotted(palette().color(QPalette::Text));
        dotted.setStyle(Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect((column == 0 ? label : cell).adjusted(0, 0, -1, -1));
    }
}

// Built on first use and kept until a font change clears it, so painting does not create metrics
// for each cell.
const QFontMetrics& CGridListCtrl::Metrics() const {
    if (!metrics_)
        metrics_.emplace(font());
    return *metrics_;
}

void CGridListCtrl::DrawCellText(QPainter& painter, const GridCell& cell, const QRect& area,
                                 int format) const {
    // Laying out a text is the dearest part of painting a grid; each cell keeps its laid-out
    // text for the width it was cut to, until the text, the width or the font change.
    const int width = std::max(0, area.width());
    if (cell.layoutWidth != width || cell.layoutGeneration != fontGeneration_) {
        const QFontMetrics& metrics = Metrics();
        const QString shown = metrics.horizontalAdvance(cell.text) > width
                                  ? metrics.elidedText(cell.text, Qt::ElideRight, width)
                                  : cell.text;
        // Without this, Qt would guess the format, and a text that looks like markup would be
        // shown as rich text.
        cell.layout.setTextFormat(Qt::PlainText);
        cell.layout.setPerformanceHint(QStaticText::AggressiveCaching);
        cell.layout.setText(shown);
        // Prepared for the grid's font, which is why the painter is given the same font before
        // drawing.
        cell.layout.prepare(QTransform(), font());
        cell.layoutWidth = width;
        cell.layoutGeneration = fontGeneration_;
        cell.shownWidth = metrics.horizontalAdvance(shown);
    }
    // Alignment uses the width of the shortened text. In an area from 10 to 109 with 30 pixels of
    // text, right alignment starts at 109 + 1 - 30 = 80, centring at 10 + 70 / 2 = 45 and left
    // alignment at 10.
    int x = area.left();
    if ((format & 3) == kColumnFormatRight)
        x = area.right() + 1 - cell.shownWidth;
    else if ((format & 3) == kColumnFormatCenter)
        x = area.left() + (area.width() - cell.shownWidth) / 2;
    const int y = area.top() + (area.height() - Metrics().height()) / 2;
    if (painter.font() != font())
        painter.setFont(font());
    painter.setPen(textColour_);
    // The text is cut to the width already, so no clipping is needed.
    painter.drawStaticText(QPoint(x, y), cell.layout);
}

void CGridListCtrl::paintEvent(QPaintEvent* event) {
    // Only the area outside the rows is painted here: the cells cover the rest themselves.
    {
        // Lives in its own block, because it has to end before the table view opens its painter on
        // the same viewport.
        QPainter painter(viewport());
        const QRect client = viewport()->rect();
        const QColor face = Face(*this);
        // With no rows this is 0, and the first fill covers the whole viewport.
        const int rowsBottom = GetItemCount() > 0 ? rowViewportPosition(GetItemCount() - 1) +
                                                        rowHeight(GetItemCount() - 1)
                                                  : 0;
        // With 400 pixels of columns scrolled by 50, the columns end at 350, and the strip from
        // there to the right edge is filled. The viewport is marked opaque, so whatever is left
        // out here would keep old pixels.
        const int columnsRight = horizontalHeader()->length() - horizontalOffset();
        painter.fillRect(QRect(0, rowsBottom, client.width(), client.height() - rowsBottom), face);
        painter.fillRect(QRect(columnsRight, 0, client.width() - columnsRight, rowsBottom), face);
    }
    QTableView::paintEvent(event);
}

// The width the grid needs to show its columns without horizontal scrolling. The vertical scroll
// bar is counted whether or not it is visible.
int CGridListCtrl::ColumnsExtent() const {
    return horizontalHeader()->length() + 2 * frameWidth() +
           verticalScrollBar()->sizeHint().width();
}

// -- Editors ---------------------------------------------------------------------------------

bool CGridListCtrl::ScrollCellIntoView(int row, int column) {
    if (row < 0 || row >= GetItemCount() || column < 0 || column >= GetColumnCount())
        return false;
    const QRect cell = GetCellRect(row, column);
    // Partial visibility is enough.
    if (cell.bottom() < 0 || cell.top() >= viewport()->height())
        scrollTo(model_->index(row, column), QAbstractItemView::EnsureVisible);
    return true;
}

// The cell's left edge is relative to the viewport, so adding it to the scroll value brings the
// cell to the left: an edge at 420 with the bar at 100 asks for 520. The bar stops at its maximum,
// so a cell near the end may stay further right.
void CGridListCtrl::ScrollToCellLeft(int row, int column, bool rightEdgeToo) {
    const QRect cell = GetCellRect(row, column);
    if (cell.left() < 0 || (rightEdgeToo && cell.right() >= viewport()->width()))
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + cell.left());
}

// The constructor ties this to the model's signals that come before an insertion or removal, so an
// editor closes while its row and column still name its own cell.
void CGridListCtrl::CancelEditors() {
    if (openEdit_ != nullptr)
        openEdit_->Cancel();
    if (openCombo_ != nullptr)
        openCombo_->Cancel();
}

CInPlaceEdit* CGridListCtrl::ShowInPlaceEdit(int row, int column, const QString& text) {
    if (!ScrollCellIntoView(row, column) || GetColumnWidth(column) < kMinEditWidth)
        return nullptr;
    ScrollToCellLeft(row, column, true);
    // Read after the scrolling, which may have moved the cell.
    const QRect cell = GetCellRect(row, column);
    const int left = cell.left() + kEditInset;
    // Cuts the editor off at the viewport: a cell at 100 with a width of 80 in a viewport 150 wide
    // gives min(181, 150) - 1 = 149, the last visible pixel.
    const int right = std::min(left + GetColumnWidth(column) - 3, viewport()->width()) - 1;
    auto* editor = new CInPlaceEdit(this, row, column, text);
    // Noted before Start, so CancelEditors and the destructor can reach the editor from then on.
    openEdit_ = editor;
    const int format = model_->ColumnAt(column).format & 3;
    const Qt::Alignment alignment = format == kColumnFormatRight    ? Qt::AlignRight
                                    : format == kColumnFormatCenter ? Qt::AlignHCenter
                                                                    : Qt::AlignLeft;
    editor->Start(QRect(QPoint(left, cell.top()), QPoint(right, cell.bottom())), alignment);
    return editor;
}

// Takes over the choices; on each path that returns null they are destroyed with the parameter.
// The grid may already have scrolled by then if the list of entries turns out to be empty.
CInPlaceCombo* CGridListCtrl::ShowInPlaceCombo(int row, int column,
                                               std::unique_ptr<InPlaceComboChoices> choices,
                                               int initialSelection, int columnCode) {
    if (choices == nullptr || !ScrollCellIntoView(row, column) ||
        GetColumnWidth(column) < kMinComboWidth)
        return nullptr;
    ScrollToCellLeft(row, column, false);
    const QRect cell = GetCellRect(row, column);
    const int width = GetColumnWidth(column);
    const int left = cell.left() + kComboInset;
    // A cell at 100 with a width of 80 gives left 101 and right 180, so the combo covers 101 to
    // 179 and ends with the cell, unless the viewport ends sooner.
    const int right = std::min(left + width - 1, viewport()->width());
    // Has to be read before the choices are moved into the combo.
    const QStringList entries = choices->EntryTexts(columnCode);
    if (entries.isEmpty())
        return nullptr; // nothing to choose: no entry could be committed
    auto* combo =
        new CInPlaceCombo(this, row, column, std::move(choices), initialSelection, columnCode);
    openCombo_ = combo;
    combo->Start(QRect(left, cell.top(), right - left, cell.height()), width, entries,
                 GetItemText(row, column));
    return combo;
}

} // namespace tq::window_classes
