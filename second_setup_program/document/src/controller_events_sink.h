#pragma once

// The document's one sink of the controller's events. The model calls it on its worker
// threads; it keeps what the event lends it (the objects counted, the values copied) and
// queues the event for the user-interface thread, returning at once: a worker never waits on
// the user-interface thread. Events that come once the sink is unadvised, queued or not, are
// dropped.

#include "second_setup_program/zelka_vrp_doc.h"

#include "program_core/com_sink.h"

#include "com/ptr.h"

namespace tq::second_setup_program {

class ControllerEventsSink final : public program_core::CComSink<rv40data::IControllerEvents> {
public:
    explicit ControllerEventsSink(CTQZelkaVRPDoc& doc) : doc_(&doc) {}
    // Unadvised before this class's part goes: a worker calling in meanwhile would reach the
    // base's pure members.
    ~ControllerEventsSink() override { Unadvise(); }

    HRESULT OnParameterChanged(rv40data::IParameter* par) override {
        return Post([doc = doc_, par = ComPtr<rv40data::IParameter>(par)] {
            doc->OnParameterChanged(par.get());
        });
    }
    HRESULT OnAllParametersChanged(rv40data::IAmplifier* Amp) override {
        return Post([doc = doc_, amp = ComPtr<rv40data::IAmplifier>(Amp)] {
            doc->OnAllParametersChanged(amp.get());
        });
    }
    HRESULT OnOverload(rv40data::IAmplifier* Amp, LONG ch, rv40data::OVERLOAD_T ovl) override {
        return Post([doc = doc_, amp = ComPtr<rv40data::IAmplifier>(Amp), ch, ovl] {
            doc->OnOverload(amp.get(), ch, ovl);
        });
    }
    HRESULT OnAmplifierChanged(rv40data::IAmplifier* Amp, LONG ch,
                               rv40data::AMPLIFIER_CHANGE_T change) override {
        return Post([doc = doc_, amp = ComPtr<rv40data::IAmplifier>(Amp), ch, change] {
            doc->OnAmplifierChanged(amp.get(), ch, change);
        });
    }
    HRESULT OnPortHasConnected(rv40data::IPort*) override { return S_OK; }
    HRESULT OnProbeCompleted(rv40data::IPort* Port) override {
        return Post([doc = doc_, port = ComPtr<rv40data::IPort>(Port)] {
            doc->OnProbeCompleted(port.get());
        });
    }
    HRESULT OnAmplifierZUDACompleted(rv40data::IAmplifier* Amp, LONG ch) override {
        return Post([doc = doc_, amp = ComPtr<rv40data::IAmplifier>(Amp), ch] {
            doc->OnAmplifierZUDACompleted(amp.get(), ch);
        });
    }
    HRESULT OnAmplifierOff(rv40data::IAmplifier* Amp) override {
        return Post([doc = doc_, amp = ComPtr<rv40data::IAmplifier>(Amp)] {
            doc->OnAmplifierOff(amp.get());
        });
    }

private:
    // Reached only on the user-interface thread, by events that passed the gate: the document
    // unadvises the sink before it goes.
    CTQZelkaVRPDoc* doc_;
};

} // namespace tq::second_setup_program
