/*
 * Builds the main window from a FrameResources table and routes its commands. Menu entries,
 * buttons and shortcuts carry a command id, which router_ takes along the targets listed by
 * CommandRoute. activeView_ follows the focus, the chosen tab and the pane keys, and decides the
 * order of that route. ports_ is read from the registry during construction and feeds the port
 * dialog and the drop-down buttons, while state_ knows which ports are active. Splitter sizes are
 * restored at the first activation and written at the first accepted close.
 */
#include "program_core/main_frame_base.h"

#include "program_core/framework_ids.h"

#include "window_classes/dialog_service.h"
#include "window_classes/grid_list_ctrl.h"
#include "window_classes/quick_ref_dlg.h"
#include "window_classes/registry.h"
#include "window_classes/status_bar_ex.h"
#include "window_classes/sys_colors.h"
#include "window_classes/tab_wnd.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <algorithm>
#include <charconv>

namespace tq::program_core {

using window_classes::CCmdUI;
using window_classes::CView;

namespace {

const QString kSplitterSection = QStringLiteral("Splitter");
const QString kColWidth = QStringLiteral("ColWidth");
const QString kRowHeight = QStringLiteral("RowHeight");

// The number a SERIALCOMM entry names: its leading decimal number from its first digit
// ("COM12" gives 12); 0 when it holds none or the number does not fit.
int PortNumberOf(const std::string& text) {
    const auto digit =
        std::find_if(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
    const char* first = text.data() + (digit - text.begin());
    int number = 0;
    // With no digit in the text, first is already the end and from_chars reports an error, as it
    // does for a number too large for an int; both give 0. Text behind the number is ignored.
    const auto [end, error] = std::from_chars(first, text.data() + text.size(), number);
    return error == std::errc() ? number : 0;
}

} // namespace

CViewExSplitWnd::CViewExSplitWnd(Qt::Orientation orientation, std::function<QWidget*()> activeView,
                                 QWidget* parent)
    : QSplitter(orientation, parent), activeView_(std::move(activeView)) {
    // A pane cannot be dragged down to nothing, so it stays within reach of the mouse.
    setChildrenCollapsible(false);
}

QWidget* CViewExSplitWnd::GetActivePane() const {
    // The splitter asks for the active view at each call and stores none. Without a callback or an
    // active view, the widget with the focus is the answer.
    QWidget* view = activeView_ ? activeView_() : nullptr;
    return view != nullptr ? view : QApplication::focusWidget();
}

CRightPaneFrame::CRightPaneFrame(QWidget* parent)
    : QWidget(parent), tabs_(new window_classes::CTabWnd(this)) {
    tabs_->setObjectName(QString::number(kTabWndId));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tabs_);
}

QWidget* CRightPaneFrame::GetActiveView() const {
    return tabs_->GetCurrentView();
}

// Shows the frame's ports to the selection dialog. It reads them through a reference at each call,
// so it sees later changes, and the frame owns it through portSource_.
class CMainFrameBase::Ports : public window_classes::PortSelectionSource {
public:
    explicit Ports(const CMainFrameBase& frame) : frame_(frame) {}
    std::vector<int> SerialPortNumbers() const override { return frame_.ports_; }
    bool IsPortActive(int port) const override { return frame_.state_.IsPortActive(port); }

private:
    const CMainFrameBase& frame_;
};

CMainFrameBase::CMainFrameBase(window_classes::Profile profile, window_classes::CDocument& document,
                               FrameDocumentBase& state, window_classes::CCmdTarget* application,
                               const QString& title, FrameResources resources, QWidget* parent)
    : CPersistFrame(std::move(profile), parent), document_(document), state_(state),
      application_(application), resources_(std::move(resources)),
      router_(
          std::make_unique<window_classes::CommandRouter>([this] { return CommandRoute(); }, this)),
      portSource_(std::make_unique<Ports>(*this)), help_([] {}) {
    // The order of the steps below matters: the toolbar takes its icon size from the loaded
    // images. resources_ is a member because prompts, button ids and the file filter are needed
    // long after construction.
    setWindowTitle(title);
    toolbarImages_.Load(resources_.toolbarImages, 16, window_classes::kMagentaKey);
    CreateViews(resources_.views);
    CreateMenus();
    CreateToolbar();
    CreateStatusBar();
    CreateAccelerators();
    RegisterCommands();
    EnumerateComPorts();
    focusConnection_ = connect(qApp, &QApplication::focusChanged, this,
                               [this](QWidget*, QWidget* now) { OnFocusChanged(now); });
    // After an update of the document the commands are asked for their state again, so buttons and
    // menus follow the data.
    document_.SetAfterUpdateHook([this] { router_->RequestUpdate(); });
}

CMainFrameBase::~CMainFrameBase() {
    // The panes lose the focus while they go; the frame no longer follows it.
    disconnect(focusConnection_);
    // The document is only referred to and may live on. Its hook captures this frame and has to go
    // before the frame does.
    document_.SetAfterUpdateHook({});
}

void CMainFrameBase::CreateViews(const PaneViews& views) {
    // Uses the factory if there is one. Otherwise the pane gets a plain view with its name, or a
    // grid view for the tabs on the right.
    const auto make = [this](const ViewFactory& factory, QWidget* parent, const QString& name,
                             bool grid) -> CView* {
        if (factory) {
            return factory(document_, parent);
        }
        if (grid) {
            return new CPlaceholderGridView(&document_, name, parent);
        }
        return new CPlaceholderView(&document_, name, parent);
    };
    // Reads activeView_ when called, not now: no view is active yet while the splitters are being
    // built.
    const auto active = [this]() -> QWidget* { return activeView_.data(); };
    outer_ = new CViewExSplitWnd(Qt::Horizontal, active, this);
    outer_->setObjectName(QString::number(kPaneFirstId));
    inner_ = new CViewExSplitWnd(Qt::Vertical, active, outer_);
    CView* fileView = make(views.fileView, inner_, views.fileViewName, false);
    CView* linkView = make(views.linkView, inner_, views.linkViewName, false);
    inner_->addWidget(fileView);
    inner_->addWidget(linkView);
    outer_->addWidget(inner_);
    rightPane_ = new CRightPaneFrame(outer_);
    outer_->addWidget(rightPane_);
    window_classes::CTabWnd* tabs = rightPane_->GetTabWnd();
    // Connected before the tabs are added, so a change of view signalled while they go in is not
    // missed. A widget that is not a CView arrives as null and leaves no view active.
    connect(tabs, &window_classes::CTabWnd::activeViewChanged, this,
            [this](QWidget* view) { SetActiveView(dynamic_cast<CView*>(view)); });
    for (const PaneViews::Tab& tab : views.tabs) {
        tabs->AddView(tab.caption, make(tab.view, tabs, tab.caption, true));
    }
    // Extra width goes to the right pane, so the left column keeps its size when the window grows.
    outer_->setStretchFactor(1, 1);
    setCentralWidget(outer_);
    // The right pane is left out because its view changes with the tab; ActivateNextPane appends
    // the current one each time.
    paneOrder_ = {fileView, linkView};
}

// Calls itself for popups, so menus can be nested to whatever depth the table has. Leaf entries
// are entered in menuActions_ by id, and if an id occurs twice the last entry is the one found.
void CMainFrameBase::CreateMenu(QMenu* menu, std::span<const MainMenuEntry> entries) {
    router_->BindMenu(menu);
    for (const MainMenuEntry& entry : entries) {
        if (entry.IsSeparator()) {
            menu->addSeparator();
        } else if (entry.IsPopup()) {
            CreateMenu(menu->addMenu(entry.text), entry.children);
        } else {
            QAction* action = menu->addAction(entry.text);
            action->setData(entry.id);
            action->setStatusTip(PromptMessage(resources_.prompt(entry.id)));
            router_->BindAction(entry.id, action);
            menuActions_[entry.id] = action;
        }
    }
}

void CMainFrameBase::CreateMenus() {
    for (const MainMenuEntry& popup : resources_.menu) {
        CreateMenu(menuBar()->addMenu(popup.text), popup.children);
    }
}

void CMainFrameBase::CreateToolbar() {
    toolbar_ = new QToolBar(QStringLiteral("Toolbar"), this);
    toolbar_->setObjectName(QString::number(ID_VIEW_TOOLBAR));
    toolbar_->setAllowedAreas(Qt::TopToolBarArea);
    toolbar_->setIconSize(toolbarImages_.ImageSize());
    addToolBar(Qt::TopToolBarArea, toolbar_);
    // Given to the router with each button, so that it can fetch another icon by its index.
    const auto image = [this](int index) { return toolbarImages_.Icon(index); };
    for (const ToolbarButton& button : resources_.toolbar) {
        if (button.style == ButtonStyle::Separator) {
            toolbar_->addSeparator();
            continue;
        }
        const QString prompt = resources_.prompt(button.id);
        QAction* action = toolbar_->addAction(toolbarImages_.Icon(button.image), PromptTip(prompt));
        action->setData(button.id);
        action->setToolTip(PromptTip(prompt));
        action->setStatusTip(PromptMessage(prompt));
        action->setCheckable(button.style == ButtonStyle::Check);
        router_->BindAction(button.id, action, image);
        toolbarActions_[button.id] = action;
        if (button.style == ButtonStyle::DropDown) {
            auto* menu = new QMenu(this);
            // Copied out of the loop so that the lambda holds the id itself. The menu is filled
            // each time it is about to open, which keeps the port states in it current.
            const int id = button.id;
            connect(menu, &QMenu::aboutToShow, this, [this, id] { FillDropDown(id); });
            action->setMenu(menu);
            if (auto* tool = qobject_cast<QToolButton*>(toolbar_->widgetForAction(action))) {
                // This mode separates the arrow from the button: the arrow opens the menu, while a
                // press on the button runs the button's own command.
                tool->setPopupMode(QToolButton::MenuButtonPopup);
            }
            dropDowns_[id] = menu;
        }
    }
}

void CMainFrameBase::CreateStatusBar() {
    statusBar_ = new window_classes::CStatusBarEx(this);
    statusBar_->setObjectName(QString::number(ID_VIEW_STATUS_BAR));
    // The first pane, with id 0, is the message pane that event and SetMessageText write to as
    // pane 0. The others are found by their id through CommandToIndex.
    statusBar_->SetIndicators({{0, {}},
                               {ID_INDICATOR_CAPS, QStringLiteral("CAP")},
                               {ID_INDICATOR_NUM, QStringLiteral("NUM")},
                               {ID_INDICATOR_WORK, QStringLiteral("XXXXXXXXXXXX")}});
    const auto colors = window_classes::SysColors::From(palette());
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(8 + 3); // a character height of 8 with the font's internal leading
    font.setWeight(QFont::Normal);
    // Each pane gets its info here, before the work pane's info is fetched below and used without
    // a null test.
    for (int pane = 0; pane < statusBar_->GetPaneCount(); ++pane) {
        statusBar_->AddPaneInfoEx(
            window_classes::CStatusPaneInfo(colors.face, colors.menuText, font, true, true, -1));
    }
    statusBar_->GetPaneInfoEx(statusBar_->CommandToIndex(ID_INDICATOR_WORK))->icon = 0;
    statusBar_->SetPaneText(statusBar_->CommandToIndex(ID_INDICATOR_CAPS), QStringLiteral("CAP"));
    statusBar_->SetPaneText(statusBar_->CommandToIndex(ID_INDICATOR_NUM), QStringLiteral("NUM"));
    setStatusBar(statusBar_);
    router_->BindPane(ID_INDICATOR_WORK, statusBar_);
    router_->BindPane(ID_INDICATOR_CAPS, statusBar_);
    router_->BindPane(ID_INDICATOR_NUM, statusBar_);
}

void CMainFrameBase::CreateAccelerators() {
    for (const Accelerator& accelerator : resources_.accelerators) {
        auto* action = new QAction(this);
        action->setShortcut(accelerator.keys);
        action->setShortcutContext(Qt::WindowShortcut);
        action->setData(accelerator.id);
        const int id = accelerator.id;
        connect(action, &QAction::triggered, this, [this, id] {
            // The command's state is asked for when the key is pressed. A command that nobody
            // declares enabled does nothing, so a shortcut cannot run what the menu shows as
            // disabled.
            if (router_->Query(id).Enabled().value_or(false)) {
                router_->Execute(id);
            }
        });
        addAction(action);
    }
}

void CMainFrameBase::RegisterCommands() {
    OnCommand(ID_PORTS_ADD, [this] { OnPortsAdd(); });
    OnCommand(ID_EDIT_COPY, [this] { OnEditCopyGrid(); });
    // The drop-down buttons' own command does nothing: their arrows do the work.
    OnCommand(resources_.addPortsButton, [] {});
    // The lock states are not known to the program here: the indicators stay grey.
    OnUpdateCommandUI(ID_INDICATOR_CAPS, [](CCmdUI& ui) { ui.Enable(false); });
    OnUpdateCommandUI(ID_INDICATOR_NUM, [](CCmdUI& ui) { ui.Enable(false); });
    for (const int id : {ID_HELP_FINDER, ID_HELP, ID_DEFAULT_HELP}) {
        // help_ is looked up when the command runs. It starts as an empty function that can be
        // called, so these commands do no harm before a help handler is set.
        OnCommand(id, [this] { help_(); });
    }
    OnCommand(ID_CONTEXT_HELP, [] { QWhatsThis::enterWhatsThisMode(); });
    OnCommand(ID_APP_EXIT, [this] { close(); });
    // isHidden tells whether the bar itself was hidden. isVisible would also be false while the
    // frame is not on screen, and the toggle would then go the wrong way.
    OnCommand(ID_VIEW_TOOLBAR, [this] { toolbar_->setVisible(toolbar_->isHidden()); });
    OnUpdateCommandUI(ID_VIEW_TOOLBAR, [this](CCmdUI& ui) {
        ui.Enable();
        ui.SetCheck(toolbar_->isHidden() ? 0 : 1);
    });
    OnCommand(ID_VIEW_STATUS_BAR, [this] { statusBar_->setVisible(statusBar_->isHidden()); });
    OnUpdateCommandUI(ID_VIEW_STATUS_BAR, [this](CCmdUI& ui) {
        ui.Enable();
        ui.SetCheck(statusBar_->isHidden() ? 0 : 1);
    });
    OnCommand(ID_NEXT_PANE, [this] { ActivateNextPane(1); });
    OnCommand(ID_PREV_PANE, [this] { ActivateNextPane(-1); });
}

void CMainFrameBase::ShowColoursQuickRef() {
    // Made at the first request and then kept; the frame is its parent and deletes it.
    if (colours_ == nullptr) {
        colours_ = new window_classes::CQuickRefColoursDlg(this);
    }
    colours_->ShowOver(this);
}

void CMainFrameBase::SetWorkIcon(int icon) {
    if (auto* info = statusBar_->GetPaneInfoEx(statusBar_->CommandToIndex(ID_INDICATOR_WORK))) {
        // Repaints only when the icon really changes, so repeated calls with the same icon cost
        // nothing.
        if (info->icon != icon) {
            info->icon = icon;
            statusBar_->update();
        }
    }
}

// Lists the document's other views, then the active view, the frame, the document and, if there is
// one, the application. The active view is held back from the loop so that it does not appear
// twice. It is added even if the document does not list it.
std::vector<window_classes::CCmdTarget*> CMainFrameBase::CommandRoute() const {
    std::vector<window_classes::CCmdTarget*> route;
    for (CView* view : document_.GetViews()) {
        if (view != activeView_) {
            route.push_back(view);
        }
    }
    if (activeView_ != nullptr) {
        route.push_back(activeView_.data());
    }
    route.push_back(const_cast<CMainFrameBase*>(this));
    route.push_back(&document_);
    if (application_ != nullptr) {
        route.push_back(application_);
    }
    return route;
}

void CMainFrameBase::SetActiveView(CView* view) {
    // The same view again asks for no update, so focus moving about inside one view causes no
    // extra work.
    if (view != activeView_) {
        activeView_ = view;
        router_->RequestUpdate();
    }
}

void CMainFrameBase::OnFocusChanged(QWidget* now) {
    // Climbs from the focused widget to the nearest enclosing view, since the focus is often on a
    // grid or tree inside it. Focus on a menu, a toolbar or another window finds no view, and the
    // last active one stays active.
    for (QWidget* widget = now; widget != nullptr && widget != this;
         widget = widget->parentWidget()) {
        if (auto* view = dynamic_cast<CView*>(widget)) {
            const auto& views = document_.GetViews();
            // A view that belongs to another document is not taken over.
            if (std::find(views.begin(), views.end(), view) != views.end()) {
                SetActiveView(view);
            }
            return;
        }
    }
}

void CMainFrameBase::ActivateNextPane(int step) {
    std::vector<QWidget*> panes(paneOrder_.begin(), paneOrder_.end());
    panes.push_back(rightPane_->GetActiveView());
    const int count = static_cast<int>(panes.size());
    int current = -1;
    for (int i = 0; i < count; ++i) {
        if (panes[static_cast<std::size_t>(i)] == activeView_.data()) {
            current = i;
        }
    }
    // Adding count keeps the sum from going negative, where % would give a negative index. With
    // three panes, stepping on from 2 gives (2 + 1 + 3) % 3 = 0 and stepping back from 0 gives (0
    // - 1 + 3) % 3 = 2. With no active pane, a step forward starts at the first and a step back at
    // the last.
    const int next = current < 0 ? (step > 0 ? 0 : count - 1) : (current + step + count) % count;
    QWidget* pane = panes[static_cast<std::size_t>(next)];
    pane->setFocus(Qt::OtherFocusReason);
    // Set directly as well, because no focus change is reported when the pane already has the
    // focus or the window is not active.
    SetActiveView(dynamic_cast<CView*>(pane));
}

void CMainFrameBase::ActivateFrame() {
    const bool first = firstActivation_;
    // Cleared before the base class runs, so an activation nested inside that call does not
    // restore the splitters a second time.
    firstActivation_ = false;
    CPersistFrame::ActivateFrame();
    if (first) {
        RestoreSplitters();
    }
}

QSize CMainFrameBase::FirstStartSize() const {
    // The widest grid of all tabs counts, not just the visible one, so that changing tabs does not
    // call for a wider window.
    int grids = 0;
    for (const auto* grid : rightPane_->findChildren<window_classes::CGridListCtrl*>()) {
        grids = std::max(grids, grid->ColumnsExtent());
    }
    // The window's own frame around the panes, the splitter's handle and the tab's margins.
    constexpr int kChrome = 24;
    // Wide enough for the left column beside the widest grid, and never narrower than the toolbar
    // needs.
    const int width = std::max(kDefaultColumnWidth + outer_->handleWidth() + grids + kChrome,
                               toolbar_->sizeHint().width() + kChrome);
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Three quarters of the usable screen height: 1040 gives 780. The result is not allowed below
    // the default frame height.
    const int height = screen != nullptr ? screen->availableGeometry().height() * 3 / 4 : 600;
    return {width, std::max(height, window_classes::kDefaultFrameRect.height())};
}

void CMainFrameBase::RestoreSplitters() {
    // Pending layout work is done first; otherwise the splitters would still report sizes from
    // before the frame was laid out.
    if (QLayout* frameLayout = layout()) {
        frameLayout->activate();
    }
    // Worked out before the local variable height is declared, which hides the function height()
    // from there on.
    const int clientHeight = height() - (menuBar()->isVisible() ? menuBar()->height() : 0);
    int width = GetProfile().GetProfileInt(kSplitterSection, kColWidth, 0);
    int height = GetProfile().GetProfileInt(kSplitterSection, kRowHeight, 0);
    // 0 is what the profile returns for a missing value, so a stored 0 also leads to the default.
    if (width == 0) {
        width = kDefaultColumnWidth;
    }
    if (height == 0) {
        // A client height of 700 gives the upper pane 310.
        height = clientHeight / 2 - 40;
    }
    // The total is at least one more than the wanted width, so the second size cannot reach zero
    // or less. A splitter 1000 wide with a handle of 5 and a column of 250 is divided into 250 and
    // 745.
    const int outerTotal = std::max(outer_->width() - outer_->handleWidth(), width + 1);
    outer_->setSizes({width, outerTotal - width});
    if (QLayout* innerLayout = outer_->layout()) {
        innerLayout->activate();
    }
    // The same rule as for the columns, applied to the two panes on the left.
    const int innerTotal = std::max(inner_->height() - inner_->handleWidth(), height + 1);
    inner_->setSizes({height, innerTotal - height});
}

void CMainFrameBase::SaveSplitters() {
    const QList<int> columns = outer_->sizes();
    const QList<int> rows = inner_->sizes();
    window_classes::ProfileBatch batch(GetProfile());
    // An empty size list gives 0 here, which RestoreSplitters takes as nothing stored. Both values
    // go through one batch, and Commit ends it.
    batch.WriteProfileInt(kSplitterSection, kColWidth, columns.value(0));
    batch.WriteProfileInt(kSplitterSection, kRowHeight, rows.value(0));
    batch.Commit();
}

void CMainFrameBase::closeEvent(QCloseEvent* event) {
    // Saving every file unasked would overwrite files opened only to look at, and a new file
    // whose name dialog was cancelled would be lost: the user decides for each changed file.
    if (!state_.SaveModifiedFiles()) {
        // Ignoring the event keeps the window open, and nothing has been written yet at this
        // point.
        event->ignore();
        return;
    }
    // A window can be closed more than once. The sizes are written at the first accepted close
    // only, while the panes are still laid out.
    if (!saved_) {
        saved_ = true;
        SaveSplitters();
    }
    CPersistFrame::closeEvent(event);
}

bool CMainFrameBase::event(QEvent* event) {
    // Events can arrive while the constructor is still running, before there is a status bar,
    // hence the null test.
    if (event->type() != QEvent::StatusTip || statusBar_ == nullptr) {
        return CPersistFrame::event(event);
    }
    const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
    if (!tip.isEmpty()) {
        // Only the first prompt saves the message. When the pointer goes from one entry straight
        // to the next, the pane already holds a prompt, and saving that would lose the message.
        if (!messageBeforePrompt_) {
            messageBeforePrompt_ = statusBar_->GetPaneText(0);
        }
        statusBar_->SetPaneText(0, tip);
    } else if (messageBeforePrompt_) {
        statusBar_->SetPaneText(0, *messageBeforePrompt_);
        messageBeforePrompt_.reset();
    }
    // Handled here, so QMainWindow does not show the tip in its own way.
    return true;
}

void CMainFrameBase::SetMessageText(const QString& text) {
    // While a prompt is showing, the message must not replace it; only the saved text changes.
    if (messageBeforePrompt_) {
        messageBeforePrompt_ = text; // shown again when the prompt goes
    } else {
        statusBar_->SetPaneText(0, text);
    }
}

void CMainFrameBase::OnPortsAdd() {
    window_classes::CPortSelectionDlg dialog(*portSource_, nullptr);
    // A cancelled dialog or an unchanged choice adds no port.
    if (dialog.exec() != QDialog::Accepted || !dialog.SelectionChanged()) {
        return;
    }
    for (const int port : dialog.ChosenPorts()) {
        state_.AddPort(port);
    }
}

void CMainFrameBase::OnFileOpen() {
    window_classes::FileRequest request;
    request.caption = QStringLiteral("Open");
    request.filter = resources_.openFilter;
    request.defaultSuffix = resources_.openSuffix;
    const QString path = window_classes::Dialogs().GetOpenFileName(this, request);
    // An empty path means that the user cancelled. OpenSetupFile returns a text only when it
    // failed, and that text is shown as a warning.
    if (path.isEmpty()) {
        return;
    }
    if (const std::optional<QString> error = state_.OpenSetupFile(path)) {
        window_classes::ShowMessage(this, *error, window_classes::MessageIcon::Warning);
    }
}

void CMainFrameBase::SaveAllFiles() {
    state_.SaveAllFiles();
}

void CMainFrameBase::OnEditCopyGrid() {
    QWidget* view = rightPane_->GetActiveView();
    // A host may hold several grids and names the one on show. For other views the first grid
    // found among the children is taken.
    auto* host = dynamic_cast<GridViewHost*>(view);
    // A view that does not say which grid it shows: the grid it holds.
    window_classes::CGridListCtrl* grid = host != nullptr ? host->GetGridCtrl()
                                          : view != nullptr
                                              ? view->findChild<window_classes::CGridListCtrl*>()
                                              : nullptr;
    QString text;
    if (grid != nullptr) {
        const int columns = grid->GetColumnCount();
        // Cells are separated by tabs and each row ends with a line break, a form that
        // spreadsheets paste as a table.
        for (int row = 0; row < grid->GetItemCount(); ++row) {
            for (int column = 0; column < columns; ++column) {
                if (column > 0) {
                    text += QLatin1Char('\t');
                }
                text += grid->GetItemText(row, column);
            }
            text += QLatin1Char('\n');
        }
    }
    // Runs even when no grid was found: the empty text then replaces what the clipboard held.
    QApplication::clipboard()->setText(text);
}

void CMainFrameBase::EnumerateComPorts() {
    using registry::Hive;
    ports_.clear();
    window_classes::CRegistry store(true, Hive::LocalMachine);
    const auto fail = [this](const char* text) {
        window_classes::ShowMessage(this, QString::fromUtf8(text),
                                    window_classes::MessageIcon::Warning);
    };
    std::vector<std::string> names;
    if (!store.Open(Hive::LocalMachine, "Hardware\\DeviceMap")) {
        fail("Couldn't open HKEY_LOCAL_MACHINE\\Hardware\\DeviceMap!");
    } else if (store.EnumValueNames("SERIALCOMM", names)) {
        if (!store.Open(Hive::LocalMachine, "Hardware\\DeviceMap\\SERIALCOMM")) {
            fail("Couldn't open HKEY_LOCAL_MACHINE\\Hardware\\DeviceMap\\SERIALCOMM!");
        } else {
            for (const std::string& name : names) {
                std::string text;
                // A value that cannot be read as text names no port.
                if (store.QueryString(name, text)) {
                    ports_.push_back(PortNumberOf(text));
                }
            }
        }
    }
    // Sorted by number, so the drop-down menus list COM2 ahead of COM10.
    std::sort(ports_.begin(), ports_.end());
}

// Ids count the listed entries from 1 and are not port numbers. With ports 3, 5 and 8, of which 5
// and 8 are active, the add button lists all three with only 3 enabled. The rescan button lists
// COM5 as 1 and COM8 as 2, each enabled unless it is being probed.
std::vector<DropDownEntry> CMainFrameBase::DropDownEntries(int buttonId) const {
    std::vector<DropDownEntry> entries;
    for (const int port : ports_) {
        const int id = static_cast<int>(entries.size()) + 1;
        if (buttonId == resources_.addPortsButton) {
            entries.push_back({id, port, FormatPortName(port), !state_.IsPortActive(port)});
        } else if (buttonId == resources_.rescanPortButton && state_.IsPortActive(port)) {
            entries.push_back({id, port, FormatPortName(port), !state_.IsPortProbing(port)});
        }
    }
    return entries;
}

void CMainFrameBase::OnDropDownChosen(int buttonId, int entryId) {
    // The limit holds for the add button only; entries above it are listed but do nothing when
    // chosen.
    if (buttonId == resources_.addPortsButton && entryId > kMaxDropDownPorts) {
        return;
    }
    // The list is built again to turn the entry id back into its port. An id that is no longer in
    // it does nothing.
    for (const DropDownEntry& entry : DropDownEntries(buttonId)) {
        if (entry.id != entryId) {
            continue;
        }
        if (buttonId == resources_.addPortsButton) {
            state_.AddPort(entry.port);
        } else {
            state_.RescanPort(entry.port);
        }
        // Adding or rescanning changes what the buttons should show, so the states are asked for
        // again.
        router_->RequestUpdate();
        return;
    }
}

void CMainFrameBase::FillDropDown(int buttonId) {
    QMenu* menu = dropDowns_.at(buttonId);
    // Drops the entries of the last opening, which would otherwise pile up each time the menu
    // opens.
    menu->clear();
    for (const DropDownEntry& entry : DropDownEntries(buttonId)) {
        QAction* action = menu->addAction(entry.text);
        action->setData(entry.id);
        action->setEnabled(entry.enabled);
        // The id is copied for the lambda, because the entry belongs to a temporary list that is
        // gone by the time the user chooses.
        const int id = entry.id;
        connect(action, &QAction::triggered, this,
                [this, buttonId, id] { OnDropDownChosen(buttonId, id); });
    }
}

QAction* CMainFrameBase::MenuAction(int id) const {
    const auto found = menuActions_.find(id);
    // Null for an id that has no menu entry, so callers have to test the result; the two lookups
    // below answer the same way.
    return found == menuActions_.end() ? nullptr : found->second;
}

QAction* CMainFrameBase::ToolbarAction(int id) const {
    const auto found = toolbarActions_.find(id);
    return found == toolbarActions_.end() ? nullptr : found->second;
}

QMenu* CMainFrameBase::DropDownMenu(int buttonId) const {
    const auto found = dropDowns_.find(buttonId);
    return found == dropDowns_.end() ? nullptr : found->second;
}

} // namespace tq::program_core
