#include "setup_program/amp_grid_list_ctrl.h"

#include "setup_program/amp_grid_list_view.h"
#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"

#include <QScrollBar>

#include <algorithm>
#include <exception>

namespace tq::setup_program {
namespace {

// Drawing off while rows come and go, on again with one repaint at the end, also when a
// failure of the device model ends the operation early.
class DrawingOff {
public:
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

int FirstRowImage(ITEM_KIND_T kind) {
    switch (kind) {
    case ITEM_ONLINE:
        return kImageAmplifier;
    case ITEM_OFFLINE:
        return kImageAmplifierOffline;
    default:
        return kImageAmplifierDataSet;
    }
}

int ChannelImage(ITEM_KIND_T kind) {
    switch (kind) {
    case ITEM_ONLINE:
        return kImageChannel;
    case ITEM_OFFLINE:
        return kImageChannelOffline;
    default:
        return kImageChannelDataSet;
    }
}

} // namespace

CAmpGridListCtrl::CAmpGridListCtrl(CAmpGridListView& view)
    : CGridListCtrl(&view), windowColour_(palette().color(QPalette::Base)), view_(&view) {
    setObjectName(QStringLiteral("AmpGrid"));
    ConnectColumnLimits();
    for (auto signal : {&QAbstractItemModel::columnsInserted, &QAbstractItemModel::columnsRemoved})
        connect(model(), signal, this, [this] { columnCodesValid_ = false; });
    connect(model(), &QAbstractItemModel::headerDataChanged, this,
            [this] { columnCodesValid_ = false; });
}

CAmpGridListCtrl::~CAmpGridListCtrl() {
    SaveColumns();
}

CTQZelkaVRPDoc* CAmpGridListCtrl::Document() const {
    return dynamic_cast<CTQZelkaVRPDoc*>(view_->GetDocument());
}

CAmpChan* CAmpGridListCtrl::ChannelAt(int row) const {
    return reinterpret_cast<CAmpChan*>(GetItemData(row));
}

// -- Columns ---------------------------------------------------------------------------------

QString CAmpGridListCtrl::GetColumnText(int index) const {
    const std::optional<window_classes::GridColumn> column = GetColumn(index);
    return column ? column->text.left(100) : QString();
}

int CAmpGridListCtrl::GetColumnCode(int index) const {
    if (!columnCodesValid_) {
        columnCodes_.clear();
        for (int column = 0; column < GetColumnCount(); ++column)
            columnCodes_.push_back(setup_program::zelka::FindColumnName(GetColumnText(column)));
        columnCodesValid_ = true;
    }
    return index >= 0 && index < static_cast<int>(columnCodes_.size())
               ? columnCodes_[static_cast<std::size_t>(index)]
               : -1;
}

int CAmpGridListCtrl::FindListColumn(const QString& name) const {
    return window_classes::GridColumnSet::FindListColumn(*this, name);
}

int CAmpGridListCtrl::FindCodeColumn(int code) const {
    if (code < 0)
        return -1;
    GetColumnCode(0); // the codes up to date
    const auto found = std::find(columnCodes_.begin(), columnCodes_.end(), code);
    return found != columnCodes_.end() ? static_cast<int>(found - columnCodes_.begin()) : -1;
}

int CAmpGridListCtrl::FindDisplayedColumn(const QString& name) const {
    return GetColumnDisplayPos(FindListColumn(name));
}

void CAmpGridListCtrl::DeleteAllColumns() {
    for (int index = GetColumnCount() - 1; index >= 0; --index)
        DeleteColumn(index);
}

bool CAmpGridListCtrl::SaveColumns() const {
    return view_->Columns().SaveColumns(*this);
}

// -- Cells -----------------------------------------------------------------------------------

void CAmpGridListCtrl::RetextCell(int row, int code) {
    const int column = FindCodeColumn(code);
    if (column < 0)
        return;
    SetItemText(row, column, GetCellText(row, code));
    InvalidateCell(row, code);
}

void CAmpGridListCtrl::InvalidateCell(int row, int code) {
    const int column = FindCodeColumn(code);
    if (column >= 0)
        viewport()->update(GetCellRect(row, column));
}

void CAmpGridListCtrl::InvalidateRow(int row) {
    if (row >= 0 && row < GetItemCount())
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
}

std::exception_ptr CAmpGridListCtrl::SetRowTexts(int row) {
    // A value the model cannot give leaves its cell empty and the others are still filled;
    // the first failure is the caller's to raise.
    std::exception_ptr failure;
    for (int index = 0; index < GetColumnCount(); ++index) {
        const int code = GetColumnCode(index);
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

bool CAmpGridListCtrl::InsertAmplifierRows(CCondAmp& amplifier, int /*position*/) {
    DrawingOff drawing(*this);
    // The rows go in whole even when a cell cannot be read: the row numbers and the shown
    // counters are shared by the three grids.
    std::exception_ptr failure;
    bool inserted = false;
    for (std::size_t i = 0; i < amplifier.m_Channels.size(); ++i) {
        CAmpChan& channel = *amplifier.m_Channels[i];
        const int position = GetItemCount();
        channel.m_nRow = position;
        if (i == 0)
            amplifier.m_nFirstRow = position;
        const int row = InsertItem(position, QString(),
                                   i == 0 ? FirstRowImage(amplifier.m_nKind) : kImageEmpty);
        inserted = row >= 0;
        if (!inserted)
            continue;
        SetItemData(row, reinterpret_cast<qintptr>(&channel));
        channel.m_nRow = row;
        SetSubItemImage(row, 1, ChannelImage(amplifier.m_nKind));
        try {
            UpdateTypeImage(row);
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
    if (failure)
        std::rethrow_exception(failure);
    return inserted;
}

bool CAmpGridListCtrl::RemoveAmplifierRows(int firstRow) {
    CAmpChan* first = ChannelAt(firstRow);
    if (firstRow < 0 || first == nullptr)
        return false;
    DrawingOff drawing(*this);
    CCondAmp& amplifier = AmplifierOf(*first);
    amplifier.m_nFirstRow = -1;
    if (int* shown = ShownCounterOf(amplifier.m_pParent))
        --*shown;
    bool removed = false;
    const int count = static_cast<int>(amplifier.m_Channels.size());
    for (int row = firstRow + count - 1; row >= firstRow; --row) {
        removed = DeleteItem(row);
        amplifier.m_Channels[static_cast<std::size_t>(row - firstRow)]->m_nRow = -1;
    }
    // The amplifiers below move up; a grid that finds them renumbered already (by an earlier
    // grid, the numbers are shared) stops there.
    for (int row = firstRow; row < GetItemCount();) {
        CAmpChan* channel = ChannelAt(row);
        if (channel == nullptr)
            break;
        CCondAmp& below = AmplifierOf(*channel);
        if (below.m_nFirstRow == row)
            break;
        below.m_nFirstRow = row;
        for (CAmpChan* belowChannel : below.m_Channels)
            belowChannel->m_nRow = row++;
    }
    return removed;
}

void CAmpGridListCtrl::RefreshAmplifierRows(CCondAmp& amplifier) {
    DrawingOff drawing(*this);
    std::exception_ptr failure;
    for (CAmpChan* channel : amplifier.m_Channels) {
        if (channel->m_nRow < 0)
            continue;
        if (std::exception_ptr cells = SetRowTexts(channel->m_nRow); cells && !failure)
            failure = cells;
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CAmpGridListCtrl::RefreshTransducerColumns() {
    const int units = FindCodeColumn(kColSensitivity) >= 0 ? kColUnits : -1;
    for (int row = 0; row < GetItemCount(); ++row) {
        for (int code : {int(kColTransducerMode), int(kColSensitivity), units}) {
            if (code >= 0)
                RetextCell(row, code);
        }
    }
}

// -- Editors ---------------------------------------------------------------------------------

void CAmpGridListCtrl::CloseInPlaceEdit() {
    if (window_classes::CInPlaceEdit* editor = OpenInPlaceEdit())
        editor->Close();
}

void CAmpGridListCtrl::CloseInPlaceCombo() {
    if (window_classes::CInPlaceCombo* editor = OpenInPlaceCombo())
        editor->Close();
}

} // namespace tq::setup_program
