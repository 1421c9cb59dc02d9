/*
 * Keeps the event sinks connected to an object and lets events walk them while other threads
 * connect and disconnect. Advise appends a sink under a growing cookie, so the slots stay sorted
 * and can be searched by halves. An event loops over beginCall and endCall, which record the
 * running calls, and Unadvise waits on that record before it returns. One mutex guards the slots,
 * the cookie counter and the running calls. Enumerations work on a copy taken under that mutex.
 */
#include "com/connection_point.h"

#include "snapshot_enumerator.h"

#include <algorithm>
#include <new>

namespace tq::com {

namespace {

// Holds its own reference, so a sink in a snapshot stays valid even if it is disconnected
// meanwhile.
struct HeldConnection {
    ComPtr<IUnknown> sink;
    DWORD cookie;
};

struct ConnectionItems {
    using Held = HeldConnection;
    using Item = CONNECTDATA;
    static HRESULT copy(const HeldConnection& held, CONNECTDATA* out) {
        out->pUnk = held.sink.get();
        // The output is a raw pointer, so the receiver gets a reference of its own and has to
        // release it.
        out->pUnk->AddRef();
        out->dwCookie = held.cookie;
        return S_OK;
    }
    static void clear(CONNECTDATA* item) {
        if (item->pUnk != nullptr) {
            item->pUnk->Release();
        }
        *item = CONNECTDATA{};
    }
};

struct PointItems {
    using Held = ComPtr<IConnectionPoint>;
    using Item = IConnectionPoint*;
    static HRESULT copy(const ComPtr<IConnectionPoint>& held, IConnectionPoint** out) {
        return held.copyTo(out);
    }
    static void clear(IConnectionPoint** item) {
        if (*item != nullptr) {
            (*item)->Release();
        }
        *item = nullptr;
    }
};

} // namespace

ConnectionPointBase::ConnectionPointBase(IConnectionPointContainer* container, const IID& iid,
                                         FanOut rule)
    : container_(container), iid_(iid), rule_(rule) {}

ConnectionPointBase::~ConnectionPointBase() = default;

HRESULT ConnectionPointBase::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IConnectionPoint::iid) {
        *out = static_cast<IConnectionPoint*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

// The point has no count of its own: a reference to it keeps the container alive, and the point
// must live as long as the container does.
ULONG ConnectionPointBase::AddRef() {
    return container_->AddRef();
}

ULONG ConnectionPointBase::Release() {
    return container_->Release();
}

HRESULT ConnectionPointBase::GetConnectionInterface(IID* iid) {
    if (iid == nullptr) {
        return E_POINTER;
    }
    *iid = iid_;
    return S_OK;
}

HRESULT ConnectionPointBase::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (container == nullptr) {
        return E_POINTER;
    }
    *container = container_;
    container_->AddRef();
    return S_OK;
}

HRESULT ConnectionPointBase::Advise(IUnknown* sink, DWORD* cookie) {
    if (cookie == nullptr) {
        return E_POINTER;
    }
    *cookie = 0;
    if (sink == nullptr) {
        return E_POINTER;
    }
    void* events = nullptr;
    // Runs before the lock is taken, as it calls into the sink's code.
    if (FAILED(sink->QueryInterface(iid_, &events)) || events == nullptr) {
        return CONNECT_E_CANNOTCONNECT;
    }
    ComPtr<IUnknown> held;
    // QueryInterface has already added the reference, so it is taken over, not added again. The
    // cast relies on the event interface having IUnknown at the same address.
    held.attach(static_cast<IUnknown*>(events));
    std::lock_guard lock(mutex_);
    // After cookie 4294967295 the counter wraps to 0, and from then on new sinks are refused.
    // Reusing cookies would break the sorted order and could let an old cookie disconnect a newer
    // sink.
    if (nextCookie_ == 0) {
        return CONNECT_E_ADVISELIMIT;
    }
    try {
        slots_.push_back(Slot{nextCookie_, std::move(held)});
    } catch (const std::bad_alloc&) {
        return CONNECT_E_ADVISELIMIT;
    }
    *cookie = nextCookie_++;
    return S_OK;
}

HRESULT ConnectionPointBase::Unadvise(DWORD cookie) {
    ComPtr<IUnknown> released;
    {
        std::unique_lock lock(mutex_);
        auto slot = std::lower_bound(slots_.begin(), slots_.end(), cookie,
                                     [](const Slot& s, DWORD c) { return s.cookie < c; });
        // Zero is what a failed Advise leaves in the cookie, so it never names a connection.
        if (cookie == 0 || slot == slots_.end() || slot->cookie != cookie) {
            return CONNECT_E_NOCONNECTION;
        }
        released = std::move(slot->sink);
        // Erased before the wait, so that beginCall cannot start a new call to this sink while the
        // running ones finish.
        slots_.erase(slot);
        // The sink's owner may free it once this returns. The calls of this thread are its
        // own frames: waiting for them would never end.
        const std::thread::id self = std::this_thread::get_id();
        // The wait gives up the mutex while it sleeps, which lets endCall remove its entry. Calls
        // of this thread do not count, so a sink may disconnect itself from within its own event.
        callEnded_.wait(lock, [&] {
            return std::none_of(calls_.begin(), calls_.end(), [&](const Call& call) {
                return call.cookie == cookie && call.thread != self;
            });
        });
    }
    // The sink's last reference may run its destructor: never under the lock.
    released.reset();
    return S_OK;
}

HRESULT ConnectionPointBase::EnumConnections(IEnumConnections** connections) {
    if (connections == nullptr) {
        return E_POINTER;
    }
    *connections = nullptr;
    std::vector<HeldConnection> held;
    try {
        std::lock_guard lock(mutex_);
        held.reserve(slots_.size());
        for (const Slot& slot : slots_) {
            held.push_back(HeldConnection{slot.sink, slot.cookie});
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // The sinks' references go when the enumeration ends, never under the lock.
    return detail::SnapshotEnumerator<IEnumConnections, ConnectionItems>::Create(
        std::move(held), nullptr, connections);
}

std::size_t ConnectionPointBase::sinkCount() const {
    std::lock_guard lock(mutex_);
    return slots_.size();
}

// Finds the first sink whose cookie is greater than the one passed in; starting at 0 and passing
// each result back visits the sinks in order. With cookies 1, 2 and 4, passing 2 gives 4, even if
// 2 has been removed since, and passing 4 ends the walk. A sink added during the walk has a higher
// cookie and is reached too.
bool ConnectionPointBase::beginCall(DWORD* cookie, ComPtr<IUnknown>* sink) {
    std::lock_guard lock(mutex_);
    auto slot = std::upper_bound(slots_.begin(), slots_.end(), *cookie,
                                 [](DWORD c, const Slot& s) { return c < s.cookie; });
    if (slot == slots_.end()) {
        return false;
    }
    // Recorded under the same lock as the search, so Unadvise either removes the slot first or
    // sees this call and waits for it.
    calls_.push_back(Call{slot->cookie, std::this_thread::get_id()});
    *cookie = slot->cookie;
    *sink = slot->sink;
    return true;
}

// Has to run once for each beginCall that returned true, on the same thread, because the entry is
// found by cookie and thread and must exist. Nested calls to one sink leave equal entries, and one
// is removed each time.
void ConnectionPointBase::endCall(DWORD cookie) {
    {
        std::lock_guard lock(mutex_);
        const std::thread::id self = std::this_thread::get_id();
        calls_.erase(std::find_if(calls_.begin(), calls_.end(), [&](const Call& call) {
            return call.cookie == cookie && call.thread == self;
        }));
    }
    // Wakes all waiters, since they may be waiting for different cookies and each must check its
    // own.
    callEnded_.notify_all();
}

// Null entries are skipped and the first point with exactly this interface wins. The caller
// receives a reference, which counts on the container.
HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPointBase*> points, REFIID iid,
                              IConnectionPoint** point) {
    if (point == nullptr) {
        return E_POINTER;
    }
    *point = nullptr;
    for (ConnectionPointBase* candidate : points) {
        if (candidate != nullptr && candidate->connectionInterface() == iid) {
            *point = candidate;
            candidate->AddRef();
            return S_OK;
        }
    }
    return CONNECT_E_NOCONNECTION;
}

HRESULT EnumConnectionPointsOf(std::initializer_list<ConnectionPointBase*> points,
                               IEnumConnectionPoints** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    *out = nullptr;
    std::vector<ComPtr<IConnectionPoint>> held;
    try {
        for (ConnectionPointBase* point : points) {
            if (point != nullptr) {
                held.emplace_back(point);
            }
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return detail::SnapshotEnumerator<IEnumConnectionPoints, PointItems>::Create(std::move(held),
                                                                                 nullptr, out);
}

} // namespace tq::com
