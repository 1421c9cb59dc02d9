#pragma once

// Making fake objects of an object model for tests: a heap object of a class with its
// interface list, held by a counted pointer, an IDispatch that answers nothing by name, the
// log of the calls the fakes take, and events fired from a worker thread.

#include "com/object.h"
#include "com/ptr.h"

#include <cstddef>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tq::test_support {

template <class T>
using Fake = ComPtr<tq::com::ComObject<T>>;

template <class T, class... A>
Fake<T> MakeFake(A&&... args) {
    tq::com::ComObject<T>* raw = nullptr;
    tq::com::ComObject<T>::CreateInstance(&raw, std::forward<A>(args)...);
    Fake<T> object;
    object.attach(raw);
    return object;
}

// An out parameter given a counted reference of object (null stays null).
template <class Out, class T>
HRESULT HandOut(T* object, Out** out) {
    *out = object;
    if (*out != nullptr) {
        (*out)->AddRef();
    }
    return S_OK;
}
template <class Out, class T>
HRESULT HandOut(const Fake<T>& object, Out** out) {
    return HandOut(object.get(), out);
}

// The late-bound members of a dual interface I, which fakes called early-bound never need.
template <class I>
class FakeDispatch : public I {
public:
    HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }
};

// The log of the calls a test's fakes take ("COM3 PowerOn 5") and the calls that fail: one
// named in failing ("COM3 PowerOn") answers E_FAIL. Ports are powered on and probed off the
// user-interface thread, so calls are logged under a lock; read calls directly only once the
// workers are done, Calls() at any time.
class CallScript {
public:
    CallScript() = default;
    // A test starts over with script = {}.
    CallScript(const CallScript& other) : calls(other.Calls()), failing(other.failing) {}
    CallScript& operator=(const CallScript& other) {
        if (this != &other) {
            std::vector<std::string> copied = other.Calls();
            std::lock_guard lock(mutex_);
            calls = std::move(copied);
            failing = other.failing;
        }
        return *this;
    }

    HRESULT Call(const std::string& label, const std::string& method,
                 const std::string& args = {}) {
        std::lock_guard lock(mutex_);
        calls.push_back(label + " " + method + (args.empty() ? "" : " " + args));
        return failing.count(label + " " + method) != 0 ? E_FAIL : S_OK;
    }
    std::vector<std::string> Calls() const {
        std::lock_guard lock(mutex_);
        return calls;
    }
    // The calls of one label ("COM3") in their order.
    std::vector<std::string> CallsOf(const std::string& label) const {
        std::vector<std::string> found;
        for (const std::string& call : Calls()) {
            if (call.rfind(label + " ", 0) == 0) {
                found.push_back(call);
            }
        }
        return found;
    }
    std::size_t Count(const std::string& call) const {
        std::size_t count = 0;
        for (const std::string& c : Calls()) {
            count += c == call ? 1 : 0;
        }
        return count;
    }
    bool Logged(const std::string& call) const { return Count(call) != 0; }
    void Clear() {
        std::lock_guard lock(mutex_);
        calls.clear();
    }

    std::vector<std::string> calls;
    // Set before the calls start.
    std::set<std::string> failing;

private:
    mutable std::mutex mutex_;
};

// Runs fire on a worker thread of its own and waits for it: the programs' sinks only queue
// an event, so the worker never waits on the user-interface thread, and the test then lets
// that thread deliver it.
template <class F>
void FireOnWorker(F&& fire) {
    std::thread worker(std::forward<F>(fire));
    worker.join();
}

// Fires one event of a connection point on a worker thread.
template <class Point, class Call>
void FireAt(Point& point, Call call) {
    FireOnWorker([&point, call] { point.fire(call); });
}

} // namespace tq::test_support
