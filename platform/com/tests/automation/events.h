/*
 * Shared pieces for the event tests. A test advises a TestSink on a connection point of
 * EventSource; fire or fireAll then carries a value through that point to Changed on the connected
 * sinks. Each sink counts and logs the call and returns an answer chosen beforehand, which shows
 * who was called, in what order, and what a failure does to the rest. The sinks never delete
 * themselves, so they can live on the stack, where they must outlast their connections.
 */
#pragma once

// An outgoing interface, sinks that record their calls, and a source with one
// connection point of each fan-out rule.

#include "com/com.h"
#include "com/connection_point.h"
#include "com/object.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

struct ITestEvents : IUnknown {
    static constexpr IID iid = MakeGuid("0B6E3D27-8F4A-4E61-A1C9-5D2B7E90F413");
    virtual HRESULT Changed(LONG value) = 0;

protected:
    // Protected and not virtual, so that nobody can delete a sink through the interface; lifetime
    // goes through Release.
    ~ITestEvents() = default;
};

// A second outgoing interface, which no sink below implements.
struct IOtherEvents : IUnknown {
    static constexpr IID iid = MakeGuid("9C41F0A2-6D3B-4B8E-8E57-1A0F2C6D9B84");
    virtual HRESULT Other() = 0;

protected:
    ~IOtherEvents() = default;
};

// Several sinks can share one log, which then shows the order of calls across them; the mutex
// allows them to write from different threads.
class CallLog {
public:
    void add(const std::string& entry) {
        std::lock_guard lock(mutex_);
        entries_.push_back(entry);
    }
    // Returns a copy made under the lock, so the caller can compare it while sinks go on writing.
    std::vector<std::string> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::string> entries_;
};

class TestSink final : public ITestEvents {
public:
    TestSink(std::string name, CallLog* log, HRESULT answer = S_OK)
        : name_(std::move(name)), log_(log), answer_(answer) {}

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown || iid == ITestEvents::iid) {
            *out = static_cast<ITestEvents*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    // Deletes nothing at 0, so a test can still read refs after the last release.
    ULONG Release() override { return --refs; }
    // The call is counted and logged before during runs, so events fired from within during appear
    // after this one in the log.
    HRESULT Changed(LONG value) override {
        calls.fetch_add(1);
        if (log_ != nullptr) {
            log_->add(name_ + " " + std::to_string(value));
        }
        if (during) {
            during();
        }
        return answer_;
    }

    std::atomic<ULONG> refs{0};
    std::atomic<int> calls{0};
    // Runs inside Changed, while the source is still in the middle of its fan-out. Reading it is
    // not synchronised, so it is set before events are fired.
    std::function<void()> during;

private:
    std::string name_;
    CallLog* log_;
    HRESULT answer_;
};

// Answers IUnknown only.
class DeafSink final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    std::atomic<ULONG> refs{0};
};

class EventSource : public IConnectionPointContainer {
public:
    using Interfaces = tq::com::InterfaceList<IConnectionPointContainer>;

    HRESULT EnumConnectionPoints(IEnumConnectionPoints** points) override {
        if (points != nullptr) {
            *points = nullptr;
        }
        return E_NOTIMPL;
    }
    HRESULT FindConnectionPoint(REFIID iid, IConnectionPoint** point) override {
        // everySink is left out: both points serve ITestEvents, so an IID could not tell them
        // apart. It is reached through the member instead.
        return tq::com::FindConnectionPointIn({&firstFailureStops}, iid, point);
    }

    HRESULT fire(LONG value) {
        return firstFailureStops.fire([&](ITestEvents* sink) { return sink->Changed(value); });
    }
    HRESULT fireAll(LONG value) {
        return everySink.fire([&](ITestEvents* sink) { return sink->Changed(value); });
    }

    tq::com::ConnectionPoint<ITestEvents> firstFailureStops{this};
    tq::com::ConnectionPoint<ITestEvents, tq::com::FanOut::CallAll> everySink{this};
};
