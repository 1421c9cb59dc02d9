#pragma once

// The base of both programs' documents: the dispatcher that brings the object model's events
// to the user-interface thread, the ports being probed, the count of pending operations,
// adding and rescanning ports with power-on and probing off the user-interface thread,
// commands whose model failures are shown, views found by kind, and showing and hiding
// amplifiers in the grids. A program derives from ProgramDocument with its own items and
// fills in what its object model and views do (the virtual members below).

#include "program_core/amp_grid_view.h"
#include "program_core/item_tree_view.h"
#include "program_core/items.h"

#include "window_classes/document.h"
#include "window_classes/event_dispatcher.h"
#include "window_classes/grid_columns.h"
#include "window_classes/line_steps.h"

#include "com/com_error.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tq::program_core {

// View kinds both programs find their views by (a program may add its own).
enum ViewKind : int {
    kFileView = 0,
    kLinkView = 1,
    kAmpSetupView = 3,
    kTranSetupView = 4,
    kTestSetupView = 5,
};

// A message box without owner: exclamation icon, OK button.
void Warn(const QString& text, const QString& caption);

// What the already-shown messages name: "%1" the amplifier's serial, "%2" its first row + 1.
inline constexpr const char* kAmpShown = "Amp %1 data is already in the grid at row %2";
inline constexpr const char* kPortAmpShown = "Amplifier %1 data is already in the grid at row %2";
inline constexpr const char* kDataSetShown =
    "Amplifier Data Set %1 data is already in the grid at row %2";

class DocumentBase : public window_classes::CDocument {
public:
    DocumentBase();
    ~DocumentBase() override;

    window_classes::UiEventDispatcher& Dispatcher() { return dispatcher_; }

    // The view of a kind the program declared (SetViewKind), or null.
    window_classes::CView* FindView(int kind) const;

    bool IsPortProbing(int portNumber) const { return m_ProbingPorts.count(portNumber) != 0; }
    bool IsAnyPortProbing() const { return !m_ProbingPorts.empty(); }
    void AddProbingPort(int portNumber);
    // Removing a port not probing does nothing to the set.
    void RemoveProbingPort(int portNumber);
    bool IsScanComplete() const { return m_bScanComplete; }
    void SetScanComplete(bool complete) { m_bScanComplete = complete; }

    // The pending operations the frame shows; the count never goes below 0.
    int GetPendingOperations() const { return pending_; }
    void AddPendingOperations(int count);
    void CompletePendingOperations(int count);

    // No power-on or probe start is queued or running, nor its outcome on its way.
    bool IsLineIdle() const { return lineSteps_.IsIdle(); }

    // Runs a command: a failure of the object model is shown and ends the command.
    void Guarded(const std::function<void()>& command);

    std::set<int> m_ProbingPorts;
    bool m_bScanComplete = false;

protected:
    // The view of a kind is the document's first view of that class.
    template <class View>
    void SetViewKind(int kind) {
        SetViewFinder(kind,
                      [this]() -> window_classes::CView* { return CDocument::FindView<View>(); });
    }
    // The view of a kind is what finder answers (null for none).
    void SetViewFinder(int kind, std::function<window_classes::CView*()> finder) {
        viewKinds_[kind] = std::move(finder);
    }
    // The kinds of the grid views that show amplifier rows, in their order.
    void SetGridKinds(std::vector<int> kinds) { gridKinds_ = std::move(kinds); }
    // The grid views of those kinds that exist.
    std::vector<window_classes::CView*> Grids() const;

    // Registers a command that runs guarded: a failure of the object model is shown.
    void OnGuardedCommand(int id, std::function<void()> operation) {
        OnCommand(id, [this, operation = std::move(operation)] { Guarded(operation); });
    }
    template <class Doc>
    void OnGuardedCommand(int id, void (Doc::*operation)()) {
        OnGuardedCommand(id, [doc = static_cast<Doc*>(this), operation] { (doc->*operation)(); });
    }

    // Called whenever the pending count changes (the program shows it).
    virtual void OnPendingOperationsChanged(int /*count*/) {}
    // Called whenever the probing set changes.
    virtual void OnProbingPortsChanged() {}
    // Sets the count outright (a program that derives it from what it waits for).
    void SetPendingOperations(int count);

    // Runs step off the user-interface thread after those queued for the port before; what it
    // hands back runs on the user-interface thread.
    void RunOnLine(int portNumber, window_classes::LineSteps::Step step);
    // Nothing queued runs afterwards and no outcome arrives (the program's destructor, before
    // its items go).
    void StopLine() { lineSteps_.Stop(); }

    // A warning shown once the event being handled is done: an event handled while it shows
    // could destroy an item the handler still works on.
    void PostMessage(const QString& text, const QString& caption);
    void ReportFailure(const ComError& error);
    // The confirmation before a rescan; true on OK.
    bool ConfirmRescan(const QString& question, const QString& caption);

    // A rescan of all ports takes the scan-complete flag down until one of its probes
    // completes (ScanCompleted); when none does, the flag comes back as it was (at the end of
    // the last probing, or at once without ports).
    void BeginRescanOfAll();
    void RestoreScanComplete();
    // A probe completed: the flag is up for good.
    void ScanCompleted();

private:
    window_classes::UiEventDispatcher dispatcher_;
    window_classes::UiEventDispatcher::Cookie messages_ = dispatcher_.Advise();
    // Declared after the dispatcher: its steps' continuations go through it.
    window_classes::LineSteps lineSteps_{dispatcher_};
    int pending_ = 0;
    std::map<int, std::function<window_classes::CView*()>> viewKinds_;
    std::vector<int> gridKinds_;
    std::optional<bool> scanCompleteBeforeRescan_;
};

// Port, Amplifier and File are the program's items, derived from PortItem<Amplifier>,
// AmplifierItem<...> and FileItem<Amplifier>.
template <class Port, class Amplifier, class File>
class ProgramDocument : public DocumentBase {
public:
    ~ProgramDocument() override { DeleteItems(); }

    bool IsPortActive(int portNumber) const { return FindPort(portNumber) != nullptr; }
    Port* FindPort(int portNumber) const {
        for (Port* port : m_ComPorts) {
            if (port->m_nPortNumber == portNumber) {
                return port;
            }
        }
        return nullptr;
    }
    // The amplifier items of all ports.
    int GetAmplifierCount() const { return static_cast<int>(PortAmplifiers().size()); }
    int GetShownAmplifierCount() const {
        int count = 0;
        for (const Amplifier* amplifier : PortAmplifiers()) {
            count += amplifier->IsShown() ? 1 : 0;
        }
        return count;
    }
    std::vector<Amplifier*> PortAmplifiers() const {
        std::vector<Amplifier*> all;
        for (const Port* port : m_ComPorts) {
            all.insert(all.end(), port->m_Amplifiers.begin(), port->m_Amplifiers.end());
        }
        return all;
    }

    // Opens a port, makes its item and starts its power-on and probe off the user-interface
    // thread. "Port cannot be opened!" leaves nothing; "Could not get port!" leaves no item,
    // no probing entry and no pending operation.
    void AddPort(int portNumber);

    void RescanAllPorts();
    void RescanSelectedPort() {
        if (Port* port = SelectedPort()) {
            RescanPort(port->m_nPortNumber);
        }
    }
    void RescanPort(int portNumber);

    // Removes the rows of the amplifier whose first row this is from every grid: the last
    // grid's answer, false for a negative row.
    bool HideItemRows(int firstRow) {
        if (firstRow < 0) {
            return false;
        }
        bool removed = false;
        for (window_classes::CView* grid : Grids()) {
            removed = RemoveRows(*grid, firstRow);
        }
        return removed;
    }

    void ShowAllAmplifiers() {
        for (Amplifier* amplifier : PortAmplifiers()) {
            ShowItem(*amplifier, kAmpShown);
        }
        OnAmplifiersShown();
    }
    void ShowPortAmplifiers() {
        if (Port* port = SelectedPort()) {
            for (Amplifier* amplifier : port->m_Amplifiers) {
                ShowItem(*amplifier, kPortAmpShown);
            }
            OnAmplifiersShown();
        }
    }
    void ShowAmplifier() {
        if (Amplifier* amplifier = SelectedAmplifier()) {
            ShowItem(*amplifier, kAmpShown);
            OnAmplifiersShown();
        }
    }
    void ShowFileDataSets() {
        if (File* file = SelectedFile()) {
            for (Amplifier* dataSet : file->m_Amplifiers) {
                ShowItem(*dataSet, kDataSetShown);
            }
        }
    }
    void ShowDataSet() {
        if (Amplifier* dataSet = SelectedDataSet()) {
            ShowItem(*dataSet, kDataSetShown);
        }
    }
    void HideAllAmplifiers() {
        for (Amplifier* amplifier : PortAmplifiers()) {
            HideItem(*amplifier);
        }
    }
    void HidePortAmplifiers() {
        if (Port* port = SelectedPort()) {
            for (Amplifier* amplifier : port->m_Amplifiers) {
                HideItem(*amplifier);
            }
        }
    }
    void HideAmplifier() {
        if (Amplifier* amplifier = SelectedAmplifier()) {
            HideItem(*amplifier);
        }
    }
    void HideFileDataSets() {
        if (File* file = SelectedFile()) {
            for (Amplifier* dataSet : file->m_Amplifiers) {
                HideItem(*dataSet);
            }
        }
    }
    void HideDataSet() {
        if (Amplifier* dataSet = SelectedDataSet()) {
            HideItem(*dataSet);
        }
    }

    // The factory layout of the grids' columns imported from folder (in process), every grid
    // rebuilt from it, and the shown amplifiers back in their rows in the order they had.
    void RestoreFactoryColumns(const window_classes::GridColumnLayout& layout,
                               const QString& folder);

    std::vector<Port*> m_ComPorts;
    std::vector<File*> m_ZelkaFiles;

protected:
    // -- What the program's object model does --------------------------------------------------
    // The root opens the port; false when it cannot.
    virtual bool OpenPort(int portNumber) = 0;
    // The item takes the model's port; false when there is none.
    virtual bool AttachPort(Port& port) = 0;
    // Connects what the item listens with (its sinks); false ends AddPort after the program
    // told the user why (the item stays, its probe never starts).
    virtual bool ConnectPort(Port& /*port*/) { return true; }
    // What runs off the user-interface thread to power the port on and start its probe: it
    // holds its own reference on the model's port and throws ComError on failure.
    virtual std::function<void()> ProbeStep(Port& port) = 0;
    // An operation on a port begins (added or rescanned): by default it is probing.
    virtual void BeginPortOperation(int portNumber) { AddProbingPort(portNumber); }
    // That operation failed before its probe could complete.
    virtual void EndPortOperation(int portNumber) { RemoveProbingPort(portNumber); }
    virtual QString ScanFailureText(const Port& port, const QString& reason) const {
        // Two ports failing at once must be told apart.
        return QStringLiteral("Failed to scan port\n") + port.m_strName + QStringLiteral(": ") +
               reason;
    }
    virtual QString RescanQuestion() const = 0;

    // -- What the program's views do (by default those on the shared grid and tree bases) -----
    virtual void InsertRows(window_classes::CView& grid, Amplifier& amplifier) {
        if (auto* view = dynamic_cast<AmpGridView*>(&grid)) {
            view->Grid().InsertAmplifierRows(amplifier);
        }
    }
    virtual bool RemoveRows(window_classes::CView& grid, int firstRow) {
        auto* view = dynamic_cast<AmpGridView*>(&grid);
        return view != nullptr && view->Grid().RemoveAmplifierRows(firstRow);
    }
    // The item of the selected node of a tree view (kFileView, kLinkView), or null.
    virtual CBaseItem* SelectedIn(int treeKind) const {
        auto* tree = dynamic_cast<CItemTreeView*>(FindView(treeKind));
        return tree != nullptr ? tree->GetSelectedItem() : nullptr;
    }
    virtual void SetShownImage(int treeKind, Amplifier& amplifier, bool shown) {
        if (auto* tree = dynamic_cast<CItemTreeView*>(FindView(treeKind))) {
            tree->SetStateImage(amplifier, shown ? kStateShown : kStateNotShown);
        }
    }
    // The amplifier's serial for the already-shown message (may throw ComError).
    virtual long SerialOf(Amplifier& amplifier) = 0;
    // After showing port amplifiers.
    virtual void OnAmplifiersShown() {}

    // -- Items going --------------------------------------------------------------------------
    // An amplifier item about to be destroyed by a rescan (its node, what waits for it).
    virtual void OnRemovingAmplifier(Amplifier& /*amplifier*/) {}
    // After a port's amplifier items were destroyed.
    virtual void OnAmplifiersRemoved(Port& /*port*/) {}

    // Hides each amplifier's rows, forgets it, and destroys the port's amplifier items.
    void RemoveAmplifierItems(Port& port) {
        if (port.m_Amplifiers.empty()) {
            return;
        }
        for (Amplifier* amplifier : port.m_Amplifiers) {
            HideItemRows(amplifier->m_nFirstRow);
            OnRemovingAmplifier(*amplifier);
        }
        port.DeleteAmplifiers();
        OnAmplifiersRemoved(port);
    }
    // Powers on and probes the port off the user-interface thread, after the steps queued for
    // it before; a failure ends its operation and shows failureText followed by the reason.
    void StartProbe(Port& port, const QString& failureText, const QString& caption);
    // Destroys the items (files first, then ports); the line is stopped first.
    void DeleteItems();
    // A new document: the scan flag down, the items destroyed (each port amplifier forgotten
    // first), no port probing. The line keeps running for the ports to come.
    void ClearItems(const std::function<void(Amplifier&)>& forget);

    void ShowItem(Amplifier& amplifier, const char* alreadyShownText);
    void HideItem(Amplifier& amplifier) {
        if (!HideItemRows(amplifier.m_nFirstRow)) {
            return;
        }
        SetShownImage(TreeOf(amplifier), amplifier, false);
    }

    Port* SelectedPort() const { return dynamic_cast<Port*>(SelectedIn(kLinkView)); }
    Amplifier* SelectedAmplifier() const { return dynamic_cast<Amplifier*>(SelectedIn(kLinkView)); }
    File* SelectedFile() const { return dynamic_cast<File*>(SelectedIn(kFileView)); }
    Amplifier* SelectedDataSet() const { return dynamic_cast<Amplifier*>(SelectedIn(kFileView)); }

private:
    static int TreeOf(const Amplifier& amplifier) {
        return amplifier.m_nKind == ITEM_DATA_SET ? kFileView : kLinkView;
    }
};

// Shows the already-shown message of an amplifier (the message box without icon).
void ShowAlreadyShown(const char* text, long serial, int firstRow, bool dataSet);
// Runs each insert, also after one failed; the first failure is thrown afterwards.
void InsertIntoEveryGrid(const std::vector<std::function<void()>>& inserts);

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::AddPort(int portNumber) {
    if (!OpenPort(portNumber)) {
        Warn(QStringLiteral("Port cannot be opened!"), QStringLiteral("Add Port"));
        return;
    }
    BeginPortOperation(portNumber);
    auto* port = new Port;
    port->m_strName = QStringLiteral("COM%1").arg(portNumber);
    port->m_nPortNumber = portNumber;
    m_ComPorts.push_back(port);
    if (!AttachPort(*port)) {
        // Nothing half made stays behind: the item, its probing entry and its operation go.
        Warn(QStringLiteral("Could not get port!"), QStringLiteral("Add Port"));
        m_ComPorts.pop_back();
        delete port;
        EndPortOperation(portNumber);
        return;
    }
    if (!ConnectPort(*port)) {
        return;
    }
    StartProbe(*port, ScanFailureText(*port, {}), QStringLiteral("Error"));
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::StartProbe(Port& port, const QString& failureText,
                                                        const QString& caption) {
    const int number = port.m_nPortNumber;
    const ItemId id = port.Id();
    RunOnLine(number,
              [this, step = ProbeStep(port), number, id, failureText,
               caption]() -> window_classes::LineSteps::Continuation {
                  try {
                      step();
                      return {};
                  } catch (const ComError& error) {
                      return [this, number, id, failureText, caption,
                              reason = QString::fromUtf8(error.what())] {
                          // Only while its port item is still the one that started it.
                          for (const Port* item : m_ComPorts) {
                              if (item->Id() == id) {
                                  EndPortOperation(number);
                                  PostMessage(failureText + reason, caption);
                              }
                          }
                      };
                  }
              });
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::RescanAllPorts() {
    if (!ConfirmRescan(RescanQuestion(), QStringLiteral("Rescan Active Ports"))) {
        return;
    }
    BeginRescanOfAll();
    for (Port* port : m_ComPorts) {
        BeginPortOperation(port->m_nPortNumber);
        RemoveAmplifierItems(*port);
    }
    for (Port* port : m_ComPorts) {
        StartProbe(*port,
                   QStringLiteral("Failed to rescan ") + port->m_strName + QStringLiteral("\n"),
                   QStringLiteral("Port Error"));
    }
    if (m_ComPorts.empty()) {
        RestoreScanComplete();
    }
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::RescanPort(int portNumber) {
    Port* port = FindPort(portNumber);
    if (port == nullptr ||
        !ConfirmRescan(RescanQuestion(), QStringLiteral("Rescan Selected Port"))) {
        return;
    }
    BeginPortOperation(portNumber);
    RemoveAmplifierItems(*port);
    StartProbe(*port, QStringLiteral("Failed to rescan ") + port->m_strName + QStringLiteral("\n"),
               QStringLiteral("Port Error"));
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::DeleteItems() {
    // Nothing of a line step may reach the items about to go.
    StopLine();
    for (File* file : m_ZelkaFiles) {
        delete file;
    }
    m_ZelkaFiles.clear();
    for (Port* port : m_ComPorts) {
        delete port;
    }
    m_ComPorts.clear();
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::ClearItems(
    const std::function<void(Amplifier&)>& forget) {
    SetScanComplete(false);
    for (File* file : m_ZelkaFiles) {
        delete file;
    }
    m_ZelkaFiles.clear();
    for (Port* port : m_ComPorts) {
        for (Amplifier* amplifier : port->m_Amplifiers) {
            forget(*amplifier);
        }
        delete port;
    }
    m_ComPorts.clear();
    m_ProbingPorts.clear();
    OnProbingPortsChanged();
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::RestoreFactoryColumns(
    const window_classes::GridColumnLayout& layout, const QString& folder) {
    std::vector<AmpGridView*> views;
    for (window_classes::CView* grid : Grids()) {
        if (auto* view = dynamic_cast<AmpGridView*>(grid)) {
            views.push_back(view);
        }
    }
    if (!window_classes::RestoreFactoryColumns(layout, folder)) {
        return;
    }
    const std::vector<AmplifierItemBase*> shown = ShownAmplifiers(m_ComPorts, m_ZelkaFiles);
    for (AmpGridView* view : views) {
        view->Columns().RebuildColumns(view->Grid());
    }
    std::vector<window_classes::ShownRows> rows;
    for (AmplifierItemBase* amplifier : shown) {
        // Its rows went from every grid.
        if (int* counter = ShownCounterOf(amplifier->m_pParent)) {
            *counter -= static_cast<int>(views.size());
        }
        rows.push_back({amplifier->m_nFirstRow, [&views, amplifier] {
                            for (AmpGridView* view : views) {
                                view->Grid().InsertAmplifierRows(*amplifier);
                            }
                        }});
    }
    window_classes::ReinsertShownRows(std::move(rows));
}

template <class Port, class Amplifier, class File>
void ProgramDocument<Port, Amplifier, File>::ShowItem(Amplifier& amplifier,
                                                      const char* alreadyShownText) {
    if (amplifier.IsShown()) {
        ShowAlreadyShown(alreadyShownText, SerialOf(amplifier), amplifier.m_nFirstRow,
                         amplifier.m_nKind == ITEM_DATA_SET);
        return;
    }
    SetShownImage(TreeOf(amplifier), amplifier, true);
    // Every grid gets the rows, also after a cell of one could not be read (shown then).
    std::vector<std::function<void()>> inserts;
    for (window_classes::CView* grid : Grids()) {
        inserts.push_back([this, grid, &amplifier] { InsertRows(*grid, amplifier); });
    }
    InsertIntoEveryGrid(inserts);
}

} // namespace tq::program_core
