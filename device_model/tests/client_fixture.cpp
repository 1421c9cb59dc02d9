/*
 * Plays the client of the COM servers: it registers them, creates objects by program identifier
 * and collects what they report through event sinks and a message log. Both recorders append under
 * a mutex and then notify, while a test waits with a condition over the whole list, so something
 * recorded before the wait still counts. RegisterServers has to come before CreateRoot and
 * CreateSetupFile, which look the class up by its registered name. The parameter helpers poll the
 * object and need no sink.
 */
#include "client_fixture.h"

#include "test_support/server_registration.h"

#include "com/bstr.h"
#include "com/create.h"
#include "com/error_info.h"
#include "com/variant.h"

#include <thread>

namespace tq::device_model::test {

HRESULT EventRecorder::QueryInterface(REFIID iid, void** out) {
    // Each of the three event interfaces brings its own IUnknown, so the identity is always given
    // through IPortEvents. No AddRef is needed because the counts are constants; the recorder
    // itself must outlive its connections.
    if (iid == IID_IUnknown || iid == IID_IPortEvents) {
        *out = static_cast<IPortEvents*>(this);
    } else if (iid == IID_IChannelEvents) {
        *out = static_cast<IChannelEvents*>(this);
    } else if (iid == IID_IParameterOwnerEvents) {
        *out = static_cast<IParameterOwnerEvents*>(this);
    } else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    return S_OK;
}

HRESULT EventRecorder::Record(std::string event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    // Notifying after the lock is released lets a woken waiter take the mutex at once.
    changed_.notify_all();
    return S_OK;
}

DWORD EventRecorder::Advise(IUnknown* object, REFIID iid) {
    ComPtr<IConnectionPointContainer> container = ComPtr<IConnectionPointContainer>::query(object);
    ComPtr<IConnectionPoint> point;
    DWORD cookie = 0;
    if (container && container->FindConnectionPoint(iid, point.put()) == S_OK) {
        // Advise takes a plain IUnknown, and the cast has to name one of the three bases. By the
        // COM contract the connection point then queries for the interface it wants. The cookie
        // stays 0 if no connection is made.
        point->Advise(static_cast<IPortEvents*>(this), &cookie);
    }
    return cookie;
}

void EventRecorder::Unadvise(IUnknown* object, REFIID iid, DWORD cookie) {
    ComPtr<IConnectionPointContainer> container = ComPtr<IConnectionPointContainer>::query(object);
    ComPtr<IConnectionPoint> point;
    if (container && container->FindConnectionPoint(iid, point.put()) == S_OK) {
        point->Unadvise(cookie);
    }
}

std::vector<std::string> EventRecorder::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t EventRecorder::Count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
}

bool EventRecorder::WaitFor(const std::string& event, std::size_t count,
                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // The condition is "at least count" over all events since the last Clear(), so a test that
    // wants a new occurrence must clear first or raise count.
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event)) >= count;
    });
}

void EventRecorder::Clear() {
    std::lock_guard lock(mutex_);
    events_.clear();
}

HRESULT RecordingLog::QueryInterface(REFIID iid, void** out) {
    if (iid == IID_IUnknown || iid == IID_IMessageLog) {
        *out = static_cast<IMessageLog*>(this);
        // Unlike EventRecorder, this class really counts references, but reaching zero deletes
        // nothing. A test can therefore read References() after the holder has let go.
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT RecordingLog::AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) {
    {
        std::lock_guard lock(mutex_);
        // The text is converted to a string of its own because the caller keeps ownership of the
        // BSTR and may free it after the call.
        rows_.push_back({port, amp, chan, errorCode, Utf8FromBstr(text)});
    }
    changed_.notify_all();
    return S_OK;
}

std::vector<LogRow> RecordingLog::Rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

bool RecordingLog::WaitFor(const std::string& prefix, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, timeout, [&] {
        return std::any_of(rows_.begin(), rows_.end(),
                           [&](const LogRow& row) { return row.text.starts_with(prefix); });
    });
}

void RegisterServers() {
    if (tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQZELKAD) != 0 ||
        tq::com::testing::RunRegsvr(TQ_SERVER_PATH_TQMESSAGELOG) != 0) {
        throw std::runtime_error("the servers cannot be registered");
    }
}

namespace {

template <class I>
ComPtr<I> Create(const char* progId, HRESULT* hr) {
    CLSID clsid{};
    Bstr name(progId);
    ComPtr<I> object;
    HRESULT result = CLSIDFromProgID(name.get(), &clsid);
    // When the name is not registered, creation is skipped; the object stays null and hr carries
    // the result of the step that failed.
    if (SUCCEEDED(result)) {
        result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, I::iid, object.putVoid());
    }
    if (hr != nullptr) {
        *hr = result;
    }
    return object;
}

} // namespace

ComPtr<ICondAmpRC> CreateRoot(HRESULT* hr) {
    return Create<ICondAmpRC>(kCondAmpRCVersionIndependentProgId, hr);
}

ComPtr<ISetupFile> CreateSetupFile() {
    return Create<ISetupFile>(kSetupFileVersionIndependentProgId, nullptr);
}

std::string ValueText(IParameter* parameter) {
    Variant value;
    Variant text;
    // A value that cannot be read or turned into text gives "?", so a comparison in a test fails
    // visibly instead of stopping the program.
    if (FAILED(parameter->get_Value(value.put())) ||
        FAILED(VariantChangeType(text.put(), &value, 0, VT_BSTR))) {
        return "?";
    }
    return Utf8FromBstr(text.bstrVal);
}

LONG State(IParameter* parameter) {
    // The result of get_State is dropped; -1 remains if the call writes nothing.
    LONG state = -1;
    parameter->get_State(&state);
    return state;
}

LONG WaitWhileSending(IParameter* parameter, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    LONG state = State(parameter);
    // On a time-out the function returns PARAMETER_SENDING, so callers have to compare the
    // returned state rather than assume the send ended.
    while (state == PARAMETER_SENDING && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        state = State(parameter);
    }
    return state;
}

} // namespace tq::device_model::test
