/*
 * Ties the setup document to the device controller: it creates the controller, advises the event
 * sink, keeps the amplifier limit in the registry and turns events into item changes and view
 * hints. A completed probe builds the items, each amplifier's read-back then starts its
 * identification, and each completion lowers the pending count. Events about an amplifier are
 * matched to its item first and dropped without a match. Whatever changes an awaited count must
 * call PendingChanged afterwards, or the frame keeps an old total. On destruction the events are
 * cut off before the items go.
 */
#include "second_setup_program/zelka_vrp_doc.h"

#include "controller_events_sink.h"

#include "window_classes/dialog_service.h"

#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "registry/registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>

#include <cstdlib>
#include <memory>
#include <string>

namespace tq::second_setup_program {

using rv40data::IAmplifier;
using rv40data::IParameter;
using rv40data::IPort;
using rv40data::IRv40Amplifier;
using window_classes::MessageButtons;
using window_classes::MessageIcon;
using window_classes::MessageRequest;

namespace {

constexpr const char* kSettingsKey = "Software\\T&Q\\Hovlek\\Settings";
constexpr const char* kTransducersKey = "Software\\T&Q\\Hovlek\\Transducers";
constexpr const char* kMaxAmpsValue = "Max amps per port";

using program_core::Warn;

// The wait cursor while a port is added.
class WaitCursor {
public:
    WaitCursor() {
        // Override cursors need a QApplication. Without one nothing is pushed, and the flag keeps
        // the destructor from restoring a cursor this object did not set.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr) {
            QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            shown_ = true;
        }
    }
    ~WaitCursor() {
        if (shown_) {
            QApplication::restoreOverrideCursor();
        }
    }
    // A copy would restore the cursor a second time.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    bool shown_ = false;
};

// A handler's failure goes back to the model as its result, never to the user.
template <class F>
HRESULT HandleEvent(F&& body) {
    // A body that returns early still gives S_OK, so an event dropped for lack of an item counts
    // as handled.
    return program_core::SinkWork([&body] {
        body();
        return S_OK;
    });
}

// What a parameter event sets and refreshes.
enum class EventChannels { Own, Sixteenth, All };
// The event's state goes to one cell, while several columns may need redrawing because of it; the
// channels member chooses which rows of the amplifier this applies to.
struct ParameterRow {
    const char* identifier;
    int cell;
    // The list refers to its numbers without owning them, so rows belong in the static table below
    // and should not be put together at run time.
    std::initializer_list<int> refreshed;
    EventChannels channels = EventChannels::Own;
    bool overloadHint = false;
};

// Matched by the exact identifier; a parameter that is not listed changes nothing. For example,
// LU_C sets the state of the supply cell and redraws four columns of the same channel.
const ParameterRow kParameterRows[] = {
    {"A_F", kColAuxFilter, {kColAuxFilter}},
    // The supply decides what the type, sensitivity, units and serial cells show.
    {"LU_C", kColSupply, {kColSupply, kColSensitivity, kColUnits, kColSerial}},
    {"I_F", kColInputFloating, {kColInputFloating}},
    {"L_F_L", kColHighPass, {kColHighPass}},
    {"G", kColGain, {kColGain}},
    // The tacho output is shown in the last channel's row.
    {"T_O", kColAmp, {kColAmp}, EventChannels::Sixteenth},
    {"MUX", kColChannel, {kColChannel}, EventChannels::All},
    // The channel's image follows the mode.
    {"MODE", kColChannel, {kColChannel}, EventChannels::Own, true},
};

// Change type (1-5) to the column it refreshes.
constexpr int kChangeColumns[] = {-1,        kColPosition, kColSensitivity,
                                  kColUnits, kColSerial,   kColSupply};

} // namespace

// ---- construction ----

CTQZelkaVRPDoc::CTQZelkaVRPDoc(FatalExit fatalExit) {
    // The views say which kind they are: one grid class serves both grids.
    for (int kind : {kFileView, kLinkView, kAmpSetupView, kTranSetupView}) {
        // The views are searched at each lookup and no pointer is kept, so a view that has closed
        // cannot be handed out. The first view of the kind wins, and null means that none is open.
        SetViewFinder(kind, [this, kind]() -> window_classes::CView* {
            for (window_classes::CView* view : GetViews()) {
                if (auto* program = dynamic_cast<ProgramView*>(view);
                    program != nullptr && program->ViewKind() == kind) {
                    return view;
                }
            }
            return nullptr;
        });
    }
    SetGridKinds({kAmpSetupView, kTranSetupView});
    // The default exit ends the process, but a function passed in may return; the document then
    // lives on without a controller, which OpenPort tests for.
    CreateController(fatalExit ? fatalExit : [] { std::exit(-1); });
    RegisterCommands();
}

CTQZelkaVRPDoc::~CTQZelkaVRPDoc() {
    WriteSettings();
    // Nothing of a line step or a wait may reach the items about to go.
    StopLine();
    // No event reaches the document from now on: the gate first, then the connection, which
    // waits for a call in flight (the sink never waits on this thread, so that call ends).
    if (sink_) {
        sink_->Unadvise();
    }
    // The items hold pointers into the model, so they are deleted while the controller is still
    // there.
    DeleteItems();
    m_pController = nullptr;
}

void CTQZelkaVRPDoc::CreateController(const FatalExit& fatalExit) {
    try {
        ThrowIfFailed(CoCreateInstance(rv40data::CLSID_TQController, nullptr, CLSCTX_ALL,
                                       rv40data::IID_IController, m_pController.putVoid()));
        sink_ = std::make_unique<ControllerEventsSink>(*this);
        sink_->Advise(m_pController.get(), Dispatcher());
    } catch (const ComError& error) {
        // Both are cleared before the warning and the exit: should fatalExit return, no
        // half-connected controller is left behind.
        m_pController = nullptr;
        sink_ = nullptr;
        const std::string description = error.description();
        // The text of the error falls back to what() when the description is empty. The result
        // code follows as a signed decimal, so E_FAIL reads -2147467259.
        const QString text =
            QString::fromStdString(description.empty() ? error.what() : description) +
            QStringLiteral("\n") + QString::number(static_cast<long>(error.hr())) +
            QStringLiteral("\n");
        Warn(text, QStringLiteral("Error"));
        fatalExit();
    } catch (...) {
        m_pController = nullptr;
        sink_ = nullptr;
        Warn(QStringLiteral("An exception occured trying to initialise the Rv40 Remote Software"),
             QStringLiteral("Error"));
        fatalExit();
    }
}

// ---- settings ----

bool CTQZelkaVRPDoc::OnNewDocument() {
    // Set again when a probe has ended, by BuildAmplifierItems on success or by OnProbeCompleted
    // on failure.
    m_bScanComplete = false;
    // A new document starts without items (the line keeps running for the ports to come).
    for (CZelkaFile* file : m_ZelkaFiles) {
        delete file;
    }
    m_ZelkaFiles.clear();
    for (CComPort* port : m_ComPorts) {
        for (CCondAmp* amplifier : port->m_Amplifiers) {
            // The awaited counts live in the document's maps and not in the items, so deleting the
            // port alone would leave them in the total.
            ForgetAmplifier(*amplifier);
        }
        delete port;
    }
    m_ComPorts.clear();
    m_ProbingPorts.clear();
    // The recounts made by ForgetAmplifier still included the probing ports, which have been
    // cleared since.
    PendingChanged();
    ReadSettings();
    return true;
}

void CTQZelkaVRPDoc::ReadSettings() {
    registry::Key settings;
    std::uint32_t stored = 0;
    if (settings.Open(registry::Hive::CurrentUser, kSettingsKey) == registry::Status::Success &&
        settings.QueryDword(kMaxAmpsValue, stored) == registry::Status::Success) {
        // Read as a signed number: a stored 0xFFFFFFFF becomes -1, lies below the minimum and
        // gives the default.
        const auto count = static_cast<std::int32_t>(stored);
        // The port settings allow 1-16; 0 would power on nothing.
        m_nMaxAmpsPerPort =
            count >= kMinAmpsPerPort && count <= kMaxAmpsPerPort ? count : kDefaultMaxAmpsPerPort;
    } else {
        m_nMaxAmpsPerPort = kDefaultMaxAmpsPerPort;
        // WriteSettings opens the key but does not create it, so a missing key is created here for
        // the limit to be stored later.
        if (!settings.IsOpen()) {
            settings.Create(registry::Hive::CurrentUser, kSettingsKey);
        }
    }
    registry::Key transducers;
    // Nothing is read from this key here; the step just sees to it that the key exists.
    if (transducers.Open(registry::Hive::CurrentUser, kTransducersKey) !=
        registry::Status::Success) {
        transducers.Create(registry::Hive::CurrentUser, kTransducersKey);
    }
}

// Called from the destructor. When the key cannot be opened the limit is left unsaved without a
// message.
void CTQZelkaVRPDoc::WriteSettings() const {
    registry::Key settings;
    if (settings.Open(registry::Hive::CurrentUser, kSettingsKey) == registry::Status::Success) {
        settings.SetDword(kMaxAmpsValue, static_cast<std::uint32_t>(m_nMaxAmpsPerPort));
    }
}

// ---- views and items ----

std::vector<AmplifierRows*> CTQZelkaVRPDoc::AmplifierGrids() const {
    std::vector<AmplifierRows*> grids;
    for (window_classes::CView* grid : Grids()) {
        // Grids without amplifier rows are left out, so the result may be shorter than the list of
        // grids.
        if (auto* rows = dynamic_cast<AmplifierRows*>(grid)) {
            grids.push_back(rows);
        }
    }
    return grids;
}

void CTQZelkaVRPDoc::InsertRows(window_classes::CView& grid, CCondAmp& amplifier) {
    if (auto* rows = dynamic_cast<AmplifierRows*>(&grid)) {
        rows->InsertAmplifierRows(amplifier, -1);
    }
}

bool CTQZelkaVRPDoc::RemoveRows(window_classes::CView& grid, int firstRow) {
    auto* rows = dynamic_cast<AmplifierRows*>(&grid);
    // A view that is not an amplifier grid reports that nothing was removed.
    return rows != nullptr && rows->RemoveAmplifierRows(firstRow);
}

CBaseItem* CTQZelkaVRPDoc::SelectedIn(int treeKind) const {
    auto* tree = dynamic_cast<ItemTree*>(FindView(treeKind));
    return tree != nullptr ? tree->GetSelectedItem() : nullptr;
}

void CTQZelkaVRPDoc::SetShownImage(int treeKind, CCondAmp& amplifier, bool shown) {
    if (auto* tree = dynamic_cast<ItemTree*>(FindView(treeKind))) {
        tree->SetStateImage(amplifier, shown ? kStateShown : kStateHidden);
    }
}

long CTQZelkaVRPDoc::SerialOf(CCondAmp& amplifier) {
    LONG serial = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->get_Serial(&serial));
    return serial;
}

// Drops what is kept outside the item: its node, if the port tree is open, and its awaited
// operations. The item must still be alive, since both steps read it.
void CTQZelkaVRPDoc::OnRemovingAmplifier(CCondAmp& amplifier) {
    if (auto* tree = dynamic_cast<PortTree*>(FindView(kLinkView))) {
        tree->DeleteAmplifierNode(amplifier);
    }
    ForgetAmplifier(amplifier);
}

// ---- pending operations ----

void CTQZelkaVRPDoc::AddPendingOperations(int count) {
    // A zero or negative count adds nothing.
    otherPending_ += count > 0 ? count : 0;
    PendingChanged();
}

void CTQZelkaVRPDoc::CompletePendingOperations(int count) {
    // Stops at zero: completing 5 with 3 pending gives 0, as a negative value would hide other
    // work in the total.
    otherPending_ = count > otherPending_ ? 0 : otherPending_ - count;
    PendingChanged();
}

void CTQZelkaVRPDoc::AwaitReadBack(const CCondAmp& amplifier) {
    // A count and not a flag, because read-backs can overlap: a factory recall during the first
    // read-back makes it 2, and each completion takes one off.
    ++readBacks_[amplifier.m_nFastAccess];
    PendingChanged();
}

void CTQZelkaVRPDoc::AwaitIdentifications(const CCondAmp& amplifier, int count) {
    // With nothing started no entry is made, as no completion would come to remove it.
    if (count > 0) {
        identifications_[amplifier.m_nFastAccess] += count;
        PendingChanged();
    }
}

// Erasing a missing key does nothing, so this may be called for an amplifier with nothing pending,
// and more than once.
void CTQZelkaVRPDoc::ForgetAmplifier(const CCondAmp& amplifier) {
    readBacks_.erase(amplifier.m_nFastAccess);
    identifications_.erase(amplifier.m_nFastAccess);
    PendingChanged();
}

namespace {
// One awaited operation of an amplifier done; nothing when none was awaited.
void CompleteOne(std::map<LONG, int>& awaited, LONG amplifier) {
    const auto found = awaited.find(amplifier);
    // A count of 2 drops to 1 and the entry stays; a count of 1 drops to 0 and the entry goes. The
    // caller still has to call PendingChanged.
    if (found != awaited.end() && --found->second <= 0) {
        awaited.erase(found);
    }
}
} // namespace

// Adds up all sources afresh instead of keeping a running total, so forgetting an amplifier takes
// its whole share away at once. One probing port, 2 read-backs and 16 identifications give 19.
void CTQZelkaVRPDoc::PendingChanged() {
    int count = static_cast<int>(m_ProbingPorts.size()) + otherPending_ + powerOffWaits_;
    for (const auto& [amplifier, awaited] : readBacks_) {
        count += awaited;
    }
    for (const auto& [amplifier, awaited] : identifications_) {
        count += awaited;
    }
    SetPendingOperations(count);
}

void CTQZelkaVRPDoc::OnPendingOperationsChanged(int count) {
    // The counts may change while no frame is attached.
    if (frame_ != nullptr) {
        frame_->OnPendingOperationsChanged(count);
    }
}

// ---- adding a port ----

bool CTQZelkaVRPDoc::OpenPort(int portNumber) {
    WaitCursor cursor;
    // Released on return; AttachPort fetches the port again by its number.
    ComPtr<IPort> connected;
    return m_pController && SUCCEEDED(m_pController->ConnectPort(portNumber, connected.put()));
}

// Uses the controller without testing it, so it belongs after an OpenPort that succeeded.
bool CTQZelkaVRPDoc::AttachPort(CComPort& port) {
    port.m_bConnected = true;
    if (FAILED(m_pController->get_Port(port.m_nPortNumber, port.m_pPort.put())) || !port.m_pPort) {
        return false;
    }
    port.m_pDoc = this;
    return true;
}

// The returned step holds its own reference to the model's port and a copy of the limit. It
// touches neither the item nor the document while it runs on another thread, and a limit changed
// meanwhile does not affect it.
std::function<void()> CTQZelkaVRPDoc::ProbeStep(CComPort& port) {
    // The wake-up bursts and their pauses take long on a long chain: off this thread.
    return [model = port.m_pPort, count = static_cast<SHORT>(m_nMaxAmpsPerPort)] {
        Check(model, model->PowerOn(count));
        // Comes after the power-on, since the amplifiers must be awake to be found.
        Check(model, model->Probe(VARIANT_FALSE));
    };
}

QString CTQZelkaVRPDoc::ScanFailureText(const CComPort&, const QString&) const {
    // The reason follows on the next line.
    return QStringLiteral("Failed to scan port\n");
}

QString CTQZelkaVRPDoc::RescanQuestion() const {
    return QStringLiteral(
        "All currently unsent parameter changes will be lost.\nDo you now wish to continue?");
}

// ---- the controller's events ----

std::optional<CTQZelkaVRPDoc::EventItems> CTQZelkaVRPDoc::FindItems(IAmplifier* amp,
                                                                    LONG ch) const {
    // The search goes from the port's number to the chain position and then compares identities.
    // An empty result means that the event has no item here, while a failed call to the model
    // throws.
    auto model = ComPtr<IRv40Amplifier>::query(amp);
    if (!model) {
        return std::nullopt;
    }
    ComPtr<IPort> port;
    Check(model, model->get_Port(port.put()));
    if (!port) {
        // An amplifier of a setup file.
        return std::nullopt;
    }
    LONG portNumber = 0;
    Check(port, port->get_PortNumber(&portNumber));
    EventItems items;
    items.port = FindPort(portNumber);
    if (items.port == nullptr) {
        return std::nullopt;
    }
    LONG number = 0;
    Check(model, model->get_NumberInDaisyChain(&number));
    // Number 3 needs at least three items and takes index 2. The list may be shorter than the
    // chain, for instance just after a rescan has emptied it.
    if (number < 1 || number > static_cast<LONG>(items.port->m_Amplifiers.size())) {
        return std::nullopt;
    }
    items.amplifier = items.port->m_Amplifiers[static_cast<std::size_t>(number - 1)];
    LONG access = 0;
    Check(model, model->get_FastAccess(&access));
    // A late event of an amplifier that a rescan replaced names the new one's position.
    if (!items.amplifier->IsAmplifier(access)) {
        return std::nullopt;
    }
    // A channel out of range does not fail the lookup: port and amplifier are still returned.
    // Handlers for a whole amplifier pass 0 for this reason, and those that need a channel test it
    // for null.
    if (ch >= 1 && ch <= static_cast<LONG>(items.amplifier->m_Channels.size())) {
        items.channel = items.amplifier->m_Channels[static_cast<std::size_t>(ch - 1)];
    }
    return items;
}

void CTQZelkaVRPDoc::Refresh(CAmpChan& channel, int column) {
    // The column travels in the channel and not in the hint, so each column needs its own update
    // before the next one overwrites it.
    channel.m_nLastColumn = column;
    UpdateAllViews(nullptr, HINT_PARAMETER, &channel);
}

HRESULT CTQZelkaVRPDoc::OnParameterChanged(IParameter* par) {
    return HandleEvent([&] {
        const ComPtr<IParameter> parameter(par);
        Bstr identifier;
        Check(parameter, parameter->get_Identifier(identifier.put()));
        LONG ch = 0;
        Check(parameter, parameter->get_Channel(&ch));
        rv40data::PARAMETER_STATE_T state = rv40data::PARAMETER_OK;
        Check(parameter, parameter->get_State(&state));
        ComPtr<IAmplifier> amp;
        Check(parameter, parameter->get_Amplifier(amp.put()));
        const std::string id = identifier.utf8();
        for (const ParameterRow& row : kParameterRows) {
            if (id != row.identifier) {
                continue;
            }
            // Looked up after the identifier has matched, so parameters outside the table cost no
            // further calls to the model.
            const std::optional<EventItems> items = FindItems(amp.get(), ch);
            if (!items) {
                return;
            }
            std::vector<CAmpChan*> channels;
            switch (row.channels) {
            case EventChannels::Own:
                if (items->channel != nullptr) {
                    channels.push_back(items->channel);
                }
                break;
            case EventChannels::Sixteenth:
                // The sixteenth channel has index 15; an amplifier with fewer channels is left
                // alone.
                if (items->amplifier->m_Channels.size() >= 16) {
                    channels.push_back(items->amplifier->m_Channels[15]);
                }
                break;
            case EventChannels::All:
                channels = items->amplifier->m_Channels;
                break;
            }
            for (CAmpChan* channel : channels) {
                // Set ahead of the updates, so that the views find the new state when they redraw.
                channel->SetCellState(row.cell, state);
                for (int column : row.refreshed) {
                    Refresh(*channel, column);
                }
                if (row.overloadHint) {
                    UpdateAllViews(nullptr, HINT_OVERLOAD, channel);
                }
            }
            // The identifiers in the table are all different, so no later row could match.
            return;
        }
    });
}

HRESULT CTQZelkaVRPDoc::OnAllParametersChanged(IAmplifier* amp) {
    return HandleEvent([&] {
        const std::optional<EventItems> items = FindItems(amp, 0);
        if (!items) {
            return;
        }
        CCondAmp& amplifier = *items->amplifier;
        UpdateAllViews(nullptr, HINT_AMPLIFIER, &amplifier);
        // The read-back is done whether or not the identification can start.
        struct ReadBackDone {
            CTQZelkaVRPDoc& doc;
            LONG amplifier;
            ~ReadBackDone() {
                // Done in a destructor so that it also happens when the query below throws; the
                // recount has to follow the removal.
                CompleteOne(doc.readBacks_, amplifier);
                doc.PendingChanged();
            }
        } done{*this, amplifier.m_nFastAccess};
        // Runs before the read-back is taken off, so the total does not fall to zero in between.
        // With 16 identifications started, 1 pending operation becomes 17 and then 16.
        QueryTransducerIDs(amplifier);
    });
}

void CTQZelkaVRPDoc::QueryTransducerIDs(const CCondAmp& amplifier) {
    // The number started is the number of completions awaited; if it stays 0, nothing is added.
    LONG started = 0;
    Check(amplifier.m_pAmplifier, amplifier.m_pAmplifier->QueryZUDA(-1, &started));
    AwaitIdentifications(amplifier, static_cast<int>(started));
}

HRESULT CTQZelkaVRPDoc::OnOverload(IAmplifier* amp, LONG ch, LONG overload) {
    return HandleEvent([&] {
        const std::optional<EventItems> items = FindItems(amp, ch);
        if (!items || items->channel == nullptr) {
            return;
        }
        items->channel->SetOverload(static_cast<int>(overload));
        UpdateAllViews(nullptr, HINT_OVERLOAD, items->channel);
    });
}

HRESULT CTQZelkaVRPDoc::OnAmplifierChanged(IAmplifier* amp, LONG ch, LONG change) {
    return HandleEvent([&] {
        // Keeps the index inside kChangeColumns, whose entry 0 is a filler. Change 2, for example,
        // refreshes the sensitivity column.
        if (change < rv40data::AMPLIFIER_POSITION || change > rv40data::AMPLIFIER_TRANSDUCER_TYPE) {
            return;
        }
        const std::optional<EventItems> items = FindItems(amp, ch);
        if (!items || items->channel == nullptr) {
            return;
        }
        Refresh(*items->channel, kChangeColumns[change]);
    });
}

HRESULT CTQZelkaVRPDoc::OnProbeCompleted(IPort* port) {
    return HandleEvent([&] {
        const ComPtr<IPort> model(port);
        LONG number = 0;
        Check(model, model->get_PortNumber(&number));
        CComPort* item = FindPort(number);
        if (item == nullptr) {
            return;
        }
        // A probe the program did not start finds old items: they go as in a rescan.
        RemoveAmplifierItems(*item);
        ScanCompleted();
        // On success BuildAmplifierItems itself reports the completed scan and removes the probing
        // port, so the two calls below are needed on failure alone.
        if (FAILED(item->BuildAmplifierItems())) {
            // The discovery has ended all the same: the port's operation is done and the
            // commands that need a completed scan (a rescan among them) are back.
            SetScanComplete(true);
            RemoveProbingPort(item->m_nPortNumber);
            // Thrown last, once the pending operation has been cleared; HandleEvent turns it into
            // the event's result.
            throw ComError(E_FAIL);
        }
    });
}

HRESULT CTQZelkaVRPDoc::OnAmplifierZUDACompleted(IAmplifier* amp, LONG ch) {
    return HandleEvent([&] {
        const std::optional<EventItems> items = FindItems(amp, ch);
        if (!items) {
            return;
        }
        // An event without a known channel redraws nothing but still completes one identification
        // below; otherwise the count would stay up.
        if (items->channel != nullptr) {
            for (int column : {kColSensitivity, kColSerial, kColSupply, kColPosition}) {
                Refresh(*items->channel, column);
            }
        }
        CompleteOne(identifications_, items->amplifier->m_nFastAccess);
        PendingChanged();
    });
}

HRESULT CTQZelkaVRPDoc::OnAmplifierOff(IAmplifier* amp) {
    return HandleEvent([&] {
        const std::optional<EventItems> items = FindItems(amp, 0);
        if (!items) {
            return;
        }
        LONG number = 0;
        const auto model = ComPtr<IRv40Amplifier>::query(amp);
        // Asked again because FindItems returns the item but not its position, which
        // SetAmplifierOff takes.
        Check(model, model->get_NumberInDaisyChain(&number));
        ThrowIfFailed(items->port->SetAmplifierOff(number));
    });
}

} // namespace tq::second_setup_program
