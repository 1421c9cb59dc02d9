/*
 * Passes measurement status and peak levels to the client's sink; the peak call returns Notify's
 * result so the caller knows who frees the record.
 */
#include "zelka_mgr.h"

namespace tq::zelka {

void CZelkaMgr::NotifyMeasurementStatus(LONG amp, LONG channel, LONG status) {
    Notify([&](CZelkaMgrIFEvents* sink) { sink->MeasurementStatus(amp, channel, status); });
}

bool CZelkaMgr::NotifyPeakLevels(tPeakLevel* record) {
    return Notify([&](CZelkaMgrIFEvents* sink) { sink->PeakLevels(1, record); });
}

} // namespace tq::zelka
