/*
 * Exports, with C linkage, the factory for this family's port engine.
 */
#include "zelka_mgr.h"

extern "C" __attribute__((visibility("default"))) HRESULT
CreateZelkaPort(tq::zelka::CZelkaMgrIF** out) {
    return tq::link::CreatePort<tq::zelka::CZelkaMgr>(out);
}
