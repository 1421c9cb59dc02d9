/*
 * Keeps a grid in which each row is one channel of an amplifier and the columns come from a layout
 * the user can arrange. A row carries its channel's address as item data, and the channels and
 * amplifiers hold their row numbers in turn, so inserting and removing rows must keep both sides
 * in step. Cells are addressed by column code, looked up from the column titles and cached until
 * the header changes. Text comes from the object model; its failures are collected while rows are
 * filled and thrown on only once the rows are complete. Editors and menus recheck their row before
 * acting on it.
 */
#include "program_core/amp_grid_ctrl.h"

#include "window_classes/dialog_service.h"
#include "window_classes/flat_header_ctrl.h"

#include "com/com_error.h"

#include <QCoreApplication>
#include <QMenu>
#include <QMouseEvent>

#include <algorithm>
#include <utility>

namespace tq::program_core {
namespace {

// Drawing off while rows come and go, on again with one repaint at the end, also when a
// failure of the object model ends the operation early.
class DrawingOff {
public:
    // The earlier state is kept, so a grid whose drawing was already off stays off when this
    // object goes.
    explicit DrawingOff(QWidget& grid) : grid_(grid), wasEnabled_(grid.updatesEnabled()) {
        grid_.setUpdatesEnabled(false);
    }
    ~DrawingOff() {
        grid_.setUpdatesEnabled(wasEnabled_);
        grid_.update();
    }
    DrawingOff(const DrawingOff&) = delete;
    DrawingOff& operator=(const DrawingOff&) = delete;

private:
    QWidget& grid_;
    bool wasEnabled_;
};

// Whether the left button is down on the header (the user is dragging a divider).
class HeaderPressWatch : public QObject {
public:
    using QObject::QObject;
    bool pressed = false;
    bool restoring = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
            // The buttons still held after the event are read, so a release of the left button
            // gives false without a case of its own.
            pressed = (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton) != 0;
            break;
        default:
            break;
        }
        // False lets the header handle the event as well; the filter only observes.
        return false;
    }
};

} // namespace

// The column set is kept by address and used again in the destructor, so it must outlive the grid.
AmpGridCtrl::AmpGridCtrl(QWidget* parent, const window_classes::GridColumnSet& columns)
    : CGridListCtrl(parent), columns_(&columns) {
    setObjectName(QStringLiteral("AmpGrid"));
    ConnectColumnLimits();
    // Codes are cached by column index, so an inserted or removed column shifts them and makes the
    // whole cache stale.
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model(), signal, this, [this] { columnCodesValid_ = false; });
    // The codes are looked up from the titles, so a changed title makes them stale too.
    connect(model(), &QAbstractItemModel::headerDataChanged, this,
            [this] { columnCodesValid_ = false; });
}

AmpGridCtrl::~AmpGridCtrl() {
    // The columns are still there at this point, because the base class is destroyed after this
    // body.
    SaveColumns();
}

ChannelItemBase* AmpGridCtrl::ChannelItemAt(int row) const {
    // Reads back the address InsertAmplifierRows stored in the row; the grid does not own the
    // channel.
    return reinterpret_cast<ChannelItemBase*>(GetItemData(row));
}

// -- Columns ---------------------------------------------------------------------------------

QString AmpGridCtrl::GetColumnText(int index) const {
    const std::optional<window_classes::GridColumn> column = GetColumn(index);
    return column ? column->text.left(100) : QString();
}

int AmpGridCtrl::GetColumnCode(int index) const {
    // Rebuilt on first use after a change, so a run of column insertions costs one lookup pass
    // instead of one for each column.
    if (!columnCodesValid_) {
        columnCodes_.clear();
        for (int column = 0; column < GetColumnCount(); ++column)
            columnCodes_.push_back(window_classes::FindColumnName(Layout(), GetColumnText(column)));
        columnCodesValid_ = true;
    }
    // An index outside the columns gives -1, which callers treat like a column without a code.
    return index >= 0 && index < static_cast<int>(columnCodes_.size())
               ? columnCodes_[static_cast<std::size_t>(index)]
               : -1;
}

int AmpGridCtrl::FindListColumn(const QString& name) const {
    return window_classes::GridColumnSet::FindListColumn(*this, name);
}

int AmpGridCtrl::FindCodeColumn(int code) const {
    // Refused before the search, since a column with no usable code could otherwise match a
    // negative one.
    if (code < 0)
        return -1;
    GetColumnCode(0); // the codes up to date
    const auto found = std::find(columnCodes_.begin(), columnCodes_.end(), code);
    return found != columnCodes_.end() ? static_cast<int>(found - columnCodes_.begin()) : -1;
}

int AmpGridCtrl::FindDisplayedColumn(const QString& name) const {
    return GetColumnDisplayPos(FindListColumn(name));
}

void AmpGridCtrl::DeleteAllColumns() {
    // From the last to the first, so that a deletion does not shift the indexes still to come.
    for (int index = GetColumnCount() - 1; index >= 0; --index)
        DeleteColumn(index);
}

bool AmpGridCtrl::SaveColumns() const {
    return columns_->SaveColumns(*this);
}

// -- Cells -----------------------------------------------------------------------------------

void AmpGridCtrl::RetextCell(int row, int code) {
    const int column = FindCodeColumn(code);
    if (column < 0)
        return;
    // The text is set by list column, while the repaint looks the column up again by its code.
    SetItemText(row, column, GetCellText(row, code));
    InvalidateCell(row, code);
}

void AmpGridCtrl::InvalidateCell(int row, int code) {
    const int column = FindCodeColumn(code);
    if (column >= 0)
        viewport()->update(GetCellRect(row, column));
}

void AmpGridCtrl::InvalidateRow(int row) {
    if (row >= 0 && row < GetItemCount())
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

// Returns the first failure instead of throwing it, so that a caller filling several rows can
// finish them all before it rethrows. Only ComError is held back this way; other exceptions pass
// straight through.
std::exception_ptr AmpGridCtrl::SetRowTexts(int row) {
    // A value the model cannot give leaves its cell empty and the others are still filled.
    std::exception_ptr failure;
    for (int index = 0; index < GetColumnCount(); ++index) {
        const int code = GetColumnCode(index);
        // A column without a code has no value to ask the model for; its text stays as it is.
        if (code < 0)
            continue;
        try {
            SetItemText(row, index, GetCellText(row, code));
        } catch (const ComError&) {
            SetItemText(row, index, QString());
            if (!failure)
                failure = std::current_exception();
        }
    }
    return failure;
}

// -- Rows ------------------------------------------------------------------------------------

bool AmpGridCtrl::InsertAmplifierRows(AmplifierItemBase& amplifier, int /*position*/) {
    DrawingOff drawing(*this);
    // The rows go in whole even when a cell cannot be read: the row numbers and the shown
    // counters are shared by all grids.
    std::exception_ptr failure;
    bool inserted = false;
    for (std::size_t i = 0; i < amplifier.ChannelCount(); ++i) {
        ChannelItemBase& channel = amplifier.ChannelAt(i);
        // Rows are appended whatever position the caller passes. With 8 rows in the grid, an
        // amplifier of 4 channels takes rows 8 to 11 and its m_nFirstRow becomes 8.
        const int position = GetItemCount();
        channel.m_nRow = position;
        if (i == 0)
            amplifier.m_nFirstRow = position;
        const int row = InsertItem(position, QString(), RowImage(amplifier, i));
        inserted = row >= 0;
        if (!inserted)
            continue;
        // The address must be stored before OnRowInserted and SetRowTexts run, because
        // ChannelItemAt finds the row's channel only through it.
        SetItemData(row, reinterpret_cast<qintptr>(&channel));
        // The row the list reports replaces the number assumed before the insertion.
        channel.m_nRow = row;
        SetSubItemImage(row, 1, ChannelCellImage(amplifier));
        try {
            OnRowInserted(row);
        } catch (const ComError&) {
            if (!failure)
                failure = std::current_exception();
        }
        if (std::exception_ptr cells = SetRowTexts(row); cells && !failure)
            failure = cells;
    }
    if (inserted) {
        if (int* shown = ShownCounterOf(amplifier.m_pParent))
            ++*shown;
    }
    // Thrown only now, with the rows in place and the counter raised; the caller gets the first
    // failure even though the insertion was carried out.
    if (failure)
        std::rethrow_exception(failure);
    return inserted;
}

// Expects the first row of an amplifier: the rows deleted are firstRow and the following ones, as
// many as the amplifier has channels. A row without a channel changes nothing and gives false.
bool AmpGridCtrl::RemoveAmplifierRows(int firstRow) {
    ChannelItemBase* first = ChannelItemAt(firstRow);
    if (firstRow < 0 || first == nullptr)
        return false;
    DrawingOff drawing(*this);
    // Fetched before any row is deleted, since the way from the row to its amplifier goes through
    // the row's item data.
    auto& amplifier = static_cast<AmplifierItemBase&>(*first->m_pParent);
    amplifier.m_nFirstRow = -1;
    if (int* shown = ShownCounterOf(amplifier.m_pParent))
        --*shown;
    bool removed = false;
    const int count = static_cast<int>(amplifier.ChannelCount());
    // Deleted from the bottom up, so the rows still to go keep their numbers: for firstRow 4 and 4
    // channels the order is 7, 6, 5, 4.
    for (int row = firstRow + count - 1; row >= firstRow; --row) {
        removed = DeleteItem(row);
        amplifier.ChannelAt(static_cast<std::size_t>(row - firstRow)).m_nRow = -1;
    }
    // The amplifiers below move up; a grid that finds them renumbered already (by an earlier
    // grid, the numbers are shared) stops there.
    for (int row = firstRow; row < GetItemCount();) {
        ChannelItemBase* channel = ChannelItemAt(row);
        if (channel == nullptr)
            break;
        auto& below = static_cast<AmplifierItemBase&>(*channel->m_pParent);
        if (below.m_nFirstRow == row)
            break;
        // After rows 4 to 7 are gone, the amplifier that began at 8 gets first row 4 and its
        // channels 4 to 7. The inner loop advances row itself, so the next pass starts at 8 with
        // the following amplifier.
        below.m_nFirstRow = row;
        for (std::size_t k = 0; k < below.ChannelCount(); ++k)
            below.ChannelAt(k).m_nRow = row++;
    }
    return removed;
}

void AmpGridCtrl::RefreshAmplifierRows(AmplifierItemBase& amplifier) {
    DrawingOff drawing(*this);
    std::exception_ptr failure;
    for (std::size_t k = 0; k < amplifier.ChannelCount(); ++k) {
        const int row = amplifier.ChannelAt(k).m_nRow;
        // A channel with no row in the grid has -1 here, as RemoveAmplifierRows leaves it.
        if (row < 0)
            continue;
        if (std::exception_ptr cells = SetRowTexts(row); cells && !failure)
            failure = cells;
    }
    if (failure)
        std::rethrow_exception(failure);
}

// -- Editors ---------------------------------------------------------------------------------

void AmpGridCtrl::CloseInPlaceEdit() {
    if (window_classes::CInPlaceEdit* editor = OpenInPlaceEdit())
        editor->Close();
}

void AmpGridCtrl::CloseInPlaceCombo() {
    if (window_classes::CInPlaceCombo* editor = OpenInPlaceCombo())
        editor->Close();
}

void AmpGridCtrl::ShowFailure(const QString& text) {
    window_classes::ShowMessage(this, text, window_classes::MessageIcon::None,
                                window_classes::MessageButtons::Ok,
                                QCoreApplication::applicationName());
}

void AmpGridCtrl::RememberEditTarget(int row, int column, int code) {
    // The channel and the code are kept beside the two indexes, because rows and columns can shift
    // while the editor is open.
    editTarget_ = {row, column, ChannelItemAt(row), code};
}

void AmpGridCtrl::OnBeginLabelEdit(int row, int column, const QString& text) {
    const int code = GetColumnCode(column);
    try {
        CellEditor editor = ChooseCellEditor(row, code);
        // A list of choices goes before free text; when the cell offers neither, no editor opens.
        if (editor.choices) {
            inPlaceCombo_ = ShowInPlaceCombo(row, column, std::move(editor.choices), 0, code);
            if (inPlaceCombo_ != nullptr)
                RememberEditTarget(row, column, code);
        } else if (editor.text) {
            inPlaceEdit_ = ShowInPlaceEdit(row, column, text);
            // The target is noted only for an editor that did open, so a refused one leaves the
            // earlier target alone.
            if (inPlaceEdit_ != nullptr)
                RememberEditTarget(row, column, code);
        }
    } catch (const ComError& error) {
        ShowFailure(QString::fromUtf8(error.what()));
    }
}

void AmpGridCtrl::ShowModelValue(int row, int column, const ChannelItemBase* edited) {
    // The row may belong to another channel by now; the address is only compared, and then the
    // cell is left alone.
    if (ChannelItemAt(row) != edited)
        return;
    QString shown;
    try {
        shown = GetCellText(row, GetColumnCode(column));
    } catch (const ComError&) {
    }
    // When the model cannot give the value, the cell is emptied.
    SetItemText(row, column, shown);
}

bool AmpGridCtrl::TakeEditTarget(int row, int column) {
    // Taking the target also clears it, so it answers for one edit only; a second call finds no
    // channel and returns false.
    const EditTarget target = std::exchange(editTarget_, EditTarget{});
    const ChannelItemBase* channel = ChannelItemAt(row);
    // All four must agree. The same row number may hold another channel after a removal, and the
    // same column index another code after a layout change.
    return channel != nullptr && target.row == row && target.column == column &&
           target.channel == channel && target.code == GetColumnCode(column);
}

// -- The right-click menu --------------------------------------------------------------------

bool AmpGridCtrl::OnRButtonDown(const QPoint& point) {
    const QModelIndex hit = indexAt(point);
    // False hands a click outside the cells on to the base class, see mousePressEvent; from here
    // on the click counts as handled, even without a menu.
    if (!hit.isValid())
        return false;
    const int row = hit.row();
    const int column = hit.column();
    const ChannelItemBase* channel = ChannelItemAt(row);
    const std::unique_ptr<QMenu> menu = MakeCellMenu(row, column);
    if (menu == nullptr)
        return true;
    // Centres the menu under the pointer: one 120 pixels wide opens 60 to the left of it.
    const QPoint at = viewport()->mapToGlobal(point) - QPoint(menu->sizeHint().width() / 2, 0);
    const QAction* chosen = menu->exec(at);
    // The menu waits in an event loop of its own: the row may have gone meanwhile.
    if (chosen != nullptr && chosen->data().isValid() && channel != nullptr &&
        ChannelItemAt(row) == channel)
        RunCellCommand(row, column, chosen->data().toInt());
    return true;
}

void AmpGridCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && OnRButtonDown(event->position().toPoint())) {
        event->accept();
        return;
    }
    CGridListCtrl::mousePressEvent(event);
}

// -- Column limits ---------------------------------------------------------------------------

bool AmpGridCtrl::IsFixedColumn(const QString& name) const {
    return Layout().fixedColumns.contains(name);
}

bool AmpGridCtrl::OnHeaderBeginDrag(int item) const {
    return !IsFixedColumn(GetColumnText(item));
}

bool AmpGridCtrl::OnHeaderEndDrag(int, int dropPosition) {
    bool allowed = true;
    // A negative position names no drop target, so there is nothing to refuse.
    if (dropPosition >= 0) {
        // The drop position counts columns as displayed and must be turned into a list index
        // before the title can be read.
        const int target = GetColumnAtDisplayPos(dropPosition);
        allowed = target < 0 || !IsFixedColumn(GetColumnText(target));
    }
    // Repainted whether or not the drop is allowed.
    viewport()->update();
    return allowed;
}

void AmpGridCtrl::ConnectColumnLimits() {
    window_classes::CFlatHeaderCtrl* header = GetHeaderCtrl();
    header->beginDrag = [this](int item) { return OnHeaderBeginDrag(item); };
    header->endDrag = [this](int item, int dropPosition) {
        return OnHeaderEndDrag(item, dropPosition);
    };
    // A width the user drags below the limit is refused: the column keeps its last width.
    // Widths the program sets (a layout being loaded) pass.
    auto* watch = new HeaderPressWatch(header);
    // The mouse events of a header arrive at its viewport, so the filter sits there; the header
    // owns the watch and deletes it.
    header->viewport()->installEventFilter(watch);
    connect(header, &QHeaderView::sectionResized, this,
            [header, watch](int index, int oldSize, int newSize) {
                if (!watch->pressed || watch->restoring || newSize >= kMinColumnWidth)
                    return;
                // resizeSection emits sectionResized again before it returns. The flag makes that
                // inner call leave at once; otherwise an old width that is itself below the limit
                // would set the two widths against each other without end.
                watch->restoring = true;
                header->resizeSection(index, oldSize);
                watch->restoring = false;
            });
}

} // namespace tq::program_core
