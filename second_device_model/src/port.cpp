/*
 * Ties one COM port of the engine to the controller, its clients and the chain of amplifiers found
 * on the port. Probe empties the chain and starts a round; the engine then reports ProbeCompleted,
 * which builds the new amplifiers and sends each a read-back query, and QueryCompleted ticks these
 * off until a waiting Probe can return. Client calls and reports work on snapshots of the chain,
 * while mutex_ guards the closed flag and the set of pending read-backs. The reports that do work
 * run inside Callback, which gives back owed references only after the body has finished.
 * PortSlot, at the end, creates, opens and closes a port for the controller.
 */
#include "port.h"

#include "model_core/port_line.h"

#include "controller.h"
#include "method_guard.h"

#include "model_core/engine_library.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_variant.h"

#include <set>
#include <utility>

namespace tq::rv40data {

using tq::model_core::EndLine;
using tq::model_core::LetChainGo;
using tq::model_core::ProbeOutcome;
using tq::model_core::StartProbe;

namespace {

// BuildChain sends this query to each amplifier it builds, and QueryCompleted recognises the
// answer by the same keyword.
constexpr char16_t kReadBack[] = u"R_W";
// The one engine error that takes amplifiers off the chain; ErrorReported only logs the others.
constexpr LONG kOfflineError = 910;

MethodName Method(const char* source) {
    return {source, IID_IPort};
}

std::string Quoted(BSTR keyword) {
    return "\"" + Utf8FromBstr(keyword) + "\"";
}

} // namespace

// Only stores its arguments. The engine is reached in Open, which runs on the finished object
// because it hands this to the engine as the receiver of reports.
Port::Port(TQController& controller, IUnknown* counted, LONG number,
           tq::rv40::CreateZelkaPortFunction factory, ProbeBounds bounds)
    : controller_(controller), counted_(counted), number_(static_cast<SHORT>(number)),
      bounds_(bounds), binding_(factory) {}

Port::~Port() {
    Close();
}

void Port::Open() {
    ThrowIfFailed(binding_.Create());
    // The receiver is attached before the port is opened, so a report that comes right after
    // opening already finds it.
    ThrowIfFailed(binding_.Attach(this));
    const HRESULT hr = binding_.Open(number_);
    // Anything but S_OK counts as a failure, S_FALSE included. Such a success code is raised as
    // E_FAIL, because a client would take the original code for success.
    if (hr != S_OK) {
        throw ModelError(Name() + " cannot be opened: " + ResultText(hr), FAILED(hr) ? hr : E_FAIL);
    }
}

// May be called more than once: PortSlot closes the port and the destructor calls this again, but
// only the first call gets past the flag. From then on Probe refuses to start.
void Port::Close() {
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
    }
    // Runs without mutex_, because closing waits for a running engine callback, and callbacks such
    // as ReadBackDone take that mutex.
    EndLine(probeWait_, binding_, chain_, [](const auto& amplifier) { amplifier->Detach(); });
}

std::string Port::Name() const {
    return "COM" + std::to_string(number_);
}

void Port::Log(LONG amp, LONG channel, LONG code, std::string_view text) {
    controller_.AddLogEvent(number_, amp, channel, code, text);
}

// Counts amplifiers, not queries: the set holds each number once, however many read-backs were
// asked for.
LONG Port::PendingReadBacks() {
    std::lock_guard lock(mutex_);
    return static_cast<LONG>(pendingReadBacks_.size());
}

AmplifierRef Port::Find(LONG amp, unsigned* round) {
    // Called only for the round it reports; the amplifier itself is searched for by number.
    chain_.At(0, round);
    for (AmplifierRef& amplifier : chain_.Snapshot()) {
        // Number and position can differ, since BuildChain leaves out amplifiers it cannot serve.
        // If number 2 was skipped, number 3 stands second in the chain.
        if (amplifier->Number() == amp) {
            return amplifier;
        }
    }
    return {};
}

template <class F>
HRESULT Port::ForEachAmplifier(F&& call) {
    // Stops at the first failure, so later amplifiers are not called. An empty chain gives S_OK,
    // and a chain replaced meanwhile does not disturb the loop.
    for (const AmplifierRef& amplifier : chain_.Snapshot()) {
        // The amplifier's error information stays on the thread for the caller.
        if (const HRESULT hr = call(*amplifier); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// ---- IPort ----

HRESULT Port::get_Amplifier(LONG idx, IAmplifier** amplifier) {
    if (AnyNull(amplifier)) {
        return E_POINTER;
    }
    *amplifier = nullptr;
    return RunMethod(Method("Port.GetAmplifier"), [&] {
        AmplifierRef found = chain_.At(idx);
        // The client's pointer was set to null above and stays null when there is no amplifier at
        // this position.
        if (!found) {
            throw ModelError("invalid vector<T> subscript");
        }
        ThrowIfFailed(found->QueryInterface(IID_IAmplifier, reinterpret_cast<void**>(amplifier)));
    });
}

HRESULT Port::get_NumberOfAmplifiers(LONG* count) {
    if (AnyNull(count)) {
        return E_POINTER;
    }
    *count = chain_.Count();
    return S_OK;
}

HRESULT Port::get_EnumAmplifiers(IUnknown** enumerator) {
    if (AnyNull(enumerator)) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return RunMethod(Method("Port.GetEnumAmplifiers"), [&] {
        std::vector<Variant> items;
        // The enumerator lists the amplifiers present now; a later probe does not change what it
        // holds.
        for (const AmplifierRef& amplifier : chain_.Snapshot()) {
            items.emplace_back(
                static_cast<IDispatch*>(static_cast<IRv40Amplifier*>(amplifier.get())));
        }
        // Releases the enumerator if the creation raises; on success detach passes the reference
        // on to the client.
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(
            tq::com::CreateEnumVariant(std::move(items), static_cast<IPort*>(this), result.put()));
        *enumerator = result.detach();
    });
}

HRESULT Port::get_Controller(IController** controller) {
    if (AnyNull(controller)) {
        return E_POINTER;
    }
    *controller = static_cast<IController*>(&controller_);
    (*controller)->AddRef();
    return S_OK;
}

HRESULT Port::get_PortNumber(LONG* number) {
    if (AnyNull(number)) {
        return E_POINTER;
    }
    *number = number_;
    return S_OK;
}

HRESULT Port::Disconnect() {
    return S_OK;
}

HRESULT Port::Probe(VARIANT_BOOL waitForCompletion) {
    return RunMethod(Method("Port.Probe"), [&]() -> HRESULT {
        {
            // The closed check and the clearing share one lock, so a Close on another thread
            // cannot fall between them.
            std::lock_guard lock(mutex_);
            if (closed_) {
                throw ModelError(Name() + " is no longer in use", E_UNEXPECTED);
            }
            pendingReadBacks_.clear();
        }
        // The old amplifiers are let go before the engine starts, so clients do not keep working
        // with a chain that is being scanned anew.
        LetChainGo(chain_, [](const auto& amplifier) { amplifier->Detach(); });
        unsigned round = 0;
        // The round identifies this probe, so the wait below can tell its own completion from that
        // of a later probe.
        const HRESULT hr = StartProbe(probeWait_, binding_, round);
        if (FAILED(hr)) {
            // Returned, so that a client can tell that the port was not scanned.
            throw ModelError(Name() + ": the engine refused the probe (" + ResultText(hr) + ")",
                             hr);
        }
        // Without waiting, success means only that the probe was started; its end is announced by
        // FireProbeCompleted.
        if (waitForCompletion == VARIANT_FALSE) {
            return hr;
        }
        switch (probeWait_.Wait(round, bounds_.discovery, bounds_.readBack, bounds_.perAmplifier)) {
        case ProbeOutcome::Completed:
            return hr;
        case ProbeOutcome::Closed:
            throw ModelError(Name() + " was closed while it probed", E_ABORT);
        case ProbeOutcome::Superseded:
            throw ModelError(Name() + ": another probe began before this one completed", E_ABORT);
        case ProbeOutcome::TimedOut:
            break;
        }
        throw ModelError(Name() + ": the probe did not complete (no answer from the engine "
                                  "within its time)");
    });
}

HRESULT Port::PowerOn(SHORT MaxNumberOfAmplifiers) {
    // Zero or a negative number does not reach the engine, and the call still returns S_OK.
    if (MaxNumberOfAmplifiers > 0) {
        binding_.Engine()->PowerOn(MaxNumberOfAmplifiers);
    }
    return S_OK;
}

HRESULT Port::PowerOff() {
    binding_.Engine()->PowerOff();
    return S_OK;
}

HRESULT Port::SendChangedParameters() {
    return ForEachAmplifier([](AmplifierRv40& a) { return a.SendChangedParameters(); });
}

// Copies only to amplifiers on this port that have the serial number of the source. When none
// matches, nothing is changed and the call succeeds.
HRESULT Port::CopySetupFromAmplifier(IAmplifier* Amplifier) {
    return RunMethod(Method("Port.CopySetupFromAmplifier"), [&] {
        if (Amplifier == nullptr) {
            throw ModelError("No amplifier to copy from", E_INVALIDARG);
        }
        LONG serial = 0;
        ThrowIfFailed(Amplifier->get_Serial(&serial), Amplifier, IID_IAmplifier);
        ThrowIfFailed(ForEachAmplifier([&](AmplifierRv40& a) {
            LONG own = 0;
            a.get_Serial(&own);
            // S_OK for another serial number keeps ForEachAmplifier going to the next amplifier.
            return own == serial ? a.CopySetupFromAmplifier(Amplifier) : S_OK;
        }));
    });
}

HRESULT Port::CopySetupFromSetupFile(ISetupFile* SetupFile) {
    return ForEachAmplifier([&](AmplifierRv40& a) { return a.CopySetupFromSetupFile(SetupFile); });
}

HRESULT Port::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IPort || iid == IID_IAmplifierCollection ? S_OK : S_FALSE;
}

// ---- the engine's reports ----

template <class F>
HRESULT Port::Callback(F&& body) {
    // Never a reference of its own taken here: while the client's last release closes the
    // port (and waits for this callback) the count is 0 already.
    ULONG owed = 0;
    HRESULT hr = S_OK;
    {
        // The scope covers the body alone and ends before the releases below, the last of which
        // may destroy this port.
        const EngineCallbackScope scope;
        hr = RunMethod(Method("Port.Callback"), [&] { body(owed); });
    }
    // Copied to a local, because after a release that ends the model the member can no longer be
    // read.
    IUnknown* const counted = counted_;
    for (ULONG i = 0; i < owed; ++i) {
        counted->Release(); // the last may end the model, this port with it
    }
    return hr;
}

// The chain is built before the event is fired, so a client's handler already sees the new
// amplifiers.
HRESULT Port::ProbeCompleted() {
    return Callback([&](ULONG& owed) {
        BuildChain(owed);
        controller_.FireProbeCompleted(this);
    });
}

void Port::BuildChain(ULONG& owed) {
    // Read once at the start, so that the new chain and its read-backs are filed under the same
    // round.
    const unsigned round = probeWait_.Current();
    tq::rv40::CZelkaMgrIF& engine = *binding_.Engine();
    LONG count = 0;
    tq::rv40::tAmplifierInfo* infos = nullptr;
    // A list that cannot be read counts as an empty one: the round still completes, with no
    // amplifiers.
    if (FAILED(engine.GetAmplifiers(&count, &infos)) || infos == nullptr) {
        count = 0;
    }
    // Detaching with owed leaves the releases to Callback. Done here, the last one could end the
    // model while this function still uses it.
    LetChainGo(chain_, [&owed](const auto& amplifier) { amplifier->Detach(&owed); });
    Log(0, 0, 0, "Probe completed");
    Chain::Chain found;
    std::set<long> pending;
    const Bstr readBack(std::u16string_view{kReadBack});
    try {
        // The engine numbers amplifiers from 1 but the array starts at 0, so amplifier 3 is
        // described by infos[2].
        for (LONG k = 1; k <= count; ++k) {
            tq::rv40::tConfiguration* configuration = nullptr;
            if (FAILED(engine.GetConfiguration(k, &configuration)) || configuration == nullptr) {
                Log(k, 0, 0, "The configuration of the amplifier could not be read");
                continue;
            }
            AmplifierRef amplifier;
            try {
                amplifier =
                    AmplifierRv40::FromProbe(*this, counted_, k, infos[k - 1], *configuration);
            } catch (const ModelError& error) {
                // One amplifier the model cannot serve leaves the others usable.
                Log(k, 0, 0,
                    std::string(error.what()) + " (found: " + Utf8FromBstr(infos[k - 1].type) +
                        ")");
            }
            tq::rv40::FreeConfiguration(configuration);
            if (!amplifier) {
                continue;
            }
            found.push_back(amplifier);
            Log(-1, -1, 0, "Query (\"R_W\")");
            // Only an accepted query is awaited. One that was refused gets no answer and would
            // hold a waiting probe until its time ran out.
            if (engine.SendQuery(k, 0, readBack.get()) == S_OK) {
                pending.insert(k);
            }
        }
    } catch (...) {
        // The engine's array has to be freed on this way out too, before the exception goes on to
        // Callback.
        tq::rv40::FreeAmplifierInfos(infos, count);
        throw;
    }
    tq::rv40::FreeAmplifierInfos(infos, count);
    {
        std::lock_guard lock(mutex_);
        pendingReadBacks_.insert(pending.begin(), pending.end());
    }
    // Whatever Replace hands back is not part of the chain and is detached, again with its
    // releases left to Callback.
    for (const AmplifierRef& amplifier : chain_.Replace(std::move(found), round)) {
        amplifier->Detach(&owed);
    }
    // Comes last, since it can let a waiting Probe return, and its client then expects the chain
    // to be in place.
    probeWait_.AmplifiersBuilt(round, pending);
}

// The mutex is released before the waiting probe is told. Erasing a number that is not pending
// does nothing.
void Port::ReadBackDone(unsigned round, LONG amp) {
    {
        std::lock_guard lock(mutex_);
        pendingReadBacks_.erase(amp);
    }
    probeWait_.ReadBackDone(round, amp);
}

HRESULT Port::CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return Callback([&](ULONG&) {
        // An unknown number raises an error, which RunMethod turns into the result that goes back
        // to the engine.
        AmplifierRef amplifier = Find(amp);
        if (!amplifier) {
            throw ModelError("No amplifier " + std::to_string(amp) + " on " + Name());
        }
        amplifier->CommandCompleted(channel, BstrView(keyword), ok != FALSE);
        Log(amp, channel, 0, "Command (" + Quoted(keyword) + ") completed");
    });
}

HRESULT Port::QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return Callback([&](ULONG&) {
        unsigned round = 0;
        // The round is fetched along with the amplifier, so that ReadBackDone credits the
        // read-back to that round and not to whichever is current later.
        AmplifierRef amplifier = Find(amp, &round);
        const bool readBack = BstrView(keyword) == kReadBack;
        // Each way out of this function, by error or not, ends a read-back once; a path that
        // forgot to would leave Probe waiting for its full time.
        if (!ok) {
            // A failed read-back still ends a waiting probe; a failed identification step
            // still ends its channels.
            if (readBack) {
                ReadBackDone(round, amp);
            }
            if (amplifier) {
                amplifier->IdentificationFailed(channel, BstrView(keyword));
            }
            throw ModelError("Query (" + Quoted(keyword) + ") failed");
        }
        if (!amplifier) {
            if (readBack) {
                ReadBackDone(round, amp);
            }
            throw ModelError("No amplifier " + std::to_string(amp) + " on " + Name());
        }
        LONG count = 0;
        tq::rv40::tQueryAnswer* answers = nullptr;
        // Answers that cannot be fetched are passed on as zero answers, so the amplifier still
        // learns that the query ended.
        if (FAILED(binding_.Engine()->GetQueryAnswers(amp, &count, &answers)) ||
            answers == nullptr) {
            count = 0;
        }
        try {
            amplifier->QueryCompleted(answers, count);
        } catch (...) {
            tq::rv40::FreeQueryAnswers(answers, count);
            if (readBack) {
                ReadBackDone(round, amp);
            }
            throw;
        }
        tq::rv40::FreeQueryAnswers(answers, count);
        // Logged before a waiting probe is let go.
        Log(amp, channel, 0, "Query (" + Quoted(keyword) + ") completed");
        if (readBack) {
            ReadBackDone(round, amp);
        }
    });
}

HRESULT Port::ErrorReported(LONG amp, LONG code, BSTR text) {
    return Callback([&](ULONG& owed) {
        Log(amp, 0, code, Utf8FromBstr(text));
        if (code != kOfflineError) {
            return;
        }
        // The first of the chain from amp on, by number.
        const Chain::Chain now = chain_.Snapshot();
        LONG first = 0;
        // Finds the first position whose number is amp or higher, counted from 1, with 0 for none.
        // With numbers 1, 3, 4 and amp = 2, first becomes 2, and amplifiers 3 and 4 are taken off.
        for (std::size_t i = 0; i < now.size(); ++i) {
            if (now[i]->Number() >= amp) {
                first = static_cast<LONG>(i) + 1;
                break;
            }
        }
        if (first == 0) {
            return;
        }
        unsigned round = 0;
        const Chain::Chain lost = chain_.TakeTail(first, &round);
        // Their read-backs will never come.
        probeWait_.AmplifiersLost(round, amp);
        {
            std::lock_guard lock(mutex_);
            // The set is ordered, so this removes amp and every higher number: from 1, 3, 4 with
            // amp = 3 only 1 remains.
            pendingReadBacks_.erase(pendingReadBacks_.lower_bound(amp), pendingReadBacks_.end());
        }
        // Done after the mutex is released and the amplifiers have left the chain, so Find no
        // longer returns them.
        for (const AmplifierRef& amplifier : lost) {
            amplifier->SetOffline(&owed);
        }
    });
}

HRESULT Port::AllOverload(LONG amp, LONG firstMask, LONG secondMask) {
    return Callback([&](ULONG&) {
        AmplifierRef amplifier = Find(amp);
        if (!amplifier) {
            throw ModelError("No amplifier " + std::to_string(amp) + " on " + Name());
        }
        // Only the low 16 bits of each mask are passed on: 0x10003 arrives as 3.
        amplifier->OverloadChanged(firstMask & 0xFFFF, secondMask & 0xFFFF);
    });
}

HRESULT Port::DeviceStatus(LONG, LONG) {
    return S_OK;
}

// ---- what the amplifiers reach ----

HRESULT Port::SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value) {
    const HRESULT hr = binding_.Engine()->SendCommand(amp, channel, keyword, value, nullptr);
    if (SUCCEEDED(hr) && BstrView(keyword) == u"R_S_U") {
        // Its completion is followed by a read-back.
        std::lock_guard lock(mutex_);
        // An amplifier that is already pending stays in the set once, so a single completed
        // read-back clears it.
        pendingReadBacks_.insert(amp);
    }
    return hr;
}

HRESULT Port::SendQuery(LONG amp, LONG channel, BSTR keyword) {
    // Logged before sending, so that this entry precedes the "completed" one even when the engine
    // answers at once.
    Log(amp, channel, 0, "Query (" + Quoted(keyword) + ") initiated");
    return binding_.Engine()->SendQuery(amp, channel, keyword);
}

void Port::LogEvent(LONG code, std::string_view text, LONG channel, LONG amp) {
    Log(amp, channel, code, text);
}

HRESULT Port::GetPort(IPort** port) {
    *port = this;
    static_cast<IPort*>(this)->AddRef();
    return S_OK;
}

// ---- the server's ports ----

namespace {

// Owns the port object, while references to it are counted by the controller: a client that holds
// the port keeps the controller alive.
class PortSlot final : public ConnectedPort {
public:
    PortSlot(TQController& controller, LONG number, tq::rv40::CreateZelkaPortFunction factory,
             ProbeBounds bounds) {
        IUnknown* counted = static_cast<IController*>(&controller);
        port_ = std::make_unique<tq::com::EmbeddedObject<Port>>(counted, controller, counted,
                                                                number, factory, bounds);
        // If opening raises, the slot is never finished, but port_ is already set, so the port is
        // destroyed and closes itself.
        port_->Open();
    }
    IPort* Interface() override { return port_.get(); }
    void Close() override { port_->Close(); }

private:
    std::unique_ptr<tq::com::EmbeddedObject<Port>> port_;
};

} // namespace

PortFactory MakePortFactory(tq::rv40::CreateZelkaPortFunction factory, ProbeBounds bounds) {
    // The factory function and the bounds are captured by value, so the result may outlive the
    // arguments. Each call opens its port, and a port that cannot be opened raises to the caller.
    return
        [factory, bounds](TQController& controller, LONG number) -> std::unique_ptr<ConnectedPort> {
            return std::make_unique<PortSlot>(controller, number, factory, bounds);
        };
}

} // namespace tq::rv40data
