/*
 * Keeps the process's ports by number, owns the dictionary and the link to the message log, and
 * passes requests for the whole server on to the ports in number order. A port that AddPort has
 * stored lives until FinalRelease; RemovePort only closes it and moves it to the removed list, so
 * a pointer copied out under the mutex stays usable after the lock is dropped. This lets opening,
 * closing and the fan-outs run without the mutex, which guards the containers and the engine
 * factory. FinalConstruct claims the process-wide slot before the dictionary loads, and
 * FinalRelease gives it back once the ports are gone.
 */
#include "root.h"

#include "port/port.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/create.h"
#include "com/enum_variant.h"

#include <atomic>

namespace tq::device_model {

namespace {

// The one root of the process.
std::atomic<CTQCondAmpRC*> g_pCondAmpRC{nullptr};

constexpr LONG kHighestPort = 255;

} // namespace

CTQCondAmpRC::CTQCondAmpRC()
    : dictionary_(std::make_unique<Dictionary>(static_cast<ICondAmpRC*>(this))) {}

CTQCondAmpRC::~CTQCondAmpRC() = default;

HRESULT CTQCondAmpRC::FinalConstruct() {
    // The exchange succeeds only while the slot is null, so of two roots made at the same time one
    // gets E_UNEXPECTED and never loads its dictionary.
    CTQCondAmpRC* none = nullptr;
    if (!g_pCondAmpRC.compare_exchange_strong(none, this)) {
        return E_UNEXPECTED;
    }
    registered_ = true;
    return dictionary_->Load();
}

void CTQCondAmpRC::FinalRelease() {
    std::vector<Port*> ports;
    {
        // Both containers are emptied into one local list, so each port is deleted exactly once.
        // Removed ports were already closed by RemovePort and are closed again here, so Close has
        // to bear a second call.
        std::lock_guard lock(mutex_);
        for (auto& [number, port] : ports_) {
            ports.push_back(port);
        }
        ports.insert(ports.end(), removed_.begin(), removed_.end());
        ports_.clear();
        removed_.clear();
    }
    // Outside the lock: closing waits for a callback that may be writing to the log.
    for (Port* port : ports) {
        port->Close();
        delete port;
    }
    // A root that lost the claim in FinalConstruct must not clear the slot, which belongs to the
    // other one.
    if (registered_) {
        g_pCondAmpRC.store(nullptr);
    }
    messageLog_.Release();
}

HRESULT CTQCondAmpRC::ReportError(HRESULT hr, std::string_view text) {
    return ::ReportError(hr, text, IID_ICondAmpRC, kCondAmpRCProgId);
}

std::vector<CTQCondAmpRC::Port*> CTQCondAmpRC::Ports() {
    std::lock_guard lock(mutex_);
    std::vector<Port*> ports;
    for (auto& [number, port] : ports_) {
        ports.push_back(port);
    }
    return ports;
}

// Stops at the first failure and returns it: with ports 1, 3 and 7 and a failure at 3, port 1
// keeps what was done and port 7 is not called. With no ports the result is S_OK.
template <class F>
HRESULT CTQCondAmpRC::ForEachPort(F&& call) {
    // A port removed meanwhile stays alive until the root goes.
    for (Port* port : Ports()) {
        if (const HRESULT hr = call(*port); FAILED(hr)) {
            return hr;
        }
    }
    return S_OK;
}

HRESULT CTQCondAmpRC::get_Port(LONG idx, IPort** port) {
    return GuardComMethod([&]() -> HRESULT {
        if (port == nullptr) {
            return E_POINTER;
        }
        *port = nullptr;
        std::lock_guard lock(mutex_);
        // idx is the port number, not a position: after adding ports 3 and 7, idx 3 finds a port
        // and idx 1 is out of range.
        auto found = ports_.find(idx);
        if (found == ports_.end()) {
            return ReportError(E_INVALIDARG, "Index out of range");
        }
        return found->second->QueryInterface(IID_IPort, reinterpret_cast<void**>(port));
    });
}

HRESULT CTQCondAmpRC::get_NumberOfPorts(LONG* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(ports_.size());
    return S_OK;
}

HRESULT CTQCondAmpRC::AddPort(LONG portNumber) {
    return GuardComMethod([&]() -> HRESULT {
        // Ports are "COM1" to "COM255"; a number the engine's 16 bits cannot carry would be
        // another port than the one named.
        if (portNumber < 1 || portNumber > kHighestPort) {
            return ReportError(E_INVALIDARG, "Port numbers run from 1 to 255");
        }
        {
            // This check only saves opening a line for a known number. The lock is dropped before
            // the port is made, so the emplace below decides.
            std::lock_guard lock(mutex_);
            if (ports_.count(portNumber) != 0) {
                return S_FALSE;
            }
        }
        // Made outside the lock: opening the line may already report to the log.
        auto* port = new Port(static_cast<ICondAmpRC*>(this), *this, portNumber);
        // The port enters the map only after both steps succeed, so a client cannot get one that
        // failed to open.
        HRESULT hr = port->FinalConstruct();
        if (SUCCEEDED(hr)) {
            hr = port->Init();
        }
        if (SUCCEEDED(hr)) {
            std::lock_guard lock(mutex_);
            if (ports_.emplace(portNumber, port).second) {
                return S_OK;
            }
            hr = S_FALSE; // another thread added the same port meanwhile
        }
        // Reached after a failed open and by the thread that lost the race for the number. The
        // port was never in the map, so it is deleted at once instead of joining the removed list.
        port->Close();
        delete port;
        return hr;
    });
}

HRESULT CTQCondAmpRC::RemovePort(LONG portNumber) {
    Port* port = nullptr;
    {
        std::lock_guard lock(mutex_);
        auto found = ports_.find(portNumber);
        if (found == ports_.end()) {
            return S_FALSE;
        }
        // The number is free again from here: RemovePort(3) followed by AddPort(3) makes a second
        // object, while the first waits in the removed list.
        port = found->second;
        ports_.erase(found);
        removed_.push_back(port);
    }
    port->Close();
    return S_OK;
}

HRESULT CTQCondAmpRC::get_Dictionary(IDictionary** dictionary) {
    if (dictionary == nullptr) {
        return E_POINTER;
    }
    return dictionary_->QueryInterface(IID_IDictionary, reinterpret_cast<void**>(dictionary));
}

HRESULT CTQCondAmpRC::get_EnumPorts(IUnknown** enumerator) {
    return GuardComMethod([&]() -> HRESULT {
        if (enumerator == nullptr) {
            return E_POINTER;
        }
        *enumerator = nullptr;
        // The enumerator gets a snapshot, so ports added or removed later do not change what it
        // lists.
        std::vector<Variant> items;
        for (Port* port : Ports()) {
            items.emplace_back(static_cast<IDispatch*>(static_cast<IPort*>(port)));
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(tq::com::CreateEnumVariant(std::move(items), static_cast<ICondAmpRC*>(this),
                                                 result.put()));
        *enumerator = result.detach();
        return S_OK;
    });
}

HRESULT CTQCondAmpRC::SendChangedParameters() {
    return ForEachPort([](CPort& port) { return port.SendChangedParameters(); });
}

HRESULT CTQCondAmpRC::PowerOn(LONG numberOfAttempts) {
    return ForEachPort([&](CPort& port) { return port.PowerOn(numberOfAttempts); });
}

HRESULT CTQCondAmpRC::CopySetupFromAmplifier(IAmplifier* amplifier) {
    return ForEachPort([&](CPort& port) { return port.CopySetupFromAmplifier(amplifier); });
}

HRESULT CTQCondAmpRC::CopySetupFromSetupFile(ISetupFile* setupFile) {
    return ForEachPort([&](CPort& port) { return port.CopySetupFromSetupFile(setupFile); });
}

HRESULT CTQCondAmpRC::get_RecoveryFile(ISetupFile** setupFile) {
    if (setupFile == nullptr) {
        return E_POINTER;
    }
    *setupFile = nullptr;
    return E_NOTIMPL;
}

HRESULT CTQCondAmpRC::ShowMessageLog() {
    ComPtr<IMessageLog> log;
    if (const HRESULT hr = messageLog_.Get(&log); FAILED(hr)) {
        return ReportError(hr, "The message log cannot be created");
    }
    return log->MakeVisible();
}

HRESULT CTQCondAmpRC::HookMessageLog(IMessageLog* msglog) {
    messageLog_.Hook(msglog);
    return S_OK;
}

// The one interface named here is the one ReportError above puts on its errors.
HRESULT CTQCondAmpRC::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_ICondAmpRC ? S_OK : S_FALSE;
}

HRESULT CTQCondAmpRC::EnumConnectionPoints(IEnumConnectionPoints** points) {
    if (points != nullptr) {
        *points = nullptr;
    }
    return E_NOTIMPL;
}

HRESULT CTQCondAmpRC::FindConnectionPoint(REFIID, IConnectionPoint** point) {
    if (point != nullptr) {
        *point = nullptr;
    }
    return CONNECT_E_NOCONNECTION;
}

// Takes no lock of the root, so a port can log while it is being opened or closed.
void CTQCondAmpRC::Log(LONG port, LONG amp, LONG channel, LONG code, std::string_view text) {
    messageLog_.Add(port, amp, channel, code, text);
}

void CTQCondAmpRC::UseEngineFactory(EngineBinding::Factory factory) {
    std::lock_guard lock(mutex_);
    engineFactory_ = factory;
}

EngineBinding::Factory CTQCondAmpRC::EngineFactory() {
    std::lock_guard lock(mutex_);
    return engineFactory_;
}

} // namespace tq::device_model
