#include "zelka_mgr.h"

extern "C" __attribute__((visibility("default"))) HRESULT
CreateZelkaPort(tq::zelka::CZelkaMgrIF** out) {
    if (out == nullptr) {
        return E_FAIL;
    }
    try {
        *out = tq::zelka::CZelkaMgr::Create();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}
