#pragma once

// The document's one sink of the controller's events. The model calls it on its worker
// threads; it keeps what the event lends it (the objects are counted, the values copied) and
// queues the event for the user-interface thread, returning at once: a worker never waits on
// the user-interface thread. Events that arrive once the document has closed the gate, queued
// or not, are dropped.

#include "second_setup_program/zelka_vrp_doc.h"

#include "window_classes/event_dispatcher.h"

#include "com/object.h"
#include "com/ptr.h"

#include <functional>

namespace tq::second_setup_program {

class ControllerEventsSink : public rv40data::IControllerEvents {
public:
    using Interfaces = tq::com::InterfaceList<rv40data::IControllerEvents>;
    using Cookie = window_classes::UiEventDispatcher::Cookie;

    // doc is reached only on the user-interface thread, through events that passed the gate.
    ControllerEventsSink(CTQZelkaVRPDoc& doc, window_classes::UiEventDispatcher& dispatcher,
                         Cookie gate)
        : doc_(&doc), dispatcher_(&dispatcher), gate_(gate) {}

    HRESULT OnParameterChanged(rv40data::IParameter* par) override {
        return Post([par = ComPtr<rv40data::IParameter>(par)](CTQZelkaVRPDoc& doc) {
            doc.OnParameterChanged(par.get());
        });
    }
    HRESULT OnAllParametersChanged(rv40data::IAmplifier* Amp) override {
        return Post([amp = ComPtr<rv40data::IAmplifier>(Amp)](CTQZelkaVRPDoc& doc) {
            doc.OnAllParametersChanged(amp.get());
        });
    }
    HRESULT OnOverload(rv40data::IAmplifier* Amp, LONG ch, rv40data::OVERLOAD_T ovl) override {
        return Post([amp = ComPtr<rv40data::IAmplifier>(Amp), ch, ovl](CTQZelkaVRPDoc& doc) {
            doc.OnOverload(amp.get(), ch, ovl);
        });
    }
    HRESULT OnAmplifierChanged(rv40data::IAmplifier* Amp, LONG ch,
                               rv40data::AMPLIFIER_CHANGE_T change) override {
        return Post([amp = ComPtr<rv40data::IAmplifier>(Amp), ch, change](CTQZelkaVRPDoc& doc) {
            doc.OnAmplifierChanged(amp.get(), ch, change);
        });
    }
    HRESULT OnPortHasConnected(rv40data::IPort*) override { return S_OK; }
    HRESULT OnProbeCompleted(rv40data::IPort* Port) override {
        return Post([port = ComPtr<rv40data::IPort>(Port)](CTQZelkaVRPDoc& doc) {
            doc.OnProbeCompleted(port.get());
        });
    }
    HRESULT OnAmplifierZUDACompleted(rv40data::IAmplifier* Amp, LONG ch) override {
        return Post([amp = ComPtr<rv40data::IAmplifier>(Amp), ch](CTQZelkaVRPDoc& doc) {
            doc.OnAmplifierZUDACompleted(amp.get(), ch);
        });
    }
    HRESULT OnAmplifierOff(rv40data::IAmplifier* Amp) override {
        return Post([amp = ComPtr<rv40data::IAmplifier>(Amp)](CTQZelkaVRPDoc& doc) {
            doc.OnAmplifierOff(amp.get());
        });
    }

protected:
    ~ControllerEventsSink() = default;

private:
    template <class Event>
    HRESULT Post(Event event) {
        // The document outlives every event that passes the gate: it closes the gate before
        // it goes.
        dispatcher_->Post(gate_, [doc = doc_, event = std::move(event)] { event(*doc); });
        return S_OK;
    }

    CTQZelkaVRPDoc* doc_;
    window_classes::UiEventDispatcher* dispatcher_;
    const Cookie gate_;
};

} // namespace tq::second_setup_program
