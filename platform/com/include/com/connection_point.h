#pragma once

#include "com/export.h"
#include "com/ptr.h"
#include "com/result.h"
#include "com/unknown.h"

#include <condition_variable>
#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <thread>
#include <tuple>
#include <vector>

struct IConnectionPoint;

// One advised sink as IEnumConnections hands it out: the receiver releases pUnk.
struct CONNECTDATA {
    IUnknown* pUnk;
    DWORD dwCookie;
};

// The sinks of a connection point as they were when it was asked.
struct IEnumConnections : IUnknown {
    static constexpr IID iid = MakeGuid("B196B287-BAB4-101A-B69C-00AA00341D07");
    // Copies up to count sinks into items; S_FALSE when fewer were left.
    virtual HRESULT Next(ULONG count, CONNECTDATA* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnections** copy) = 0;

protected:
    ~IEnumConnections() = default;
};

// The connection points of a container; each one handed out is counted.
struct IEnumConnectionPoints : IUnknown {
    static constexpr IID iid = MakeGuid("B196B285-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT Next(ULONG count, IConnectionPoint** items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumConnectionPoints** copy) = 0;

protected:
    ~IEnumConnectionPoints() = default;
};

struct IConnectionPointContainer : IUnknown {
    static constexpr IID iid = MakeGuid("B196B284-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) = 0;
    virtual HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** point) = 0;

protected:
    ~IConnectionPointContainer() = default;
};

struct IConnectionPoint : IUnknown {
    static constexpr IID iid = MakeGuid("B196B286-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT GetConnectionInterface(IID* iid) = 0;
    virtual HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) = 0;
    virtual HRESULT Advise(IUnknown* sink, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT EnumConnections(IEnumConnections** connections) = 0;

protected:
    ~IConnectionPoint() = default;
};

namespace tq::com {

// How a fan-out treats a failing sink.
enum class FanOut {
    StopAtFirstFailure, // later sinks are not called; the failure is the result
    CallAll,            // every sink is called; the last failure is the result
};

// The sinks of one outgoing interface. It lives inside its container and has
// no count of its own: its references are the container's.
class TQ_COM_API ConnectionPointBase : public IConnectionPoint {
public:
    ConnectionPointBase(IConnectionPointContainer* container, const IID& iid, FanOut rule);
    ConnectionPointBase(const ConnectionPointBase&) = delete;
    ConnectionPointBase& operator=(const ConnectionPointBase&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetConnectionInterface(IID* iid) override;
    HRESULT GetConnectionPointContainer(IConnectionPointContainer** container) override;
    // The sink is asked for the outgoing interface (CONNECT_E_CANNOTCONNECT
    // without it); cookies grow with every advise and are never 0.
    HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
    // Waits for the calls other threads are making on that connection, so that the sink may
    // be freed as soon as it returns; never for those of the calling thread, so a sink may
    // unadvise itself from inside its call. A thread must not unadvise while it holds what
    // such a call waits for.
    HRESULT Unadvise(DWORD cookie) override;
    // The sinks advised now, in advise order; later advises and unadvises do
    // not change the enumeration, which holds a reference on each sink.
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& connectionInterface() const noexcept { return iid_; }
    std::size_t sinkCount() const;

protected:
    ~ConnectionPointBase();

    // Calls call(sink) for each sink in advise order. Each step takes the
    // lock, finds the first sink advised after the one called last, keeps it
    // by a reference of its own, counts the call as under way and lets the
    // lock go; no lock is held during the call, so a sink may advise or
    // unadvise, a sink unadvised before it is reached is not called, and one
    // advised meanwhile is. The call ends once the reference is released. An
    // exception thrown by call leaves the fan-out and passes on.
    template <class F>
    HRESULT fanOut(F&& call);

private:
    struct Slot {
        DWORD cookie;
        ComPtr<IUnknown> sink; // the outgoing interface
    };
    struct Call {
        DWORD cookie;
        std::thread::id thread;
    };
    // Ends a call begun by beginCall: releases its reference, then lets a waiting Unadvise go.
    class CallScope {
    public:
        CallScope(ConnectionPointBase& point, DWORD cookie, ComPtr<IUnknown>& sink)
            : point_(point), cookie_(cookie), sink_(sink) {}
        ~CallScope() {
            sink_.reset();
            point_.endCall(cookie_);
        }
        CallScope(const CallScope&) = delete;
        CallScope& operator=(const CallScope&) = delete;

    private:
        ConnectionPointBase& point_;
        DWORD cookie_;
        ComPtr<IUnknown>& sink_;
    };
    // The first sink with a cookie above *cookie, with a reference, its call counted as
    // under way; false when none.
    bool beginCall(DWORD* cookie, ComPtr<IUnknown>* sink);
    void endCall(DWORD cookie);

    IConnectionPointContainer* container_;
    const IID iid_;
    const FanOut rule_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_; // ascending cookies
    std::vector<Call> calls_; // under way, one entry per call
    std::condition_variable callEnded_;
    DWORD nextCookie_ = 1;
};

// The connection point of the outgoing interface I.
template <class I, FanOut Rule = FanOut::StopAtFirstFailure>
class ConnectionPoint final : public ConnectionPointBase {
public:
    explicit ConnectionPoint(IConnectionPointContainer* container)
        : ConnectionPointBase(container, uuidof<I>(), Rule) {}
    ~ConnectionPoint() = default;

    // Fires an event: call(I*) returns the sink's result. S_OK without sinks;
    // otherwise as the rule says, else the last sink's result.
    template <class F>
    HRESULT fire(F&& call) {
        return fanOut([&](IUnknown* sink) { return call(static_cast<I*>(sink)); });
    }
};

// FindConnectionPoint over the points of a container; none for an unknown
// interface (CONNECT_E_NOCONNECTION).
TQ_COM_API HRESULT FindConnectionPointIn(std::initializer_list<ConnectionPointBase*> points,
                                         REFIID iid, IConnectionPoint** point);
// EnumConnectionPoints over the points of a container, in the order given.
TQ_COM_API HRESULT EnumConnectionPointsOf(std::initializer_list<ConnectionPointBase*> points,
                                          IEnumConnectionPoints** out);

// The IConnectionPointContainer of an object with one connection point for
// each outgoing interface in Events (none is allowed: every lookup then fails
// with CONNECT_E_NOCONNECTION), all firing by Rule. Derive from it, list
// IConnectionPointContainer in the class's interfaces, and fire through
// connectionPoint<I>(). The points count as the object (their AddRef and
// Release are the object's), also when the object is embedded.
//
//     class CChannel : public DispatchImpl<IChannel, kChannelTable>,
//                      public ConnectionPointContainer<FanOut::StopAtFirstFailure,
//                                                      IChannelEvents, IParameterOwnerEvents> {
//     public:
//         using Interfaces = InterfaceList<IChannel, IDispatch, IConnectionPointContainer>;
//         HRESULT firePeak(LONG level) {
//             return connectionPoint<IChannelEvents>().fire(
//                 [&](IChannelEvents* sink) { return sink->PeakLevelChanged(level); });
//         }
//     };
template <FanOut Rule, class... Events>
class ConnectionPointContainer : public IConnectionPointContainer {
public:
    template <class I>
    using Point = ConnectionPoint<I, Rule>;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        return EnumConnectionPointsOf({static_cast<ConnectionPointBase*>(&point<Events>())...},
                                      points);
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** found) override {
        return FindConnectionPointIn({static_cast<ConnectionPointBase*>(&point<Events>())...}, iid,
                                     found);
    }

    template <class I>
    Point<I>& connectionPoint() noexcept {
        return point<I>();
    }

protected:
    ConnectionPointContainer() : points_(Self<Events>()...) {}
    ~ConnectionPointContainer() = default;

private:
    template <class I>
    IConnectionPointContainer* Self() noexcept {
        return this;
    }
    template <class I>
    Point<I>& point() noexcept {
        return std::get<Point<I>>(points_);
    }

    std::tuple<Point<Events>...> points_;
};

template <class F>
HRESULT ConnectionPointBase::fanOut(F&& call) {
    HRESULT result = S_OK;
    HRESULT lastFailure = S_OK;
    DWORD cookie = 0;
    ComPtr<IUnknown> sink;
    while (beginCall(&cookie, &sink)) {
        {
            CallScope scope(*this, cookie, sink);
            result = call(sink.get());
        }
        if (FAILED(result)) {
            if (rule_ == FanOut::StopAtFirstFailure) {
                return result;
            }
            lastFailure = result;
        }
    }
    return FAILED(lastFailure) ? lastFailure : result;
}

} // namespace tq::com
