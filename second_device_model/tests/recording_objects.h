#pragma once

// Objects of the model's interfaces that record how they are called, for the tests of the
// dispatch tables and of the controller's fan-outs: a port made by a fake port factory, an
// amplifier and a setup file.

#include "connected_port.h"
#include "controller.h"
#include "dispatch_tables.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/error_info.h"
#include "com/object.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tq::rv40data::testing {

class RecordingPort : public tq::com::DispatchImpl<IPort, kIPortTable> {
public:
    using Interfaces = tq::com::InterfaceList<IPort, IDispatch>;

    RecordingPort(IController* controller, LONG number)
        : controller_(controller), number_(number) {}

    HRESULT get_Amplifier(LONG, IAmplifier**) override { return E_NOTIMPL; }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = 0;
        return S_OK;
    }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT get_Controller(IController** controller) override {
        *controller = controller_;
        controller_->AddRef();
        return S_OK;
    }
    HRESULT get_PortNumber(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    HRESULT Disconnect() override { return S_OK; }
    HRESULT Probe(VARIANT_BOOL wait) override {
        probes.push_back(wait);
        return S_OK;
    }
    HRESULT PowerOn(SHORT count) override {
        powerOns.push_back(count);
        return S_OK;
    }
    HRESULT PowerOff() override { return S_OK; }
    HRESULT SendChangedParameters() override {
        calls->push_back(number_);
        return sendResult;
    }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override {
        calls->push_back(number_);
        return S_OK;
    }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override {
        calls->push_back(number_);
        return S_OK;
    }

    std::vector<VARIANT_BOOL> probes;
    std::vector<SHORT> powerOns;
    // The port numbers in the order the fan-outs reached them, shared by the ports.
    std::shared_ptr<std::vector<LONG>> calls = std::make_shared<std::vector<LONG>>();
    HRESULT sendResult = S_OK;

protected:
    ~RecordingPort() = default;

private:
    IController* controller_;
    LONG number_;
};

// A port factory that makes recording ports, refuses the numbers it is told to (as an engine
// that cannot open the line) and counts the ports it closed.
struct FakePorts {
    class Slot final : public ConnectedPort {
    public:
        Slot(TQController& controller, LONG number, FakePorts& ports)
            : port(static_cast<IController*>(&controller), static_cast<IController*>(&controller),
                   number),
              ports_(ports) {}
        IPort* Interface() override { return &port; }
        void Close() override { ++ports_.closed; }
        tq::com::EmbeddedObject<RecordingPort> port;

    private:
        FakePorts& ports_;
    };

    PortFactory Factory() {
        return [this](TQController& controller, LONG number) -> std::unique_ptr<ConnectedPort> {
            if (number == refused) {
                throw ComError(E_ACCESSDENIED);
            }
            auto slot = std::make_unique<Slot>(controller, number, *this);
            slot->port.calls = calls;
            return slot;
        };
    }

    LONG refused = -1;
    std::shared_ptr<std::vector<LONG>> calls = std::make_shared<std::vector<LONG>>();
    std::atomic<int> closed{0};
};

} // namespace tq::rv40data::testing
