#pragma once

// CMainFrameBase: what the main frames of both programs do alike. Two trees on the left (setup
// files above, ports below) in splitters whose sizes the profile keeps, a tab window of grid
// views on the right, the menus, tool bar and accelerators built from the program's tables, the
// status bar with a work indicator, the machine's serial ports and the two port drop-downs,
// copy grid, open, and the framework's commands. Commands go first to every view of the
// document but the active one, then along the usual route (active view, frame, document,
// application). A program's frame adds its own commands and enabling rules.

#include "program_core/frame_tables.h"
#include "program_core/frame_views.h"

#include "window_classes/command_router.h"
#include "window_classes/document.h"
#include "window_classes/image_list.h"
#include "window_classes/persist_frame.h"
#include "window_classes/port_selection_dlg.h"
#include "window_classes/quick_ref_dlg.h"

#include <QPointer>
#include <QSplitter>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace tq::window_classes {
class CStatusBarEx;
class CTabWnd;
} // namespace tq::window_classes

namespace tq::program_core {

// What the frame base asks of the program's document.
class FrameDocumentBase {
public:
    virtual ~FrameDocumentBase() = default;

    virtual bool IsPortActive(int port) const = 0;
    virtual bool IsPortProbing(int port) const = 0;
    virtual void AddPort(int port) = 0;
    virtual void RescanPort(int port) = 0;

    // Saves every open setup file in the document's order (a file never saved asks for a name).
    virtual void SaveAllFiles() = 0;
    // May the frame close? Asks Save / Don't Save / Cancel for each setup file that changed;
    // false when the user cancelled or a save did not happen.
    virtual bool SaveModifiedFiles() = 0;
    // Loads a setup file and shows it; the object model's error text when it cannot be loaded
    // (the document is then unchanged).
    virtual std::optional<QString> OpenSetupFile(const QString& path) = 0;
};

// A splitter whose active pane is the frame's active view, or, while the frame has none, the
// widget with the keyboard focus.
class CViewExSplitWnd : public QSplitter {
    Q_OBJECT

public:
    CViewExSplitWnd(Qt::Orientation orientation, std::function<QWidget*()> activeView,
                    QWidget* parent = nullptr);
    QWidget* GetActivePane() const;

private:
    std::function<QWidget*()> activeView_;
};

// The right pane: the tab window of the grid views.
class CRightPaneFrame : public QWidget {
    Q_OBJECT

public:
    explicit CRightPaneFrame(QWidget* parent = nullptr);
    window_classes::CTabWnd* GetTabWnd() const { return tabs_; }
    // The view of the current tab.
    QWidget* GetActiveView() const;

private:
    window_classes::CTabWnd* tabs_ = nullptr;
};

// The tool bar's drop-down menu entries (ids from 1 in list order).
struct DropDownEntry {
    int id = 0;
    int port = 0;
    QString text;
    bool enabled = true;
};

// The most ports the add drop-down can add (later entries do nothing).
inline constexpr int kMaxDropDownPorts = 16;
inline constexpr int kDefaultColumnWidth = 160;

// The program's resources and panes.
struct FrameResources {
    std::span<const MainMenuEntry> menu;
    std::span<const ToolbarButton> toolbar;
    std::span<const Accelerator> accelerators;
    // A command's prompt ("message\ntool tip"), empty for one without.
    std::function<QString(int id)> prompt;
    // The tool bar's picture strip, 16 pixels wide an image, magenta key.
    QString toolbarImages;
    // The drop-down buttons: one adds a port of the machine's list, one rescans an active port.
    int addPortsButton = 0;
    int rescanPortButton = 0;
    // The open dialog's filter in Qt's form and its default suffix.
    QString openFilter;
    QString openSuffix;
    PaneViews views;
};

class CMainFrameBase : public window_classes::CPersistFrame, public window_classes::CCmdTarget {
    Q_OBJECT

public:
    // application: the last target of the route (may be null).
    CMainFrameBase(window_classes::Profile profile, window_classes::CDocument& document,
                   FrameDocumentBase& state, window_classes::CCmdTarget* application,
                   const QString& title, FrameResources resources, QWidget* parent = nullptr);
    ~CMainFrameBase() override;

    // Shows the frame; the first time restores the splitter sizes and the placement.
    void ActivateFrame();

    void SetMessageText(const QString& text);

    // The port selection, then each chosen port added: command 200 and the last step of
    // start-up.
    void OnPortsAdd();
    void OnFileOpen();
    // The current tab's grid as text: cells by column index, tabs between, a line feed after
    // each row.
    void OnEditCopyGrid();
    void SaveAllFiles();

    // The machine's serial port numbers, read once at creation, ascending.
    const std::vector<int>& GetSerialPorts() const { return ports_; }
    void EnumerateComPorts();

    std::vector<DropDownEntry> DropDownEntries(int buttonId) const;
    void OnDropDownChosen(int buttonId, int entryId);

    // The frame's active view (null when none of the document's views has had the focus).
    window_classes::CView* GetActiveView() const { return activeView_; }
    void SetActiveView(window_classes::CView* view);
    // The order in which a command visits the targets.
    std::vector<window_classes::CCmdTarget*> CommandRoute() const;

    window_classes::CommandRouter& Router() { return *router_; }
    QToolBar* ToolBar() const { return toolbar_; }
    window_classes::CStatusBarEx* StatusBar() const { return statusBar_; }
    CViewExSplitWnd* OuterSplitter() const { return outer_; }
    CViewExSplitWnd* InnerSplitter() const { return inner_; }
    CRightPaneFrame* RightPane() const { return rightPane_; }
    // The action of a command in the menus (null when it has none) and on the tool bar.
    QAction* MenuAction(int id) const;
    QAction* ToolbarAction(int id) const;
    QMenu* DropDownMenu(int buttonId) const;
    window_classes::CQuickRefColoursDlg* ColoursDialog() const { return colours_; }
    // Opens the help file (replaced by tests).
    void SetHelpHandler(std::function<void()> help) { help_ = std::move(help); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The trees at their default width beside the widest grid's columns, the whole tool bar.
    QSize FirstStartSize() const override;
    // Fly-by help: a command's prompt stands in the message pane while the pointer is on it.
    bool event(QEvent* event) override;

    // The colour codes dialog, created on first use and shown again later.
    void ShowColoursQuickRef();
    // The work indicator's icon in the status bar (0 idle, 1 working).
    void SetWorkIcon(int icon);

private:
    class Ports;

    void CreateViews(const PaneViews& views);
    void CreateMenu(QMenu* menu, std::span<const MainMenuEntry> entries);
    void CreateMenus();
    void CreateToolbar();
    void CreateStatusBar();
    void CreateAccelerators();
    void RegisterCommands();
    void RestoreSplitters();
    void SaveSplitters();
    void ActivateNextPane(int step);
    void OnFocusChanged(QWidget* now);
    void FillDropDown(int buttonId);

    window_classes::CDocument& document_;
    FrameDocumentBase& state_;
    window_classes::CCmdTarget* application_;
    FrameResources resources_;
    std::vector<int> ports_;
    QPointer<window_classes::CQuickRefColoursDlg> colours_;
    bool firstActivation_ = true;
    bool saved_ = false;
    CViewExSplitWnd* outer_ = nullptr;
    CViewExSplitWnd* inner_ = nullptr;
    CRightPaneFrame* rightPane_ = nullptr;
    window_classes::CStatusBarEx* statusBar_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    window_classes::CImageList toolbarImages_;
    std::map<int, QAction*> menuActions_;
    std::map<int, QAction*> toolbarActions_;
    std::map<int, QMenu*> dropDowns_;
    std::vector<window_classes::CView*> paneOrder_;
    QPointer<window_classes::CView> activeView_;
    std::unique_ptr<window_classes::CommandRouter> router_;
    std::unique_ptr<Ports> portSource_;
    std::function<void()> help_;
    std::optional<QString> messageBeforePrompt_;
    QMetaObject::Connection focusConnection_;
};

} // namespace tq::program_core
