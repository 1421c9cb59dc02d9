#pragma once

// An amplifier of the model driven through its port-side seam: a recording
// port stands in for the port object and its engine, and recording sinks
// watch the events of the amplifier and everything inside it.

#include "amplifier.h"
#include "amplifier_port.h"
#include "error_text.h"

#include "com/connection_point.h"
#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace tq::device_model::testing {

// The text of a value as a line would carry it ("O_S_1M", "12", "1e-12").
inline std::string ValueText(const VARIANT& value) {
    Variant text;
    if (value.vt == VT_EMPTY) {
        return "";
    }
    if (FAILED(VariantChangeType(text.put(), &value, 0, VT_BSTR))) {
        return "?";
    }
    return Utf8FromBstr(text.bstrVal);
}

// Records what amplifiers ask of their port, as lines:
//   "3 1 A_F A_D_I_F" (amp, channel, keyword, value), "3 1 T_S 1e-12 +V/G" with
//   an extra text, "3 0 R_W?" for a query, "enable 3" / "disable 3" for
//   monitoring switches and "port on" for the port's own.
class RecordingPort final : public AmplifierPort {
public:
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value,
                        BSTR extra) override {
        std::string line = std::to_string(amp) + " " + std::to_string(channel) + " " +
                           Utf8FromBstr(keyword) + " " + ValueText(value);
        if (extra != nullptr) {
            line += " +" + Utf8FromBstr(extra);
        }
        return Record(line, commandResult);
    }
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override {
        return Record(std::to_string(amp) + " " + std::to_string(channel) + " " +
                          Utf8FromBstr(keyword) + "?",
                      queryResult);
    }
    HRESULT EnableMonitoring(LONG amp) override {
        return Record("enable " + std::to_string(amp), S_OK);
    }
    HRESULT DisableMonitoring(LONG amp) override {
        return Record("disable " + std::to_string(amp), S_OK);
    }
    bool IsMonitoring() override { return monitoring; }
    HRESULT SetMonitoring(bool on) override {
        monitoring = on;
        return Record(on ? "port on" : "port off", S_OK);
    }
    HRESULT GetPort(IPort** port) override {
        *port = nullptr;
        return E_NOTIMPL;
    }
    void Log(LONG amp, LONG channel, LONG code, std::string_view text) override {
        std::lock_guard lock(mutex_);
        logs.push_back(std::to_string(amp) + " " + std::to_string(channel) + " " +
                       std::to_string(code) + " " + std::string(text));
    }

    std::vector<std::string> TakeLines() {
        std::lock_guard lock(mutex_);
        return std::exchange(lines, {});
    }
    std::vector<std::string> TakeLogs() {
        std::lock_guard lock(mutex_);
        return std::exchange(logs, {});
    }

    HRESULT commandResult = S_OK;
    HRESULT queryResult = S_OK;
    std::atomic<bool> monitoring = false;
    std::vector<std::string> lines;
    std::vector<std::string> logs;

private:
    HRESULT Record(std::string line, HRESULT result) {
        std::lock_guard lock(mutex_);
        lines.push_back(std::move(line));
        return result;
    }
    std::mutex mutex_;
};

// A sink of the model's event interfaces; every event becomes a text with the
// sink's name: "transducer 500", "amplifier all", "channel 1 peak 7".
class RecordingSink : public IParameterOwnerEvents, public IChannelEvents {
public:
    using Interfaces = tq::com::InterfaceList<IParameterOwnerEvents, IChannelEvents>;

    RecordingSink(std::string name, std::vector<std::string>* events, std::mutex* mutex)
        : name_(std::move(name)), events_(events), mutex_(mutex) {}

    HRESULT ParameterChanged(LONG dispid) override { return Add(std::to_string(dispid)); }
    HRESULT AllParametersChanged() override { return Add("all"); }
    HRESULT PeakLevelChanged(LONG level) override { return Add("peak " + std::to_string(level)); }
    HRESULT Overload(LONG flags) override { return Add("overload " + std::to_string(flags)); }

    HRESULT result = S_OK;

private:
    HRESULT Add(const std::string& text) {
        std::lock_guard lock(*mutex_);
        events_->push_back(name_ + " " + text);
        return result;
    }

    std::string name_;
    std::vector<std::string>* events_;
    std::mutex* mutex_;
};

// An online amplifier of two channels (a charge channel with an integrator
// module, a constant-current channel without aux module) on a recording port,
// with sinks on every connection point.
class ModelTest : public ::testing::Test {
protected:
    static constexpr LONG kDaisy = 3;
    static constexpr LONG kSerial = 1234567;

    // The fixture's amplifier, not yet on a port.
    static tq::com::ComObject<CAmplifier>* MakeAmplifier() {
        tq::com::ComObject<CAmplifier>* amp = nullptr;
        EXPECT_EQ(tq::com::ComObject<CAmplifier>::CreateInstance(&amp), S_OK);
        amp->SetSerial(kSerial);
        amp->SetNumberOfChannels(2);
        amp->channel(1).SetType(u"C1");
        amp->channel(1).auxFilter().SetType(u"AUX4");
        amp->channel(2).SetType(u"CC1");
        amp->channel(2).auxFilter().SetType(u"NO AUX MOUNTED");
        return amp;
    }

    // Table tests start each row afresh with SetUp.
    void SetUp() override {
        TearDown();
        amp_ = MakeAmplifier();
        amp_->AttachPort(&port_, kDaisy);
        Watch(amp_, "amplifier");
        for (LONG k = 1; k <= 2; ++k) {
            const std::string n = std::to_string(k);
            Watch(&amp_->channel(k), "channel " + n);
            Watch(&amp_->channel(k).transducer(), "transducer " + n);
            Watch(&amp_->channel(k).auxFilter(), "aux " + n);
            Watch(&amp_->channel(k).channelEvents(), "channel " + n);
        }
    }

    void TearDown() override {
        for (auto& [point, cookie] : advised_) {
            point->Unadvise(cookie);
        }
        advised_.clear();
        sinks_.clear();
        if (amp_ != nullptr) {
            amp_->DetachPort();
            amp_->Release();
            amp_ = nullptr;
        }
        TakeEvents();
        port_.TakeLines();
        port_.TakeLogs();
        port_.commandResult = S_OK;
        port_.queryResult = S_OK;
        port_.monitoring = false;
    }

    void Watch(ParameterOwner* owner, const std::string& name) {
        Watch(&owner->ownerEvents(), name);
    }
    void Watch(IConnectionPoint* point, const std::string& name) {
        auto* sink = new tq::com::ComObject<RecordingSink>(name, &events_, &eventsMutex_);
        ComPtr<IUnknown> held(static_cast<IParameterOwnerEvents*>(sink));
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(held.get(), &cookie), S_OK);
        advised_.emplace_back(point, cookie);
        sinks_.push_back(sink);
    }

    std::vector<std::string> TakeEvents() {
        std::lock_guard lock(eventsMutex_);
        return std::exchange(events_, {});
    }

    // Parameter dispid of channel k (0: the amplifier) as an interface.
    ComPtr<IParameter> Param(LONG channel, LONG dispid) {
        CParameter* parameter =
            channel == 0 ? amp_->Parameter(dispid) : amp_->channel(channel).Parameter(dispid);
        EXPECT_NE(parameter, nullptr) << dispid;
        return ComPtr<IParameter>(parameter);
    }
    LONG State(const ComPtr<IParameter>& parameter) {
        LONG state = -1;
        EXPECT_EQ(parameter->get_State(&state), S_OK);
        return state;
    }
    Variant Value(const ComPtr<IParameter>& parameter) {
        Variant value;
        EXPECT_EQ(parameter->get_Value(value.put()), S_OK);
        return value;
    }
    std::string Text(const ComPtr<IParameter>& parameter) { return ValueText(Value(parameter)); }

    RecordingPort port_;
    tq::com::ComObject<CAmplifier>* amp_ = nullptr;
    std::vector<RecordingSink*> sinks_; // held by the connection points
    std::vector<std::string> events_;
    std::mutex eventsMutex_;
    std::vector<std::pair<ComPtr<IConnectionPoint>, DWORD>> advised_;
};

} // namespace tq::device_model::testing
