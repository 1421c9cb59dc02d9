#pragma once

#include "com/export.h"
#include "com/ptr.h"
#include "com/result.h"
#include "com/unknown.h"

#include <cstddef>
#include <initializer_list>
#include <mutex>
#include <vector>

struct IConnectionPoint;
struct IEnumConnectionPoints;
struct IEnumConnections;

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
    HRESULT Unadvise(DWORD cookie) override;
    HRESULT EnumConnections(IEnumConnections** connections) override;

    const IID& connectionInterface() const noexcept { return iid_; }
    std::size_t sinkCount() const;

protected:
    ~ConnectionPointBase();

    // Calls call(sink) for each sink in advise order. Each step takes the
    // lock, finds the first sink advised after the one called last, keeps it
    // by a reference of its own and lets the lock go; no lock is held during
    // the call, so a sink may advise or unadvise, a sink unadvised before it
    // is reached is not called, and one advised meanwhile is. An exception
    // thrown by call leaves the fan-out and passes on.
    template <class F>
    HRESULT fanOut(F&& call);

private:
    struct Slot {
        DWORD cookie;
        ComPtr<IUnknown> sink; // the outgoing interface
    };
    // The first sink with a cookie above *cookie, with a reference; false when none.
    bool nextSink(DWORD* cookie, ComPtr<IUnknown>* sink);

    IConnectionPointContainer* container_;
    const IID iid_;
    const FanOut rule_;
    mutable std::mutex mutex_;
    std::vector<Slot> slots_; // ascending cookies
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

template <class F>
HRESULT ConnectionPointBase::fanOut(F&& call) {
    HRESULT result = S_OK;
    HRESULT lastFailure = S_OK;
    DWORD cookie = 0;
    ComPtr<IUnknown> sink;
    while (nextSink(&cookie, &sink)) {
        result = call(sink.get());
        sink.reset();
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
