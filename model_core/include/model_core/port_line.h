#pragma once

// The steps of a port's line that both models take in the same order.
//
// How a model uses it: a probe lets the old chain go with LetChainGo, then StartProbe begins
// its round on the engine; the port's close calls EndLine once. The amplifiers are let go
// outside every lock of the port.

#include "model_core/chain_list.h"
#include "model_core/probe_wait.h"

#include "com/result.h"

namespace tq::model_core {

template <class Ref, class LetGo>
void LetChainGo(ChainList<Ref>& chain, LetGo letGo) {
    for (const Ref& amplifier : chain.Clear()) {
        letGo(amplifier);
    }
}

// A probe refused by the engine ends its round at once, so no waiter is left behind.
template <class Binding>
HRESULT StartProbe(ProbeWait& wait, Binding& binding, unsigned& round) {
    round = wait.Begin();
    const HRESULT hr = binding.Engine()->Probe();
    if (FAILED(hr)) {
        wait.Cancel(round);
    }
    return hr;
}

// Waiters are let go first, then the engine is detached (no callback after it), and only
// then are the amplifiers cut off from the port.
template <class Binding, class Ref, class LetGo>
void EndLine(ProbeWait& wait, Binding& binding, ChainList<Ref>& chain, LetGo letGo) {
    wait.Close();
    binding.Detach();
    LetChainGo(chain, letGo);
}

} // namespace tq::model_core
