/*
 * Records whether amplifiers report that all their parameters have changed while nobody else is
 * listening yet. A ReadBackWatch subscribes to its amplifier's events on construction, sets a flag
 * when the event comes and hands the flag out in Stop. ReadBackWatches keeps one watch for each
 * amplifier of a port, and Take ends a watch with its answer.
 */
#include "setup_program/read_back_watch.h"

namespace tq::setup_program {

ReadBackWatch::ReadBackWatch(IAmplifier* amplifier) : amplifier_(amplifier) {
    auto container = ComPtr<IConnectionPointContainer>::query(amplifier);
    if (!container ||
        FAILED(container->FindConnectionPoint(IID_IParameterOwnerEvents, point_.put())) ||
        FAILED(point_->Advise(static_cast<IParameterOwnerEvents*>(this), &cookie_))) {
        // A zero cookie stands for no subscription; Stop tests it before it touches point_.
        point_ = nullptr;
        cookie_ = 0;
    }
}

// May be called again: the cookie is cleared, so a second call only returns the flag.
bool ReadBackWatch::Stop() {
    if (cookie_ != 0) {
        point_->Unadvise(cookie_);
        cookie_ = 0;
    }
    return readBack_.load();
}

HRESULT ReadBackWatch::QueryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == IID_IUnknown || iid == IID_IParameterOwnerEvents) {
        *out = static_cast<IParameterOwnerEvents*>(this);
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

HRESULT ReadBackWatch::AllParametersChanged() {
    readBack_.store(true);
    return S_OK;
}

ReadBackWatches::ReadBackWatches(IPort* port) {
    LONG count = 0;
    if (port == nullptr || FAILED(port->get_NumberOfAmplifiers(&count))) {
        return;
    }
    // The port numbers its amplifiers from 1. One that cannot be fetched gets no watch, and Take
    // then answers false.
    for (LONG i = 1; i <= count; ++i) {
        ComPtr<IAmplifier> amplifier;
        if (SUCCEEDED(port->get_Amplifier(i, amplifier.put())) && amplifier) {
            watches_.push_back(std::make_unique<ReadBackWatch>(amplifier.get()));
        }
    }
}

bool ReadBackWatches::Take(IAmplifier* amplifier) {
    for (auto it = watches_.begin(); it != watches_.end(); ++it) {
        if ((*it)->Watches(amplifier)) {
            // The answer must be taken before erase destroys the watch. A second Take for the same
            // amplifier finds nothing and returns false.
            const bool readBack = (*it)->Stop();
            watches_.erase(it);
            return readBack;
        }
    }
    return false;
}

} // namespace tq::setup_program
