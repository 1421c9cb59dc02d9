/*
 * Keeps the connected ports by number and turns client calls on the controller into calls on them.
 * ConnectPort reserves a number in connecting_, has the factory make the port and moves it to
 * ports_, where it stays until FinalRelease. mutex_ guards the two containers and is let go before
 * ports are made, closed or called for an operation, because these can come back to the controller
 * through events. Events go out through Fire, which turns a sink's failure into a row of the
 * message log.
 */
#include "controller.h"

#include "method_guard.h"
#include "parameter_tables.h"
#include "setup_file.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_variant.h"
#include "com/hand_out.h"

#include <string>

namespace tq::rv40data {

namespace {

constexpr LONG kLowestPort = 1;
constexpr LONG kHighestPort = 255;

MethodName Method(const char* source) {
    return {source, IID_IController};
}

// The coclass as IProvideClassInfo describes it: its name and help string.
constexpr tq::com::DispatchTable kTQControllerClass{"TQController", "TQController Class", {}};

} // namespace

TQController::TQController(PortFactory portFactory) : portFactory_(std::move(portFactory)) {}

TQController::~TQController() = default;

HRESULT TQController::FinalConstruct() {
    ComPtr<IMessageLog> log;
    // The reference taken here is dropped on return; the call is made so that a log that cannot be
    // had ends the creation now and not at the first event.
    if (const HRESULT hr = messageLog_.Get(&log); FAILED(hr)) {
        return hr;
    }
    InitParameterTables();
    return S_OK;
}

void TQController::FinalRelease() {
    std::map<LONG, std::unique_ptr<ConnectedPort>> ports;
    {
        std::lock_guard lock(mutex_);
        // The swap leaves ports_ empty, so a call that comes in from a worker while its port
        // closes finds no ports, and finds the mutex free.
        ports.swap(ports_);
    }
    // Outside the lock: closing waits for the engine's worker, which may be firing events.
    for (auto& [number, port] : ports) {
        port->Close();
    }
    // Destroyed only after every port has been closed; the log goes last, since closing may still
    // add rows to it.
    ports.clear();
    messageLog_.Release();
}

// A snapshot, so that callers can work through the ports without the lock. The pointers carry no
// reference of their own and stay good because a port leaves ports_ only in FinalRelease.
std::vector<IPort*> TQController::Ports() {
    std::lock_guard lock(mutex_);
    std::vector<IPort*> ports;
    ports.reserve(ports_.size());
    for (auto& [number, port] : ports_) {
        ports.push_back(port->Interface());
    }
    return ports;
}

// Goes up the port numbers and stops at the first failure: with ports 2, 5 and 9 and a failure at
// 5, port 2 has done the work and 9 is not called.
template <class F>
void TQController::ForEachPort(F&& call) {
    // Ports stay until the controller goes, and the caller holds the controller.
    for (IPort* port : Ports()) {
        ThrowIfFailed(call(port), port, IID_IPort);
    }
}

// idx is the port number, not a position: with ports 3 and 7 connected, 3 finds the first and 1
// fails as invalid.
HRESULT TQController::get_Port(LONG idx, IPort** port) {
    if (AnyNull(port)) {
        return E_POINTER;
    }
    *port = nullptr;
    return RunMethod(Method("TQController.GetPort"), [&] {
        std::lock_guard lock(mutex_);
        auto found = ports_.find(idx);
        if (found == ports_.end()) {
            throw ModelError("Invalid port");
        }
        ThrowIfFailed(tq::com::HandOut(*found->second->Interface(), port));
    });
}

// A port still being made is in connecting_ and does not count yet.
HRESULT TQController::get_NumberOfPorts(LONG* count) {
    if (AnyNull(count)) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(ports_.size());
    return S_OK;
}

HRESULT TQController::ConnectPort(LONG PortNumber, IPort** port) {
    if (AnyNull(port)) {
        return E_POINTER;
    }
    *port = nullptr;
    return RunMethod(Method("TQController.ConnectPort"), [&] {
        // Ports are "COM1" to "COM255"; the port keeps its number in 16 bits, and a number
        // it cannot carry would name another port than the one connected.
        if (PortNumber < kLowestPort || PortNumber > kHighestPort) {
            throw ModelError("Port numbers run from 1 to 255", E_INVALIDARG);
        }
        {
            std::lock_guard lock(mutex_);
            // Tested in this order, a connected number is not reserved again, and insert fails for
            // a number another call is making. Of two calls for port 4 at the same time, one goes
            // on and the other gets this error.
            if (ports_.count(PortNumber) != 0 || !connecting_.insert(PortNumber).second) {
                throw ModelError("Port is already connected.");
            }
        }
        // Made outside the lock: opening the line may already report to the log.
        std::unique_ptr<ConnectedPort> made;
        try {
            made = portFactory_(*this, PortNumber);
            // Raised inside the try, so that an empty result frees the number as well.
            if (!made) {
                throw ComError(E_UNEXPECTED);
            }
        } catch (...) {
            // Without this the number would stay reserved, and each later try would be told that
            // the port is already connected.
            std::lock_guard lock(mutex_);
            connecting_.erase(PortNumber);
            throw;
        }
        IPort* connected = made->Interface();
        {
            std::lock_guard lock(mutex_);
            // Both steps under one lock, or another call could see the number in neither container
            // and connect it a second time.
            connecting_.erase(PortNumber);
            ports_.emplace(PortNumber, std::move(made));
        }
        // Fired once the port is in ports_ and the lock is free, so a sink may already ask the
        // controller for it.
        FirePortHasConnected(connected);
        ThrowIfFailed(tq::com::HandOut(*connected, port));
    });
}

HRESULT TQController::get_EnumPorts(IUnknown** enumerator) {
    if (AnyNull(enumerator)) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return RunMethod(Method("TQController.GetEnumPorts"), [&] {
        std::vector<Variant> items;
        for (IPort* port : Ports()) {
            items.emplace_back(static_cast<IDispatch*>(port));
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(tq::com::CreateEnumVariant(std::move(items), static_cast<IController*>(this),
                                                 result.put()));
        *enumerator = result.detach();
    });
}

HRESULT TQController::CreateSetupFile(ISetupFile** setupFile) {
    if (AnyNull(setupFile)) {
        return E_POINTER;
    }
    *setupFile = nullptr;
    return RunMethod(Method("TQController.CreateSetupFile"),
                     [&] { ThrowIfFailed(tq::rv40data::CreateSetupFile(*this, setupFile)); });
}

HRESULT TQController::ShowMessageLog() {
    return RunMethod(Method("TQController.ShowMessageLog"), [&] {
        const ComPtr<IMessageLog> log = MessageLog();
        ThrowIfFailed(log->MakeVisible(), log.get(), IID_IMessageLog);
    });
}

HRESULT TQController::SendChangedParameters() {
    return RunMethod(Method("TQController.SendChangedParameters"), [&] {
        ForEachPort([](IPort* port) { return port->SendChangedParameters(); });
    });
}

HRESULT TQController::CopySetupFromAmplifier(IAmplifier* Amplifier) {
    return RunMethod(Method("TQController.CopySetupFromAmplifier"), [&] {
        ForEachPort([&](IPort* port) { return port->CopySetupFromAmplifier(Amplifier); });
    });
}

HRESULT TQController::CopySetupFromSetupFile(ISetupFile* SetupFile) {
    return RunMethod(Method("TQController.CopySetupFromSetupFile"), [&] {
        ForEachPort([&](IPort* port) { return port->CopySetupFromSetupFile(SetupFile); });
    });
}

HRESULT TQController::TranslateID(VARIANT ID, BSTR* Text) {
    if (AnyNull(Text)) {
        return E_POINTER;
    }
    *Text = nullptr;
    return RunMethod(Method("TQController.TranslateID"), [&] {
        // The same two steps as a parameter's ValueText, so a code has the same text in both
        // places.
        const std::u16string text = ValueTextOf(CodeTextOf(ID));
        *Text = SysAllocStringView(text);
        if (*Text == nullptr) {
            throw ComError(E_OUTOFMEMORY);
        }
    });
}

HRESULT TQController::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IController ? S_OK : S_FALSE;
}

HRESULT TQController::GetClassInfo(ITypeInfo** info) {
    return tq::com::DispatchGetTypeInfo(kTQControllerClass, 0, info);
}

// The callables given here capture their arguments by reference and are used up before the return.
// The result of the whole round is dropped, so no Fire method tells its caller of a failing
// client.
template <class F>
void TQController::Fire(const char* event, F&& call) {
    connectionPoint<IControllerEvents>().fire([&](IControllerEvents* sink) {
        const HRESULT hr = call(sink);
        if (FAILED(hr)) {
            // A client's sink failing must not undo, nor report as failed, what was done.
            try {
                AddLogEvent(0, -1, -1, hr,
                            std::string("A client failed the event ") + event + ": " +
                                ResultText(hr));
            } catch (...) {
                // The log cannot take the row: nothing else to tell.
            }
        }
        // Handed back although it is logged already; with CallAll the next sinks are still called.
        return hr;
    });
}

void TQController::FireParameterChanged(IParameter* parameter) {
    Fire("OnParameterChanged",
         [&](IControllerEvents* sink) { return sink->OnParameterChanged(parameter); });
}

void TQController::FireAllParametersChanged(IAmplifier* amplifier) {
    Fire("OnAllParametersChanged",
         [&](IControllerEvents* sink) { return sink->OnAllParametersChanged(amplifier); });
}

void TQController::FireOverload(IAmplifier* amplifier, LONG channel, OVERLOAD_T overload) {
    Fire("OnOverload",
         [&](IControllerEvents* sink) { return sink->OnOverload(amplifier, channel, overload); });
}

void TQController::FireAmplifierChanged(IAmplifier* amplifier, LONG channel,
                                        AMPLIFIER_CHANGE_T change) {
    Fire("OnAmplifierChanged", [&](IControllerEvents* sink) {
        return sink->OnAmplifierChanged(amplifier, channel, change);
    });
}

void TQController::FirePortHasConnected(IPort* port) {
    Fire("OnPortHasConnected",
         [&](IControllerEvents* sink) { return sink->OnPortHasConnected(port); });
}

void TQController::FireProbeCompleted(IPort* port) {
    Fire("OnProbeCompleted", [&](IControllerEvents* sink) { return sink->OnProbeCompleted(port); });
}

void TQController::FireAmplifierZUDACompleted(IAmplifier* amplifier, LONG channel) {
    Fire("OnAmplifierZUDACompleted", [&](IControllerEvents* sink) {
        return sink->OnAmplifierZUDACompleted(amplifier, channel);
    });
}

void TQController::FireAmplifierOff(IAmplifier* amplifier) {
    Fire("OnAmplifierOff",
         [&](IControllerEvents* sink) { return sink->OnAmplifierOff(amplifier); });
}

// Raises when the log cannot be had or refuses the row. Fire swallows that; another caller has to
// expect it.
void TQController::AddLogEvent(LONG port, LONG amplifier, LONG channel, LONG code,
                               std::string_view text) {
    const Bstr row(text);
    const ComPtr<IMessageLog> log = MessageLog();
    ThrowIfFailed(log->AddEvent(port, amplifier, channel, code, row.get()), log.get(),
                  IID_IMessageLog);
}

ComPtr<IMessageLog> TQController::MessageLog() {
    ComPtr<IMessageLog> log;
    ThrowIfFailed(messageLog_.Get(&log));
    return log;
}

} // namespace tq::rv40data
