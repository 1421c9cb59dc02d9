#include "rv40_mgr.h"

// The library's only export (see rv40_mgr_if.h): the first family's library exports a
// function of the same name, so this file declares it itself.
extern "C" __attribute__((visibility("default"))) HRESULT
CreateZelkaPort(tq::rv40::CZelkaMgrIF** out) {
    return tq::link::CreatePort<tq::rv40::CZelkaMgr>(out);
}
