/*
 * Runs a real controller against a simulated amplifier chain on a pseudo-terminal and records what
 * it reports. Events go into the lines of the rig's own sink, while log messages go into one
 * process-wide book, since the log is reached through a class factory and the rig holds no pointer
 * to it. StartChain must come before Connect, which takes its port number from the
 * pseudo-terminal. Release may be called early by a test and runs again in the destructor.
 */
#include "model_rig.h"

#include "message_log/message_log_if.h"

#include "com/bstr.h"
#include "com/class_factory.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "test_support/rv40_test_settings.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>

namespace tq::rv40data::testing {
namespace {

// What the recording logs of the process were told.
struct LogBook {
    // Guards rows; the static log functions of ModelRig take it as well.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<LogRow> rows;
};
// Shared by all recording logs and rigs of the process, so rows of rigs that live at the same time
// would mix.
LogBook g_log;

// Holds no state of its own: whichever instance is called, the row lands in g_log.
class RecordingLog : public IMessageLog {
public:
    using Interfaces = tq::com::InterfaceList<IMessageLog>;
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) override {
        {
            std::lock_guard lock(g_log.mutex);
            g_log.rows.push_back({port, amp, chan, errorCode, Utf8FromBstr(text)});
        }
        // Notified after the lock is gone, so a woken waiter can take the mutex at once.
        g_log.changed.notify_all();
        return S_OK;
    }
};

// The class registration keeps using this address until it is revoked, so the factory has static
// storage and outlives the rigs.
tq::com::ClassFactory g_logFactory(&tq::com::CreatePlain<RecordingLog>);

// A null amplifier gives -99, which then stands in the event line in place of a number.
LONG NumberOf(IAmplifier* amp) {
    LONG number = -99;
    if (amp != nullptr) {
        amp->get_NumberInDaisyChain(&number);
    }
    return number;
}

} // namespace

void UsePrivateHome() {
    // A local static runs its initializer once, even with several threads; if it throws, the next
    // call tries again.
    static const bool done = [] {
        const char* base = std::getenv("TMPDIR");
        std::string home =
            std::string(base != nullptr && *base != 0 ? base : "/tmp") + "/tq-rv40model-XXXXXX";
        // mkdtemp replaces the six X in the string itself, so home holds the real path only after
        // this call.
        if (::mkdtemp(home.data()) == nullptr) {
            throw std::runtime_error("cannot create a private folder");
        }
        // Each variable points to a folder of its own name, such as <home>/TQ_STATE_DIR, and
        // replaces an inherited value.
        for (const char* name :
             {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR", "TQ_CONFIG_DIR"}) {
            const std::string folder = home + "/" + name;
            ::mkdir(folder.c_str(), 0700);
            ::setenv(name, folder.c_str(), 1);
        }
        // The folder must exist by now, as a stream creates none. The temporary stream closes at
        // the end of the statement, so the settings are written before an engine reads them.
        std::ofstream(home + "/TQ_CONFIG_DIR/TQRv40Comm.cfg")
            << tq::test_support::kRv40TestSettings;
        return true;
    }();
    (void)done;
}

std::string ValueText(IParameter* parameter) {
    Variant value;
    if (parameter == nullptr || FAILED(parameter->get_Value(&value))) {
        return "?";
    }
    // Taken before the general conversion so that VARIANT_TRUE, which is -1, reads "1".
    if (value.vt == VT_BOOL) {
        return value.boolVal != 0 ? "1" : "0";
    }
    Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR))) {
        return "?";
    }
    return Utf8FromBstr(text.bstrVal);
}

std::string StateName(PARAMETER_STATE_T state) {
    static const char* const kNames[] = {"OK",    "CHANGED",     "SENDING",
                                         "ERROR", "INVALIDATED", "OUT_OF_BOUNDS"};
    // The state is the index into kNames, so the names must keep the order of the enumeration.
    return state >= 0 && state <= 5 ? kNames[state] : "?";
}

// ---- the sink ----

HRESULT EventLines::OnParameterChanged(IParameter* par) {
    ComPtr<IAmplifier> amp;
    par->get_Amplifier(amp.put());
    Bstr id;
    par->get_Identifier(id.put());
    LONG channel = 0;
    par->get_Channel(&channel);
    PARAMETER_STATE_T state = PARAMETER_OK;
    par->get_State(&state);
    // Amplifier 1, identifier G, channel 3 and state 1 give "OnParameterChanged 1 G 3 CHANGED".
    Add("OnParameterChanged " + std::to_string(NumberOf(amp.get())) + " " + id.utf8() + " " +
        std::to_string(channel) + " " + StateName(state));
    return S_OK;
}

HRESULT EventLines::OnAllParametersChanged(IAmplifier* Amp) {
    Add("OnAllParametersChanged " + std::to_string(NumberOf(Amp)));
    return S_OK;
}

HRESULT EventLines::OnOverload(IAmplifier* Amp, LONG ch, OVERLOAD_T ovl_type) {
    Add("OnOverload " + std::to_string(NumberOf(Amp)) + " " + std::to_string(ch) + " " +
        std::to_string(ovl_type));
    return S_OK;
}

HRESULT EventLines::OnAmplifierChanged(IAmplifier* Amp, LONG ch, AMPLIFIER_CHANGE_T change) {
    Add("OnAmplifierChanged " + std::to_string(NumberOf(Amp)) + " " + std::to_string(ch) + " " +
        std::to_string(change));
    return S_OK;
}

HRESULT EventLines::OnPortHasConnected(IPort*) {
    Add("OnPortHasConnected");
    return S_OK;
}

HRESULT EventLines::OnProbeCompleted(IPort* Port) {
    // Starts at -1 so that a count that was not delivered differs from an empty chain, which gives
    // 0.
    LONG count = -1;
    Port->get_NumberOfAmplifiers(&count);
    Add("OnProbeCompleted " + std::to_string(count));
    return S_OK;
}

HRESULT EventLines::OnAmplifierZUDACompleted(IAmplifier* Amp, LONG ch) {
    Add("OnAmplifierZUDACompleted " + std::to_string(NumberOf(Amp)) + " " + std::to_string(ch));
    return S_OK;
}

HRESULT EventLines::OnAmplifierOff(IAmplifier* Amp) {
    // Starts as true, so "offline" appears only when the amplifier itself said so.
    VARIANT_BOOL online = VARIANT_TRUE;
    Amp->get_IsOnline(&online);
    Add("OnAmplifierOff " + std::to_string(NumberOf(Amp)) + (online ? " online" : " offline"));
    return S_OK;
}

// ---- the rig ----

ModelRig::ModelRig() {
    UsePrivateHome();
    if (CoRegisterClassObject(CLSID_MessageLog, &g_logFactory, CLSCTX_INPROC_SERVER,
                              REGCLS_MULTIPLEUSE, &logCookie_) != S_OK) {
        throw std::runtime_error("cannot register the recording log");
    }
    ClearLog();
}

ModelRig::~ModelRig() {
    // The rig's port goes first, while the chain can still answer it; the log class is revoked
    // last.
    Release();
    pty_.reset();
    CoRevokeClassObject(logCookie_);
}

void ModelRig::StartChain(sim::Rv40ChainOptions options) {
    options.awake = true;
    chain_ = std::make_shared<sim::Rv40Chain>(std::move(options));
    sim::PtyOptions pty;
    pty.registerPort = true;
    pty_ = std::make_unique<sim::PtySimulator>(chain_, pty);
}

void ModelRig::Connect() {
    tq::com::ComObject<TQController>* made = nullptr;
    if (tq::com::ComObject<TQController>::CreateInstance(&made) != S_OK) {
        throw std::runtime_error("no controller");
    }
    controller_.attach(static_cast<IController*>(made));
    if (tq::com::ComObject<EventLines>::CreateInstance(&events_) != S_OK) {
        throw std::runtime_error("no sink");
    }
    auto container = ComPtr<IConnectionPointContainer>::query(controller_.get());
    ComPtr<IConnectionPoint> point;
    container->FindConnectionPoint(IID_IControllerEvents, point.put());
    // Advised before ConnectPort, so events raised while connecting are recorded too.
    point->Advise(static_cast<IControllerEvents*>(events_), &cookie_);
    const HRESULT hr = controller_->ConnectPort(pty_->PortNumber(), port_.put());
    if (hr != S_OK) {
        throw std::runtime_error("ConnectPort failed: " + std::to_string(hr));
    }
    port_->PowerOn(1);
}

void ModelRig::ConnectAndProbe() {
    Connect();
    if (port_->Probe(VARIANT_TRUE) != S_OK) {
        throw std::runtime_error("the probe failed");
    }
}

// Does nothing the second time, as the pointers are null by then. Amplifiers and parameters that a
// test still holds stay alive.
void ModelRig::Release() {
    port_ = nullptr;
    if (controller_) {
        auto container = ComPtr<IConnectionPointContainer>::query(controller_.get());
        ComPtr<IConnectionPoint> point;
        container->FindConnectionPoint(IID_IControllerEvents, point.put());
        // Ends the connection point's hold on the sink; the rig's own reference is given back
        // below.
        point->Unadvise(cookie_);
    }
    controller_ = nullptr;
    if (events_ != nullptr) {
        static_cast<IControllerEvents*>(events_)->Release();
        events_ = nullptr;
    }
}

ComPtr<IRv40Amplifier> ModelRig::Amp(LONG idx) {
    ComPtr<IAmplifier> amp;
    if (port_->get_Amplifier(idx, amp.put()) != S_OK) {
        return {};
    }
    return ComPtr<IRv40Amplifier>::query(amp.get());
}

std::vector<std::string> ModelRig::Received(std::size_t from) const {
    std::vector<std::string> lines;
    for (const sim::LogEntry& entry : pty_->Log().Snapshot()) {
        // The index counts entries of both directions, so a LogSize taken before an action serves
        // as from.
        if (entry.index >= from && entry.direction == sim::Direction::Received) {
            lines.push_back(entry.text);
        }
    }
    return lines;
}

std::size_t ModelRig::LogSize() const {
    return pty_->Log().Size();
}

bool ModelRig::WaitForLineEnding(const std::string& text, std::size_t from,
                                 std::chrono::milliseconds timeout) const {
    return pty_->Log()
        .WaitFor(
            [&](const sim::LogEntry& entry) {
                return entry.direction == sim::Direction::Received && entry.text.ends_with(text);
            },
            timeout, from)
        .has_value();
}

std::vector<LogRow> ModelRig::LogRows() {
    std::lock_guard lock(g_log.mutex);
    return g_log.rows;
}

void ModelRig::ClearLog() {
    std::lock_guard lock(g_log.mutex);
    g_log.rows.clear();
}

bool ModelRig::WaitForLogRow(const std::string& text, std::chrono::milliseconds timeout) {
    std::unique_lock lock(g_log.mutex);
    // The rows are checked before the first wait, so an older row with the same text succeeds at
    // once; ClearLog beforehand rules that out.
    return g_log.changed.wait_for(lock, timeout, [&] {
        return std::any_of(g_log.rows.begin(), g_log.rows.end(),
                           [&](const LogRow& row) { return row.text == text; });
    });
}

} // namespace tq::rv40data::testing
