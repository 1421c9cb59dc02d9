#pragma once

// Listens to one amplifier from the moment its port reports a probe (on the model's worker
// thread) until the amplifier's item has a connection of its own. The model reads each
// amplifier back right after the probe, and on a busy user-interface thread that answer's
// event would otherwise come before anyone listens: the item would never learn its values.

#include "device_model/tqzelkad_if.h"

#include "com/connection_point.h"
#include "com/ptr.h"

#include <atomic>
#include <memory>
#include <vector>

namespace tq::setup_program {

class ReadBackWatch final : public IParameterOwnerEvents {
public:
    // Connects at once; an amplifier that cannot be watched is simply not watched.
    explicit ReadBackWatch(IAmplifier* amplifier);
    ReadBackWatch(const ReadBackWatch&) = delete;
    ReadBackWatch& operator=(const ReadBackWatch&) = delete;
    ~ReadBackWatch() { Stop(); }

    // Ends the watch (a call under way on another thread is waited for); whether the
    // amplifier's values came in while it watched.
    bool Stop();
    bool Watches(IAmplifier* amplifier) const { return amplifier_.get() == amplifier; }

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT ParameterChanged(LONG) override { return S_OK; }
    HRESULT AllParametersChanged() override;

private:
    ComPtr<IAmplifier> amplifier_;
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
    std::atomic<bool> readBack_{false};
};

// The watches of one probe's amplifiers; those no item took end with it.
class ReadBackWatches {
public:
    // Worker thread, as the port reports the probe: every amplifier it found.
    explicit ReadBackWatches(IPort* port);
    // Whether the amplifier's values came in before its item listened; ends its watch.
    bool Take(IAmplifier* amplifier);

private:
    std::vector<std::unique_ptr<ReadBackWatch>> watches_;
};

} // namespace tq::setup_program
