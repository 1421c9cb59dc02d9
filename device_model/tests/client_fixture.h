#pragma once

// Clients of the registered server: a private home with the servers registered in its
// registry store, a root made by program identifier, sinks that record every event, and
// a message log that records every row.

#include "chain_fixture.h"
#include "error_text.h"

#include "device_model/tqzelkad_if.h"

#include "com/connection_point.h"
#include "com/ptr.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tq::device_model::test {

using testing::ErrorDescription;

// Records every event of the interfaces it is advised for, as text ("ParameterChanged 503",
// "OnAmplifierOffline 2", ...), and the thread each came on.
class EventRecorder final : public IPortEvents,
                            public IChannelEvents,
                            public IParameterOwnerEvents {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 2; } // outlives every connection in the tests
    ULONG Release() override { return 1; }

    HRESULT ProbeCompleted() override { return Record("ProbeCompleted"); }
    HRESULT OnAmplifierOffline(LONG ampNo) override {
        return Record("OnAmplifierOffline " + std::to_string(ampNo));
    }
    HRESULT PeakLevelChanged(LONG lvl) override {
        return Record("PeakLevelChanged " + std::to_string(lvl));
    }
    HRESULT Overload(LONG ovl) override { return Record("Overload " + std::to_string(ovl)); }
    HRESULT ParameterChanged(LONG dispid) override {
        return Record("ParameterChanged " + std::to_string(dispid));
    }
    HRESULT AllParametersChanged() override { return Record("AllParametersChanged"); }

    // Advises this recorder on the connection point of iid of object; returns the cookie.
    DWORD Advise(IUnknown* object, REFIID iid);
    void Unadvise(IUnknown* object, REFIID iid, DWORD cookie);

    std::vector<std::string> Events() const;
    std::size_t Count(const std::string& event) const;
    bool WaitFor(const std::string& event, std::size_t count = 1,
                 std::chrono::milliseconds timeout = 30s) const;
    void Clear();

private:
    HRESULT Record(std::string event);
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

struct LogRow {
    LONG port;
    LONG amp;
    LONG chan;
    LONG code;
    std::string text;
};

// A message log for HookMessageLog that keeps its rows.
class RecordingLog final : public IMessageLog {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override { return --refs_; }
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) override;

    std::vector<LogRow> Rows() const;
    // Waits for a row whose text starts with prefix.
    bool WaitFor(const std::string& prefix, std::chrono::milliseconds timeout = 30s) const;
    ULONG References() const { return refs_; }

private:
    std::atomic<ULONG> refs_{0};
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LogRow> rows_;
};

// Registers the server and the message log into the private home's registry store.
void RegisterServers();

// A root made by its program identifier; null and the result in *hr when it fails.
ComPtr<ICondAmpRC> CreateRoot(HRESULT* hr = nullptr);
ComPtr<ISetupFile> CreateSetupFile();

// A parameter's value as text (booleans "-1" / "0").
std::string ValueText(IParameter* parameter);
LONG State(IParameter* parameter);
// Waits until the parameter leaves the sending state; its state then.
LONG WaitWhileSending(IParameter* parameter, std::chrono::milliseconds timeout = 30s);

} // namespace tq::device_model::test
