#pragma once

// Routes commands (menu items, tool buttons, accelerators, pop-up menus) by their numeric ids
// to the first target on the route that handles them, and keeps the bound actions and status
// panes current.
//
// Qt has no idle-time update, so the command state is refreshed:
//  - when a bound menu is about to show,
//  - once, on the next pass of the event loop, after any command ran or RequestUpdate was
//    called (the document asks for it after every UpdateAllViews),
//  - every kPeriodicUpdateMs while the program is the active application, for the tool bar and
//    status panes (state that changes without a command, such as a transfer ending).
// Tests call UpdateCommandUI directly.

#include "window_classes/command_target.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

class QAction;
class QMenu;

namespace tq::window_classes {

class CStatusBarEx;

inline constexpr int kPeriodicUpdateMs = 250;

class CommandRouter : public QObject {
    Q_OBJECT

public:
    // The targets a command visits, in order (the program decides: views, frame, document,
    // application).
    using Route = std::function<std::vector<CCmdTarget*>()>;

    explicit CommandRouter(Route route, QObject* parent = nullptr);

    // Carries out a command on the first target of the route (after first, when given) that
    // handles it. False when none does.
    bool Execute(int id, CCmdTarget* first = nullptr);
    // What the route says of a command: an update handler decides; without one a command
    // that has a handler is enabled and one without is disabled.
    CCmdUI Query(int id, CCmdTarget* first = nullptr) const;

    // Triggering the action carries out the command; its enabling, check mark and text follow
    // the update handlers. image gives the picture for a SetImage index (may be empty).
    void BindAction(int id, QAction* action, std::function<QIcon(int)> image = {});
    // The menu's bound actions are refreshed when it is about to show.
    void BindMenu(QMenu* menu);
    // The pane of command id shows the text and disabled state its update handler gives.
    void BindPane(int id, CStatusBarEx* bar);

    // Refreshes every bound action and pane now.
    void UpdateCommandUI();
    // Asks for a refresh on the next pass of the event loop (several requests make one).
    void RequestUpdate();

    // Shows a pop-up menu (each action carries its command id as data()) at a screen point,
    // enabled and checked as the route says; the chosen command goes to owner first, then along
    // the route. Returns the command chosen, 0 for none.
    int TrackPopupMenu(QMenu& menu, const QPoint& globalPos, CCmdTarget* owner);

private:
    struct BoundAction {
        int id;
        QPointer<QAction> action;
        std::function<QIcon(int)> image;
    };
    struct BoundPane {
        int id;
        QPointer<CStatusBarEx> bar;
    };
    std::vector<CCmdTarget*> Targets(CCmdTarget* first) const;
    void Apply(BoundAction& bound, const CCmdUI& ui);

    Route route_;
    std::vector<BoundAction> actions_;
    std::vector<BoundPane> panes_;
    QTimer coalesced_;
    QTimer periodic_;
};

} // namespace tq::window_classes
