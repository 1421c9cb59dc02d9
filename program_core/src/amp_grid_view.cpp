/*
 * Runs a grid whose columns the user can include, exclude and drag through its header. InstallGrid
 * has to come first, because the column methods use grid_ without a null test. columns_ holds the
 * layout and the descriptors, and a descriptor's bGridIncl has to agree with what the grid shows,
 * so including or excluding a column changes both. A right press on the header stores the column
 * in clickedColumn_, builds a menu and executes the chosen command, which acts on that stored
 * column. Sensitivity and units columns are treated as a pair: they come, go and move together.
 */
#include "program_core/amp_grid_view.h"

#include "window_classes/dialog_service.h"
#include "window_classes/flat_header_ctrl.h"

#include "com/com_error.h"

#include <QMenu>
#include <QResizeEvent>

namespace tq::program_core {
namespace {

// The image index counts only when the mask has the image flag; otherwise -1 stands for no image.
// The last field is the removable mark, 1 or 0, which IsColumnRemovable later reads back from the
// grid.
window_classes::GridColumn ColumnOf(const window_classes::METACOLUMN& descriptor) {
    return {descriptor.pszText, descriptor.fmt, descriptor.cx,
            (descriptor.mask & window_classes::kColumnMaskImage) != 0 ? descriptor.iImage : -1,
            descriptor.bRemovable ? 1 : 0};
}

} // namespace

// The column names set here are compared as text with the descriptors and the grid headings, so a
// changed spelling here would break the sensitivity and units pairing. factoryFile is copied
// rather than moved because the failure text needs it too.
window_classes::GridColumnLayout AmpGridLayout(window_classes::Profile settings,
                                               QStringList gridNames, QStringList catalogue,
                                               const QString& factoryFile) {
    window_classes::GridColumnLayout layout{std::move(settings)};
    layout.gridNames = std::move(gridNames);
    layout.catalogue = std::move(catalogue);
    layout.fixedColumns = {QStringLiteral("Amp"), QStringLiteral("Channel"),
                           QStringLiteral("Units")};
    layout.sensitivityColumn = QStringLiteral("Sensitivity (Trans)");
    layout.unitsColumn = QStringLiteral("Units");
    layout.firstColumnImage = 1;  // the amplifier
    layout.secondColumnImage = 9; // the channel
    layout.namedHeaderImages = {{QStringLiteral("High Pass filter"), 24},
                                {QStringLiteral("Low Pass filter"), 26},
                                {QStringLiteral("Aux filter"), 25}};
    layout.resetMessage =
        QStringLiteral("Please reset columns by using menu Options / Columns / Factory Default");
    layout.factoryFile = factoryFile;
    layout.factoryFailureText = QStringLiteral("Import of '%1' has failed.").arg(factoryFile);
    layout.factoryFailureIcon = window_classes::MessageIcon::Stop;
    return layout;
}

// Members are initialised in the order of their declaration, not of this list. columns_ has to be
// declared ahead of gridName_, or it would be given a name that has already been moved from.
AmpGridView::AmpGridView(window_classes::CDocument* document,
                         const window_classes::GridColumnLayout& layout, QString gridName,
                         QWidget* parent)
    : CView(document, parent), columns_(layout, gridName), gridName_(std::move(gridName)) {
    // The grid covers the whole view: nothing of the view itself is ever seen.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

AmpGridView::~AmpGridView() {
    // The view owns the grid from InstallGrid on. Deleting a null pointer does nothing, so a view
    // that was never given a grid can be destroyed as well.
    delete grid_;
    grid_ = nullptr;
}

void AmpGridView::InstallGrid(AmpGridCtrl* grid, const std::vector<QPixmap>& extraImages) {
    grid_ = grid;
    grid_->setObjectName(QStringLiteral("grid%1").arg(kGridControlId));
    images_.Load(window_classes::pictures::kTreeImages, 16, window_classes::kMagentaKey);
    // Images 1 and 9 are the same two that AmpGridLayout assigns to the first and second column.
    images_.SetOverlayImage(1, 2);  // the amplifier
    images_.SetOverlayImage(9, 10); // the channel
    if (extraImages.empty()) {
        grid_->SetImageList(images_);
    } else {
        // Extra images go behind the built-in ones, so the built-in indexes stay as they are. With
        // 30 built-in images the first extra one gets index 30.
        QList<QPixmap> all;
        for (int index = 0; index < images_.Count(); ++index)
            all << images_.Image(index);
        for (const QPixmap& image : extraImages)
            all << image;
        grid_->SetImageList(all);
    }
    // A resize that came before this point was skipped for want of a grid, so the grid takes the
    // view's present size here.
    grid_->setGeometry(rect());

    window_classes::CFlatHeaderCtrl* header = grid_->GetHeaderCtrl();
    connect(header, &window_classes::CFlatHeaderCtrl::rightButtonPressed, this,
            [this](int item, const QPoint& globalPos) { OnHeaderContextMenu(item, globalPos); });
    // An in-place editor lies over a cell, so it is closed on the press, before the column can be
    // dragged away from under it.
    connect(header, &window_classes::CFlatHeaderCtrl::leftButtonPressed, this,
            [this] { OnCloseEditors(); });
    connect(header, &window_classes::CFlatHeaderCtrl::columnMoveCompleted, this,
            [this](int formerPosition) { OnLButtonUp(formerPosition); });
    ReloadColumns();

    // The last id is inclusive: five catalogue names take the ids from first to first + 4.
    const int lastInclude =
        ID_INCLUDE_COLUMN_FIRST + static_cast<int>(columns_.Layout().catalogue.size()) - 1;
    OnCommandRange(ID_INCLUDE_COLUMN_FIRST, lastInclude,
                   [this](int descriptor) { OnIncludeColumn(descriptor); });
    OnCommand(ID_EXCLUDE_COLUMN, [this] { OnExcludeColumn(); });
    OnCommand(ID_REFRESH_TRANSDUCER_COLUMNS, [this] { OnRefreshTransducerColumns(); });
}

// Runs a command and shows a ComError as a message instead of letting it escape into the event
// loop. Other exceptions pass through, and whatever the command did before it failed stays done.
void AmpGridView::Reported(const std::function<void()>& command) {
    try {
        command();
    } catch (const ComError& error) {
        window_classes::ShowMessage(this, QString::fromUtf8(error.what()),
                                    window_classes::MessageIcon::Stop);
    }
}

void AmpGridView::resizeEvent(QResizeEvent* event) {
    CView::resizeEvent(event);
    if (grid_ != nullptr)
        grid_->setGeometry(0, 0, event->size().width(), event->size().height());
}

// -- Columns ---------------------------------------------------------------------------------

void AmpGridView::ReloadColumns() {
    columns_.ReloadColumns(*grid_);
}

// Hands FillColumn to columns_ as the way to fill a column. The whole pass runs inside one
// Reported call, so an error that gets that far ends it with a single message.
void AmpGridView::ApplyColumnChoices() {
    Reported([this] {
        columns_.ApplyColumnChoices(
            *grid_, [this](const QString& name, int index) { FillColumn(name, index); });
    });
}

// The two numbers belong to different numberings: index is the grid column written to, code is the
// value read for the row. They need not match, since columns can be left out or inserted
// elsewhere.
void AmpGridView::FillCells(int index, int code) {
    for (int row = 0; row < grid_->GetItemCount(); ++row) {
        grid_->SetItemText(row, index, grid_->GetCellText(row, code));
        grid_->UpdateTypeImage(row);
    }
}

// The text is filled even when no descriptor has this name. The image pass runs only for a
// descriptor whose mask has the image flag, and gives each row the same image.
void AmpGridView::FillColumn(const QString& name, int index) {
    FillCells(index, window_classes::FindColumnName(columns_.Layout(), name));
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

void AmpGridView::SetHeaderRemovableMark(int index, bool removable) {
    // The column is read back whole and only its mark changed, so its heading, width and image
    // survive the write.
    std::optional<window_classes::GridColumn> column = grid_->GetColumn(index);
    if (!column)
        return;
    column->data = removable ? 1 : 0;
    grid_->SetColumn(index, *column);
}

bool AmpGridView::IsColumnRemovable(int index) const {
    const std::optional<window_classes::GridColumn> column = grid_->GetColumn(index);
    // A column that does not exist counts as not removable.
    return column && column->data != 0;
}

// -- Header menu -----------------------------------------------------------------------------

std::unique_ptr<QMenu> AmpGridView::MakeHeaderMenu(int item) {
    // Stored before the menu is shown, because OnExcludeColumn and OnIncludeColumn are not told
    // the column and read it from here.
    clickedColumn_ = item;
    if (grid_->GetColumnDisplayPos(item) < 0)
        return nullptr;
    auto menu = std::make_unique<QMenu>(this);
    QMenu* include = menu->addMenu(QStringLiteral("Include Column"));
    const std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    const auto lastInclude = static_cast<std::size_t>(columns_.Layout().catalogue.size());
    // Stops at the catalogue size because InstallGrid registers no include commands beyond it.
    // Columns already in the grid and fixed ones are left out of the submenu.
    for (std::size_t i = 0; i < descriptors.size() && i < lastInclude; ++i) {
        if (descriptors[i].bGridIncl || !descriptors[i].bRemovable)
            continue;
        include->addAction(descriptors[i].pszText)->setData(static_cast<int>(i));
    }
    // Column 1 stays put even if it is marked removable. Including is tied to the same test, as a
    // new column is inserted at the clicked column's place.
    const bool removable = IsColumnRemovable(item) && item != 1;
    include->menuAction()->setEnabled(!include->isEmpty() && removable);
    QAction* exclude = menu->addAction(QStringLiteral("Exclude ") + grid_->GetColumnText(item));
    exclude->setData(ID_EXCLUDE_COLUMN);
    exclude->setEnabled(removable);
    return menu;
}

int AmpGridView::OnHeaderContextMenu(int item, const QPoint& globalPos) {
    if (grid_->GetHeaderCtrl()->IsDragging())
        return 0;
    // Keeps the low 12 bits of the item. An item of -1 becomes 4095, and MakeHeaderMenu returns
    // null for an item that has no display position.
    std::unique_ptr<QMenu> menu = MakeHeaderMenu(item & 0xFFF);
    if (menu == nullptr)
        return 1;
    // Centres the menu under the pointer: a menu 120 wide opened at x = 300 starts at 240.
    const QPoint centred(globalPos.x() - menu->sizeHint().width() / 2, globalPos.y());
    if (QAction* chosen = menu->exec(centred); chosen != nullptr && chosen->data().isValid())
        ExecuteCommand(chosen->data().toInt());
    return 1;
}

void AmpGridView::OnExcludeColumn() {
    // The name is read before the deletion, since the same index may then mean another column.
    const QString name = grid_->GetColumnText(clickedColumn_);
    const QString& units = columns_.Layout().unitsColumn;
    std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    if (const int descriptor = FindDescriptor(name); descriptor >= 0)
        descriptors[static_cast<std::size_t>(descriptor)].bGridIncl = false;
    grid_->DeleteColumn(clickedColumn_);
    // Units go with the sensitivity column. They are looked up by name after the first deletion,
    // which shifts indexes: units at 5 move to 4 once column 4 is gone.
    if (name == columns_.Layout().sensitivityColumn) {
        if (const int unitsDescriptor = FindDescriptor(units); unitsDescriptor >= 0)
            descriptors[static_cast<std::size_t>(unitsDescriptor)].bGridIncl = false;
        grid_->DeleteColumn(grid_->FindListColumn(units));
    }
}

void AmpGridView::OnIncludeColumn(int descriptor) {
    std::vector<window_classes::METACOLUMN>& descriptors = columns_.Descriptors();
    // The new column takes the display place of the clicked one, which moves to the right.
    const int index = grid_->GetColumnDisplayPos(clickedColumn_);
    if (descriptor < 0 || descriptor >= static_cast<int>(descriptors.size()) || index < 0)
        return;
    window_classes::METACOLUMN& column = descriptors[static_cast<std::size_t>(descriptor)];
    // The descriptor is marked as included only after the insertion worked, so a refused column
    // remains on offer in the menu.
    if (grid_->InsertColumn(index, ColumnOf(column)) < 0)
        return;
    column.bGridIncl = true;
    const bool sensitivity = column.pszText == columns_.Layout().sensitivityColumn;
    const int units = FindDescriptor(columns_.Layout().unitsColumn);
    // Sensitivity brings units along in the next place: inserted at 3, it puts units at 4.
    if (sensitivity && units >= 0) {
        window_classes::METACOLUMN& unitsColumn = descriptors[static_cast<std::size_t>(units)];
        grid_->InsertColumn(index + 1, ColumnOf(unitsColumn));
        unitsColumn.bGridIncl = true;
        unitsColumn.bDlgIncl = false;
        SetHeaderRemovableMark(index + 1, unitsColumn.bRemovable);
    }
    SetHeaderRemovableMark(index, column.bRemovable);
    // Filling comes last, so after an error the columns stay in the grid, perhaps partly filled,
    // and the user sees the message.
    Reported([&] {
        FillCells(index, window_classes::FindColumnName(columns_.Layout(), column.pszText));
        if (sensitivity && units >= 0)
            FillCells(index + 1, window_classes::FindColumnName(columns_.Layout(),
                                                                columns_.Layout().unitsColumn));
    });
}

int AmpGridView::OnCloseEditors() {
    grid_->CloseInPlaceCombo();
    grid_->CloseInPlaceEdit();
    return 1;
}

void AmpGridView::OnLButtonUp(int /*formerPosition*/) {
    // Looked up by name: after the header moved the sensitivity column, the units column
    // follows it to the place right after it, whichever way it went.
    const int sensitivity = grid_->FindListColumn(columns_.Layout().sensitivityColumn);
    const int units = grid_->FindListColumn(columns_.Layout().unitsColumn);
    // Nothing is moved when either column is absent or units already stand directly after
    // sensitivity.
    if (sensitivity < 0 || units < 0 ||
        grid_->GetColumnDisplayPos(units) == grid_->GetColumnDisplayPos(sensitivity) + 1)
        return;
    // Units are taken out before the place of sensitivity is looked up, because removing them can
    // shift it. With sensitivity 3 and units 4, the order 0 3 1 2 4 becomes 0 3 1 2 and then 0 3 4
    // 1 2.
    QList<int> order = grid_->GetColumnOrderArray();
    order.removeAll(units);
    order.insert(order.indexOf(sensitivity) + 1, units);
    grid_->SetColumnOrderArray(order);
}

} // namespace tq::program_core
