#pragma once

// CMainFrame: the program's one top-level window. Two trees on the left (setup files above,
// ports below), a tabbed set of grid views on the right, the tool bar with its two drop-down
// buttons and two check buttons, the status bar with the transfer indicator. Commands go
// first to every view of the document but the active one, then along the usual route (active
// view, frame, document, application).

#include "frame/frame_document.h"
#include "frame/frame_views.h"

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
#include <vector>

class QAction;
class QMenu;
class QToolBar;

namespace tq::window_classes {
class CStatusBarEx;
class CTabWnd;
} // namespace tq::window_classes

namespace tq::setup_program::frame {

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

// The right pane: the tab window of the three grid views.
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

class CMainFrame : public window_classes::CPersistFrame, public window_classes::CCmdTarget {
    Q_OBJECT

public:
    // application: the last target of the route (may be null). The frame creates the views
    // through views (placeholders for those not given).
    CMainFrame(window_classes::Profile profile, window_classes::CDocument& document,
               FrameDocument& state, window_classes::CCmdTarget* application, const QString& title,
               FrameViews views = {}, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // Shows the frame; the first time restores the splitter sizes and the placement.
    void ActivateFrame();

    void SetTransferring(bool transferring);
    bool IsTransferring() const { return transferring_; }
    void SetMessageText(const QString& text);

    // Command 200 and the last step of start-up.
    void OnPortsAdd();
    void OnFileOpen();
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
    window_classes::CQuickRefOvlPosDlg* OverloadsDialog() const { return overloads_; }
    // Opens the help file (replaced by tests).
    void SetHelpHandler(std::function<void()> help) { help_ = std::move(help); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // The trees at their default width beside the widest grid's columns, the whole tool bar.
    QSize FirstStartSize() const override;
    // Fly-by help: a command's prompt stands in the message pane while the pointer is on it.
    bool event(QEvent* event) override;

private:
    class Ports;

    void CreateViews(const FrameViews& views);
    void CreateMenus();
    void CreateMenu(QMenu* menu, const std::vector<struct MenuEntry>& entries);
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
    FrameDocument& state_;
    window_classes::CCmdTarget* application_;
    std::vector<int> ports_;
    QPointer<window_classes::CQuickRefColoursDlg> colours_;
    QPointer<window_classes::CQuickRefOvlPosDlg> overloads_;
    bool firstActivation_ = true;
    bool transferring_ = false;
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

} // namespace tq::setup_program::frame
