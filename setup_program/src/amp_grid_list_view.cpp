#include "setup_program/amp_grid_list_view.h"

#include "setup_program/zelka_vrp_doc.h"

#include "setup_program/zelka_grid_columns.h"
#include "window_classes/dialog_service.h"
#include "window_classes/flat_header_ctrl.h"

#include "com/com_error.h"

#include <QMenu>
#include <QResizeEvent>
#include <QTimerEvent>

namespace tq::setup_program {
namespace {

window_classes::GridColumn ColumnOf(const window_classes::METACOLUMN& descriptor) {
    return {descriptor.pszText, descriptor.fmt, descriptor.cx,
            (descriptor.mask & window_classes::kColumnMaskImage) != 0 ? descriptor.iImage : -1,
            descriptor.bRemovable ? 1 : 0};
}

const QString& SensitivityName() {
    return setup_program::zelka::GridLayout().sensitivityColumn;
}

const QString& UnitsName() {
    return setup_program::zelka::GridLayout().unitsColumn;
}

// A command from a menu: a failure of the device model is shown and ends it.
template <class F>
void Reported(QWidget* parent, F&& command) {
    try {
        command();
    } catch (const ComError& error) {
        window_classes::ShowMessage(parent, QString::fromUtf8(error.what()),
                                    window_classes::MessageIcon::Stop);
    }
}

} // namespace

CAmpGridListView::CAmpGridListView(window_classes::CDocument* document, QString gridName,
                                   QWidget* parent)
    : CView(document, parent), columns_(setup_program::zelka::GridLayout(), gridName),
      gridName_(std::move(gridName)) {
    // The grid covers the whole view: nothing of the view itself is ever seen.
    setAttribute(Qt::WA_OpaquePaintEvent);
    CreateGrid();
    ReloadColumns();

    OnCommandRange(ID_INCLUDE_COLUMN_FIRST, ID_INCLUDE_COLUMN_LAST,
                   [this](int descriptor) { OnIncludeColumn(descriptor); });
    OnCommand(ID_EXCLUDE_COLUMN, [this] { OnExcludeColumn(); });
    OnCommand(ID_REFRESH_TRANSDUCER_COLUMNS, [this] { OnRefreshTransducerColumns(); });
}

CAmpGridListView::~CAmpGridListView() {
    delete grid_;
    grid_ = nullptr;
}

void CAmpGridListView::CreateGrid() {
    grid_ = new CAmpGridListCtrl(*this);
    grid_->setObjectName(QStringLiteral("grid%1").arg(kGridControlId));
    images_.Load(window_classes::pictures::kTreeImages, 16, window_classes::kMagentaKey);
    images_.SetOverlayImage(kImageAmplifier, 2);
    images_.SetOverlayImage(kImageChannel, 10);
    grid_->SetImageList(images_);
    grid_->setGeometry(rect());

    window_classes::CFlatHeaderCtrl* header = grid_->GetHeaderCtrl();
    connect(header, &window_classes::CFlatHeaderCtrl::rightButtonPressed, this,
            [this](int item, const QPoint& globalPos) { OnHeaderContextMenu(item, globalPos); });
    connect(header, &window_classes::CFlatHeaderCtrl::leftButtonPressed, this,
            [this] { OnCloseEditors(); });
    connect(header, &window_classes::CFlatHeaderCtrl::columnMoveCompleted, this,
            [this](int formerPosition) { OnLButtonUp(formerPosition); });
}

void CAmpGridListView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    grid_->setGeometry(0, 0, event->size().width(), event->size().height());
}

// -- Columns ---------------------------------------------------------------------------------

void CAmpGridListView::ReloadColumns() {
    columns_.ReloadColumns(*grid_);
}

void CAmpGridListView::ApplyColumnChoices() {
    Reported(this, [this] {
        columns_.ApplyColumnChoices(
            *grid_, [this](const QString& name, int index) { FillColumn(name, index); });
    });
}

void CAmpGridListView::FillCells(int index, int code) {
    for (int row = 0; row < grid_->GetItemCount(); ++row) {
        grid_->SetItemText(row, index, grid_->GetCellText(row, code));
        grid_->UpdateTypeImage(row);
    }
}

void CAmpGridListView::FillColumn(const QString& name, int index) {
    FillCells(index, setup_program::zelka::FindColumnName(name));
    const int descriptor = FindDescriptor(name);
    if (descriptor < 0)
        return;
    const window_classes::METACOLUMN& column =
        columns_.Descriptors()[static_cast<std::size_t>(descriptor)];
    if ((column.mask & window_classes::kColumnMaskImage) == 0)
        return;
    for (int row = 0; row < grid_->GetItemCount(); ++row)
        grid_->SetSubItemImage(row, index, column.iImage);
}

void CAmpGridListView::SetHeaderRemovableMark(int index, bool removable) {
    std::optional<window_classes::GridColumn> column = grid_->GetColumn(index);
    if (!column)
        return;
    column->data = removable ? 1 : 0;
    grid_->SetColumn(index, *column);
}

bool CAmpGridListView::IsColumnRemovable(int index) const {
    const std::optional<window_classes::GridColumn> column = grid_->GetColumn(index);
    return column && column->data != 0;
}

// -- Document updates ------------------------------------------------------------------------

void CAmpGridListView::OnUpdate(window_classes::CView* sender, int hint,
                                window_classes::CObject* hintObject) {
    CAmpGridListCtrl& grid = *grid_;
    if (hint == HINT_AMPLIFIER_STATE) {
        auto* amplifier = dynamic_cast<CCondAmp*>(hintObject);
        if (sender != nullptr || amplifier == nullptr || amplifier->m_nFirstRow < 0)
            return;
        const bool online = amplifier->m_nKind == ITEM_ONLINE;
        grid.SetSubItemImage(amplifier->m_nFirstRow, 0,
                             online ? kImageAmplifier : kImageAmplifierOffline);
        for (const CAmpChan* channel : amplifier->m_Channels) {
            if (channel->m_nRow < 0)
                continue;
            grid.SetSubItemImage(channel->m_nRow, 1, online ? kImageChannel : kImageChannelOffline);
            grid.InvalidateRow(channel->m_nRow);
        }
        return;
    }
    auto* channel = dynamic_cast<CAmpChan*>(hintObject);
    if (channel == nullptr || channel->m_nRow < 0)
        return;
    const int row = channel->m_nRow;
    // A value the device model cannot give leaves the cell as it was; the other views still
    // hear the hint.
    try {
        if (hint == HINT_FILE_SAVED) {
            if (sender != nullptr && sender != this)
                grid.RetextCell(row, kColAmp);
            else
                grid.InvalidateCell(row, kColAmp);
            return;
        }
        if (sender != nullptr)
            return;
        switch (hint) {
        case HINT_OVERLOAD:
            if (channel->m_bOverload) {
                grid.SetSubItemImage(row, 1, kImageChannelOverload);
                grid.InvalidateCell(row, kColChannel);
            } else {
                grid.SetSubItemImage(row, 1, kImageChannel);
                grid.SetItemText(row, grid.FindCodeColumn(kColOverload), QString());
            }
            grid.InvalidateCell(row, kColOverload);
            break;
        case HINT_PEAK_LEVEL:
            grid.InvalidateCell(row, kColPeakLevel);
            break;
        case HINT_PARAMETER: {
            const int code = channel->m_nLastColumn;
            if (grid.FindCodeColumn(code) < 0)
                return;
            grid.RetextCell(row, code);
            if (code == kColSensitivity)
                grid.RetextCell(row, kColUnits);
            if (code == kColHighPass)
                grid.RetextCell(row, kColLowPass); // its text follows the high-pass setting
            if (code == kColSensitivity || code == kColApplicationCorrection ||
                code == kColAuxFilter || code == kColOutputSensitivity)
                grid.RetextCell(row, kColTotalGain);
            break;
        }
        case HINT_ROW:
            grid.InvalidateRow(row);
            break;
        default: // HINT_AMPLIFIER: the port tree refreshes the rows
            break;
        }
    } catch (const ComError&) {
    }
}

// -- Header menu -----------------------------------------------------------------------------

std::unique_ptr<QMenu> CAmpGridListView::MakeHeaderMenu(int item) {
    clickedColumn_ = item;
    if (grid_->GetColumnDisplayPos(item) < 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QMenu* include = menu->addMenu(QStringLiteral("Include Column"));
    const std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    for (std::size_t i = 0; i < descriptors.size() && int(i) <= ID_INCLUDE_COLUMN_LAST; ++i) {
        if (descriptors[i].bGridIncl || !descriptors[i].bRemovable)
            continue;
        include->addAction(descriptors[i].pszText)->setData(static_cast<int>(i));
    }
    const bool removable = IsColumnRemovable(item) && item != 1;
    include->menuAction()->setEnabled(!include->isEmpty() && removable);
    QAction* exclude = menu->addAction(QStringLiteral("Exclude ") + grid_->GetColumnText(item));
    exclude->setData(ID_EXCLUDE_COLUMN);
    exclude->setEnabled(removable);
    return menu;
}

int CAmpGridListView::OnHeaderContextMenu(int item, const QPoint& globalPos) {
    if (grid_->GetHeaderCtrl()->IsDragging())
        return 0;
    std::unique_ptr<QMenu> menu = MakeHeaderMenu(item & 0xFFF);
    if (menu == nullptr)
        return 1;
    const QPoint centred(globalPos.x() - menu->sizeHint().width() / 2, globalPos.y());
    if (QAction* chosen = menu->exec(centred); chosen != nullptr && chosen->data().isValid())
        ExecuteCommand(chosen->data().toInt());
    return 1;
}

void CAmpGridListView::OnExcludeColumn() {
    const QString name = grid_->GetColumnText(clickedColumn_);
    std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    if (const int descriptor = FindDescriptor(name); descriptor >= 0)
        descriptors[static_cast<std::size_t>(descriptor)].bGridIncl = false;
    grid_->DeleteColumn(clickedColumn_);
    if (name == SensitivityName()) {
        if (const int units = FindDescriptor(UnitsName()); units >= 0)
            descriptors[static_cast<std::size_t>(units)].bGridIncl = false;
        grid_->DeleteColumn(grid_->FindListColumn(UnitsName()));
    }
}

void CAmpGridListView::OnIncludeColumn(int descriptor) {
    std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    const int index = grid_->GetColumnDisplayPos(clickedColumn_);
    if (descriptor < 0 || descriptor >= static_cast<int>(descriptors.size()) || index < 0)
        return;
    window_classes::METACOLUMN& column = descriptors[static_cast<std::size_t>(descriptor)];
    if (grid_->InsertColumn(index, ColumnOf(column)) < 0)
        return;
    column.bGridIncl = true;
    const bool sensitivity = column.pszText == SensitivityName();
    const int units = FindDescriptor(UnitsName());
    if (sensitivity && units >= 0) {
        window_classes::METACOLUMN& unitsColumn = descriptors[static_cast<std::size_t>(units)];
        grid_->InsertColumn(index + 1, ColumnOf(unitsColumn));
        unitsColumn.bGridIncl = true;
        unitsColumn.bDlgIncl = false;
        SetHeaderRemovableMark(index + 1, unitsColumn.bRemovable);
    }
    SetHeaderRemovableMark(index, column.bRemovable);
    Reported(this, [&] {
        FillCells(index, setup_program::zelka::FindColumnName(column.pszText));
        if (sensitivity && units >= 0)
            FillCells(index + 1, kColUnits);
    });
}

void CAmpGridListView::OnRefreshTransducerColumns() {
    Reported(this, [this] { grid_->RefreshTransducerColumns(); });
}

int CAmpGridListView::OnCloseEditors() {
    grid_->CloseInPlaceCombo();
    grid_->CloseInPlaceEdit();
    return 1;
}

void CAmpGridListView::OnLButtonUp(int /*formerPosition*/) {
    // Looked up by name: after the header moved the sensitivity column, the units column
    // follows it to the place right after it, whichever way it went.
    const int sensitivity = grid_->FindListColumn(SensitivityName());
    const int units = grid_->FindListColumn(UnitsName());
    if (sensitivity < 0 || units < 0 ||
        grid_->GetColumnDisplayPos(units) == grid_->GetColumnDisplayPos(sensitivity) + 1)
        return;
    QList<int> order = grid_->GetColumnOrderArray();
    order.removeAll(units);
    order.insert(order.indexOf(sensitivity) + 1, units);
    grid_->SetColumnOrderArray(order);
}

// -- The three grids -------------------------------------------------------------------------

CAmpSetupView::CAmpSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("AmpSetupGrid"), parent) {}

CTranSetupView::CTranSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("TranSetupGrid"), parent) {}

CTestSetupView::CTestSetupView(window_classes::CDocument* document, QWidget* parent)
    : CAmpGridListView(document, QStringLiteral("TestSetupGrid"), parent) {}

void CTestSetupView::SetTimer(int periodMs) {
    KillTimer();
    timerId_ = startTimer(periodMs);
}

void CTestSetupView::KillTimer() {
    if (timerId_ != 0)
        killTimer(timerId_);
    timerId_ = 0;
}

void CTestSetupView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == timerId_ && timerHandler_)
        timerHandler_();
    CAmpGridListView::timerEvent(event);
}

} // namespace tq::setup_program
