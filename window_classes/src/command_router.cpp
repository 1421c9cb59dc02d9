/*
 * Carries command numbers to the targets that handle them and keeps actions, menus and status bar
 * panes in step with what those targets report. Execute asks the targets in route order, stops at
 * the first that handles the command and then requests an update pass. UpdateCommandUI is that
 * pass; the periodic timer and bound menus about to open run it as well.
 */
#include "window_classes/command_router.h"

#include "window_classes/status_bar_ex.h"

#include <QAction>
#include <QGuiApplication>
#include <QMenu>

namespace tq::window_classes {

CommandRouter::CommandRouter(Route route, QObject* parent)
    : QObject(parent), route_(std::move(route)) {
    // With a zero interval the timer fires once control is back in the event loop, so several
    // requests made in one go end in a single update pass.
    coalesced_.setSingleShot(true);
    coalesced_.setInterval(0);
    connect(&coalesced_, &QTimer::timeout, this, &CommandRouter::UpdateCommandUI);
    periodic_.setInterval(kPeriodicUpdateMs);
    connect(&periodic_, &QTimer::timeout, this, [this] {
        if (QGuiApplication::applicationState() == Qt::ApplicationActive) {
            UpdateCommandUI();
        }
    });
    periodic_.start();
}

// The route is asked afresh on each call, and first is not repeated when it is also on the route:
// first V with a route of V, D, null, A gives V, D, A.
std::vector<CCmdTarget*> CommandRouter::Targets(CCmdTarget* first) const {
    std::vector<CCmdTarget*> targets;
    if (first != nullptr) {
        targets.push_back(first);
    }
    if (route_) {
        for (CCmdTarget* target : route_()) {
            if (target != nullptr && target != first) {
                targets.push_back(target);
            }
        }
    }
    return targets;
}

bool CommandRouter::Execute(int id, CCmdTarget* first) {
    for (CCmdTarget* target : Targets(first)) {
        if (target->ExecuteCommand(id)) {
            RequestUpdate();
            return true;
        }
    }
    return false;
}

// The first target with an update handler settles the state; if it leaves Enabled unset the
// command counts as enabled, while an explicit false stays. With no update handler on the route,
// the command is enabled exactly when some target has a handler to execute it.
CCmdUI CommandRouter::Query(int id, CCmdTarget* first) const {
    CCmdUI ui(id);
    const std::vector<CCmdTarget*> targets = Targets(first);
    for (CCmdTarget* target : targets) {
        if (target->UpdateCommandUI(ui)) {
            if (!ui.Enabled()) {
                ui.Enable(true);
            }
            return ui;
        }
    }
    bool handled = false;
    for (CCmdTarget* target : targets) {
        handled = handled || target->HasCommand(id);
    }
    ui.Enable(handled);
    return ui;
}

void CommandRouter::BindAction(int id, QAction* action, std::function<QIcon(int)> image) {
    connect(action, &QAction::triggered, this, [this, id] { Execute(id); });
    actions_.push_back(BoundAction{id, action, std::move(image)});
    Apply(actions_.back(), Query(id));
}

void CommandRouter::BindMenu(QMenu* menu) {
    connect(menu, &QMenu::aboutToShow, this, &CommandRouter::UpdateCommandUI);
}

void CommandRouter::BindPane(int id, CStatusBarEx* bar) {
    panes_.push_back(BoundPane{id, bar});
}

void CommandRouter::Apply(BoundAction& bound, const CCmdUI& ui) {
    QAction* action = bound.action;
    if (action == nullptr) {
        return;
    }
    action->setEnabled(ui.Enabled().value_or(true));
    if (ui.Check()) {
        action->setCheckable(true);
        action->setChecked(*ui.Check() != 0);
    }
    if (ui.Text()) {
        action->setText(*ui.Text());
    }
    if (ui.Image() && bound.image) {
        action->setIcon(bound.image(*ui.Image()));
    }
}

void CommandRouter::UpdateCommandUI() {
    for (BoundAction& bound : actions_) {
        Apply(bound, Query(bound.id));
    }
    for (const BoundPane& pane : panes_) {
        if (pane.bar == nullptr) {
            continue;
        }
        const int index = pane.bar->CommandToIndex(pane.id);
        CCmdUI ui(pane.id);
        bool handled = false;
        for (CCmdTarget* target : Targets(nullptr)) {
            if (target->UpdateCommandUI(ui)) {
                handled = true;
                break;
            }
        }
        // Unlike Query, this has no fallback to HasCommand: a pane without an update handler keeps
        // its text and style.
        if (!handled || index < 0) {
            continue;
        }
        if (ui.Text()) {
            pane.bar->SetPaneText(index, *ui.Text());
        }
        const unsigned style = pane.bar->GetPaneStyle(index);
        const bool enabled = ui.Enabled().value_or(true);
        // Only the disabled bit changes: a stretching pane goes from 8 to 12 when disabled and
        // back to 8 when enabled.
        const unsigned wanted = enabled ? style & ~unsigned(kPaneDisabled) : style | kPaneDisabled;
        if (wanted != style) {
            pane.bar->SetPaneStyle(index, wanted);
        }
    }
}

void CommandRouter::RequestUpdate() {
    coalesced_.start();
}

// States are set before the menu opens, and only for entries directly in menu, not for those in
// its submenus. The chosen number is returned even if no target handled it.
int CommandRouter::TrackPopupMenu(QMenu& menu, const QPoint& globalPos, CCmdTarget* owner) {
    for (QAction* action : menu.actions()) {
        const QVariant id = action->data();
        if (id.isValid()) {
            const CCmdUI ui = Query(id.toInt(), owner);
            action->setEnabled(ui.Enabled().value_or(true));
            if (ui.Check()) {
                action->setCheckable(true);
                action->setChecked(*ui.Check() != 0);
            }
        }
    }
    QAction* chosen = menu.exec(globalPos);
    if (chosen == nullptr || !chosen->data().isValid()) {
        return 0;
    }
    const int id = chosen->data().toInt();
    Execute(id, owner);
    return id;
}

} // namespace tq::window_classes
