#include "zelka_mgr.h"

namespace tq::zelka {

void CZelkaMgr::SwitchMonitoring(bool on) {
    int amp = 0;
    for (const auto& hole : holes_.GetAll()) {
        ++amp;
        if (hole->IsOnline() == 0) {
            continue;
        }
        if (on) {
            // Without an address, as the amplifiers have always been sent it: the peak hold
            // of the amplifier addressed last is reset.
            const std::string peaks = "P_H_R?\n";
            LineOptions query;
            query.answerExpected = true;
            if (!Send(peaks, query)) {
                RaiseError(amp, kTransmissionError, peaks);
            }
        }
        for (int channel = 1; channel <= hole->GetChannelCount(); ++channel) {
            const std::string line =
                AddressPrefix(amp, channel) + (on ? "M_S_E 31\n" : "M_S_E 0\n");
            if (!Send(line, LineOptions{})) {
                RaiseError(amp, kTransmissionError, line);
            }
        }
    }
}

} // namespace tq::zelka
