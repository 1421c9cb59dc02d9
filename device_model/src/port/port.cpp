/*
 * Runs one serial port for COM clients. A probe makes the engine search the line, and the engine's
 * completion report is where the amplifier objects are built and put into the chain. Later reports
 * are routed to an amplifier by its position in that chain, while client calls go to the engine or
 * to the amplifiers in turn. Each probe has a round number that ties a chain and its read-backs to
 * the client waiting for them. FinalConstruct must come before Init, and Close ends the port's
 * work for good.
 */
#include "port.h"

#include "model_core/port_line.h"

#include "root/root.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_variant.h"
#include "com/taskmem.h"

#include <set>
#include <string>
#include <utility>

namespace tq::device_model {

using tq::model_core::EndLine;
using tq::model_core::LetChainGo;
using tq::model_core::ProbeOutcome;
using tq::model_core::StartProbe;

namespace {

// Keyword of the query sent to each new amplifier after a probe; QueryCompleted knows a read-back
// by it.
constexpr char16_t kReadBack[] = u"R_W";

} // namespace

CPort::CPort(CTQCondAmpRC& root, long portNumber)
    : root_(root), number_(static_cast<SHORT>(portNumber)), binding_(root.EngineFactory()) {}

CPort::~CPort() {
    Close();
}

HRESULT CPort::FinalConstruct() {
    return binding_.Create();
}

HRESULT CPort::Init() {
    const HRESULT hr = binding_.Attach(this);
    if (SUCCEEDED(hr)) {
        binding_.Open(static_cast<SHORT>(number_));
    }
    return hr;
}

void CPort::Close() {
    {
        // The flag is set under the lock but the line is ended outside it, so a second Close, such
        // as the destructor's after an explicit one, returns at once.
        std::lock_guard lock(mutex_);
        if (closed_) {
            return;
        }
        closed_ = true;
    }
    EndLine(probeWait_, binding_, chain_, [](const auto& amplifier) { amplifier->DetachPort(); });
}

std::string CPort::Name() const {
    return "COM" + std::to_string(number_);
}

HRESULT CPort::ReportError(HRESULT hr, std::string_view text) {
    // The member hides the free function of the same name, hence the leading colons.
    return ::ReportError(hr, text, IID_IPort);
}

template <class F>
HRESULT CPort::ForEachAmplifier(F&& call) {
    // The loop runs over a snapshot, so a chain replaced meanwhile does not disturb it. Amplifiers
    // after a failed one are not called, and those before it keep what the call did to them.
    for (const AmplifierRef& amplifier : chain_.Snapshot()) {
        // The amplifier's error information stays on the thread for the caller.
        if (const HRESULT hr = call(*amplifier); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

// ---- IPort ----

HRESULT CPort::get_Amplifier(LONG idx, IAmplifier** amplifier) {
    return GuardComMethod([&]() -> HRESULT {
        if (amplifier == nullptr) {
            return E_POINTER;
        }
        *amplifier = nullptr;
        // The index is the same daisy number that the engine's reports carry, and numbering starts
        // at 1 when the chain is built.
        AmplifierRef found = chain_.At(idx);
        if (!found) {
            return ReportError(E_INVALIDARG, "Index out of range");
        }
        if (FAILED(found->QueryInterface(IID_IAmplifier, reinterpret_cast<void**>(amplifier)))) {
            return ReportError(E_INVALIDARG, "Amplifier does not exist");
        }
        return S_OK;
    });
}

HRESULT CPort::get_NumberOfAmplifiers(LONG* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    *count = chain_.Count();
    return S_OK;
}

HRESULT CPort::get_Number(LONG* number) {
    if (number == nullptr) {
        return E_POINTER;
    }
    *number = number_;
    return S_OK;
}

HRESULT CPort::Probe(VARIANT_BOOL waitForCompletion) {
    return GuardComMethod([&]() -> HRESULT {
        {
            // Held for the check alone: a waiting probe that kept this lock would shut out the
            // Close that has to release it.
            std::lock_guard lock(mutex_);
            if (closed_) {
                return ReportError(E_UNEXPECTED, Name() + " is no longer in use");
            }
        }
        // The old amplifiers are let go before the line is tried, so a probe that then cannot open
        // the line has still given them up.
        LetChainGo(chain_, [](const auto& amplifier) { amplifier->DetachPort(); });
        // An engine whose line never opened accepts a probe and never answers it.
        if (!binding_.IsOpen() && binding_.Open(static_cast<SHORT>(number_)) != S_OK) {
            return ReportError(E_FAIL, Name() + " cannot be opened");
        }
        // StartProbe fills in the number of this probe, and the wait below follows that number
        // alone. This is how a client learns that another probe took over instead of mistaking
        // that probe's end for its own.
        unsigned round = 0;
        const HRESULT hr = StartProbe(probeWait_, binding_, round);
        if (FAILED(hr)) {
            return hr;
        }
        if (waitForCompletion == VARIANT_FALSE) {
            return hr;
        }
        switch (probeWait_.Wait(round, kDiscoveryBound, kReadBackBound, kReadBackPerAmplifier)) {
        case ProbeOutcome::Completed:
            return hr;
        case ProbeOutcome::Closed:
            return ReportError(E_ABORT, Name() + " was closed while it probed");
        case ProbeOutcome::Superseded:
            return ReportError(E_ABORT, Name() + ": another probe began before this one "
                                                 "completed");
        case ProbeOutcome::TimedOut:
            break;
        }
        return ReportError(E_FAIL, Name() + ": the probe did not complete (no answer from the "
                                            "engine within its time)");
    });
}

HRESULT CPort::SendChangedParameters() {
    return ForEachAmplifier([](CAmplifier& a) { return a.SendChangedParameters(); });
}

HRESULT CPort::RecallWork() {
    return ForEachAmplifier([](CAmplifier& a) { return a.RecallWork(); });
}

HRESULT CPort::CopySetupFromAmplifier(IAmplifier* amplifier) {
    return ForEachAmplifier([&](CAmplifier& a) { return a.CopySetupFromAmplifier(amplifier); });
}

HRESULT CPort::CopySetupFromSetupFile(ISetupFile* setupFile) {
    return ForEachAmplifier([&](CAmplifier& a) { return a.CopySetupFromSetupFile(setupFile); });
}

HRESULT CPort::PowerOn(LONG numberOfAttempts) {
    return binding_.Engine()->PowerOn(static_cast<SHORT>(numberOfAttempts));
}

HRESULT CPort::PowerOff() {
    return binding_.Engine()->PowerOff();
}

HRESULT CPort::get_Monitoring(VARIANT_BOOL* on) {
    if (on == nullptr) {
        return E_POINTER;
    }
    *on = IsMonitoring() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CPort::put_Monitoring(VARIANT_BOOL on) {
    SetMonitoring(on != VARIANT_FALSE);
    return S_OK;
}

HRESULT CPort::get_EnumAmplifiers(IUnknown** enumerator) {
    return GuardComMethod([&]() -> HRESULT {
        if (enumerator == nullptr) {
            return E_POINTER;
        }
        *enumerator = nullptr;
        std::vector<Variant> items;
        // The items come from a snapshot taken now, so the enumerator keeps showing the chain of
        // this moment even if a later probe replaces it.
        for (const AmplifierRef& amplifier : chain_.Snapshot()) {
            ComPtr<IDispatch> dispatch;
            ThrowIfFailed(amplifier->QueryInterface(IID_IDispatch, dispatch.putVoid()));
            items.emplace_back(dispatch.get());
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(
            tq::com::CreateEnumVariant(std::move(items), static_cast<IPort*>(this), result.put()));
        *enumerator = result.detach();
        return S_OK;
    });
}

HRESULT CPort::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IPort ? S_OK : S_FALSE;
}

HRESULT CPort::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CPort::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    return tq::com::FindConnectionPointIn({&events_}, iid, point);
}

// ---- the engine's reports ----

HRESULT CPort::ProbeCompleted() {
    return GuardComMethod([&]() -> HRESULT {
        // The chain is built before the event is fired, so a sink that asks for amplifiers in its
        // handler finds the new ones. Their read-backs are only queued by then, so values may
        // still arrive afterwards. If building throws, the event is not fired.
        CreateAmplifiersFromProbe();
        return events_.fire([](IPortEvents* sink) { return sink->ProbeCompleted(); });
    });
}

void CPort::CreateAmplifiersFromProbe() {
    // The round is the latest asked for when the engine's chain is read: a probe begun after
    // this point makes the engine report again.
    const unsigned round = probeWait_.Current();
    zelka::CZelkaMgrIF& engine = *binding_.Engine();
    LONG count = 0;
    zelka::tAmplifierInfo* infos = nullptr;
    // No amplifier found: the engine has none to give (E_FAIL or, idle again, E_UNEXPECTED).
    if (FAILED(engine.GetAmplifiers(&count, &infos))) {
        count = 0;
    }
    Amplifiers found;
    for (LONG i = 0; i < count; ++i) {
        // Daisy numbers start at 1 while the records start at 0, so infos[0] describes amplifier
        // 1.
        const LONG daisy = i + 1;
        AmplifierObject* created = nullptr;
        ThrowIfFailed(AmplifierObject::CreateInstance(&created));
        AmplifierRef amplifier;
        amplifier.attach(created);
        amplifier->SetIdentity(infos[i].id, std::u16string(BstrView(infos[i].type)));
        amplifier->AttachPort(this, daisy);
        zelka::tConfiguration* configuration = nullptr;
        if (engine.GetConfiguration(daisy, &configuration) == S_OK && configuration != nullptr) {
            amplifier->ApplyConfiguration(*configuration);
            zelka::FreeConfiguration(configuration);
        } else {
            // Kept without channels rather than read from a record that is not there.
            Log(daisy, 0, 0, "The configuration of the amplifier could not be read");
        }
        found.push_back(std::move(amplifier));
    }
    zelka::FreeAmplifierInfos(infos, count);
    // Overlapping probes report twice without a client's probe between: the chain they
    // replace lets go of the port, or its amplifiers would send to numbers that are now
    // another amplifier's.
    for (const AmplifierRef& amplifier : chain_.Replace(found, round)) {
        amplifier->DetachPort();
    }
    // Only a queued read-back will ever complete.
    std::set<long> pending;
    Bstr readBack(std::u16string_view{kReadBack});
    for (LONG daisy = 1; daisy <= static_cast<LONG>(found.size()); ++daisy) {
        if (engine.SendQuery(daisy, 0, readBack.get()) == S_OK) {
            pending.insert(daisy);
        }
    }
    // Read-backs complete on this same worker thread, so none can be reported as done before this
    // call has listed it. An amplifier whose query was refused is missing from the set, or a
    // waiting probe would sit out its time for an answer that never comes.
    probeWait_.AmplifiersBuilt(round, pending);
}

HRESULT CPort::CommandCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return GuardComMethod([&]() -> HRESULT {
        // A report for a number that has no amplifier in the chain is dropped with S_OK, as can
        // happen after a new probe or a lost amplifier.
        AmplifierRef amplifier = chain_.At(amp);
        return amplifier ? amplifier->ApplySetAcknowledge(amp, channel, keyword, ok) : S_OK;
    });
}

HRESULT CPort::QueryCompleted(LONG amp, LONG channel, BSTR keyword, BOOL ok) {
    return GuardComMethod([&]() -> HRESULT {
        const bool readBack = BstrView(keyword) == kReadBack;
        unsigned round = 0;
        // At also gives the round of the chain it looked in, so a read-back is counted for the
        // probe that built that chain and not for a later one.
        AmplifierRef amplifier = chain_.At(amp, &round);
        HRESULT hr = S_OK;
        if (!ok) {
            // Logged, never shown on the worker: a dialog here would stop the line.
            const std::string text = "Error in QueryCompleted: " + Utf8FromBstr(keyword);
            Log(amp, channel, 0, text);
            hr = ReportError(E_FAIL, text);
        } else if (amplifier) {
            LONG count = 0;
            zelka::tQueryAnswer* answers = nullptr;
            binding_.Engine()->GetQueryAnswers(amp, &count, &answers);
            hr = amplifier->ApplyQueryAnswers(answers, count);
        }
        // A failed read-back counts as done too, or a waiting probe would run into its time limit.
        // The call comes after the answers are applied, so the released client sees the new
        // values, and before the events, so slow sinks do not hold the probe back.
        if (readBack) {
            probeWait_.ReadBackDone(round, amp);
        }
        if (ok && amplifier) {
            const HRESULT fired = amplifier->FireAllParametersChanged();
            // The events are fired even when applying the answers failed, and that earlier failure
            // stays the result.
            hr = FAILED(hr) ? hr : fired;
        }
        return hr;
    });
}

HRESULT CPort::ErrorReported(LONG amp, LONG code, BSTR text) {
    return GuardComMethod([&]() -> HRESULT {
        Log(amp, 0, code, Utf8FromBstr(text));
        // Each code is logged, but only 910 takes amplifiers out of the chain.
        if (code != 910) {
            return S_OK;
        }
        unsigned round = 0;
        // An amplifier is lost together with those behind it. With four in the chain and amp 2,
        // the loop below reports 2, 3 and 4 offline, and amplifier 1 keeps its place and number.
        const Amplifiers lost = chain_.TakeTail(amp, &round);
        if (lost.empty()) {
            return S_OK;
        }
        // Told before the sinks are called, so a probe waiting for read-backs of these amplifiers
        // does not depend on how long client code takes.
        probeWait_.AmplifiersLost(round, amp);
        HRESULT hr = S_OK;
        LONG daisy = amp;
        for (const AmplifierRef& amplifier : lost) {
            amplifier->DetachPort();
            // A failing sink stops further events but not the loop: the remaining amplifiers must
            // still be detached, or they would go on sending through a port that has dropped them.
            if (SUCCEEDED(hr)) {
                hr = events_.fire(
                    [&](IPortEvents* sink) { return sink->OnAmplifierOffline(daisy); });
            }
            ++daisy;
        }
        return hr;
    });
}

HRESULT CPort::MeasurementStatus(LONG amp, LONG channel, LONG status) {
    return GuardComMethod([&]() -> HRESULT {
        AmplifierRef amplifier = chain_.At(amp);
        return amplifier ? amplifier->ApplyMeasurementStatus(channel, status) : S_OK;
    });
}

HRESULT CPort::DeviceStatus(LONG, LONG) {
    return S_OK;
}

HRESULT CPort::PeakLevels(LONG count, zelka::tPeakLevel* records) {
    // The guard turns an exception into a result, so the block is freed on the failing path as
    // well. The first record that fails ends the loop, and the records after it are not applied.
    const HRESULT hr = GuardComMethod([&]() -> HRESULT {
        for (LONG i = 0; i < count; ++i) {
            if (AmplifierRef amplifier = chain_.At(records[i].amplifier)) {
                ThrowIfFailed(amplifier->ApplyPeakLevels(records[i]));
            }
        }
        return S_OK;
    });
    CoTaskMemFree(records);
    return hr;
}

// ---- what the amplifiers reach ----

HRESULT CPort::SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value, BSTR extra) {
    return binding_.Engine()->SendCommand(amp, channel, keyword, value, extra);
}

HRESULT CPort::SendQuery(LONG amp, LONG channel, BSTR keyword) {
    return binding_.Engine()->SendQuery(amp, channel, keyword);
}

HRESULT CPort::EnableMonitoring(LONG amp) {
    return binding_.Engine()->EnableMonitoring(amp);
}

HRESULT CPort::DisableMonitoring(LONG amp) {
    return binding_.Engine()->DisableMonitoring(amp);
}

bool CPort::IsMonitoring() {
    std::lock_guard lock(monitoringMutex_);
    return monitoring_;
}

HRESULT CPort::SetMonitoring(bool on) {
    // The engine's answers are not looked at: the switch says what the client asked for.
    std::lock_guard lock(monitoringMutex_);
    // The engine is called only on a change, so switching on twice starts it once. The lock stays
    // held over that call, so two clients switching at the same time cannot leave the engine in a
    // state other than the one last stored.
    if (on != monitoring_) {
        monitoring_ = on;
        if (on) {
            binding_.Engine()->StartMonitoring();
        } else {
            binding_.Engine()->StopMonitoring();
        }
    }
    return S_OK;
}

HRESULT CPort::GetPort(IPort** port) {
    // Several COM bases of this class declare QueryInterface, so the cast names the one to call
    // through. The caller releases the reference it gets.
    return static_cast<IPort*>(this)->QueryInterface(IID_IPort, reinterpret_cast<void**>(port));
}

void CPort::Log(LONG amp, LONG channel, LONG code, std::string_view text) {
    root_.Log(number_, amp, channel, code, text);
}

} // namespace tq::device_model
