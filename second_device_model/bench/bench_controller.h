#pragma once

// What the second model's benchmarks stand on: a private home for the registry and the
// engine's files, a message log that drops its rows (the model is measured, not a window),
// and a controller of the server's own kind.

#include "controller.h"

#include "message_log/message_log_if.h"

#include "com/class_factory.h"
#include "com/create.h"
#include "com/object.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace tq::rv40data::bench {

class SilentLog : public IMessageLog {
public:
    using Interfaces = tq::com::InterfaceList<IMessageLog>;
    HRESULT MakeVisible() override { return S_OK; }
    HRESULT AddEvent(LONG, LONG, LONG, LONG, BSTR) override { return S_OK; }
};

// The registry and state folders of this run only; the engine keeps its shipped timing file
// unless TQ_CONFIG_DIR is set.
inline void UsePrivateHome() {
    char folder[] = "/tmp/tq-rv40-bench-XXXXXX";
    if (::mkdtemp(folder) == nullptr) {
        std::exit(1);
    }
    for (const char* name : {"TQ_REGISTRY_DIR", "TQ_STATE_DIR", "TQ_DATA_DIR"}) {
        const std::string path = std::string(folder) + "/" + name;
        ::mkdir(path.c_str(), 0700);
        ::setenv(name, path.c_str(), 1);
    }
    static tq::com::ClassFactory factory(&tq::com::CreatePlain<SilentLog>);
    DWORD cookie = 0;
    if (CoRegisterClassObject(CLSID_MessageLog, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &cookie) != S_OK) {
        std::fprintf(stderr, "cannot register the message log\n");
        std::exit(1);
    }
}

inline ComPtr<IController> NewController() {
    tq::com::ComObject<TQController>* made = nullptr;
    if (tq::com::ComObject<TQController>::CreateInstance(&made) != S_OK) {
        std::fprintf(stderr, "no controller\n");
        std::exit(1);
    }
    ComPtr<IController> controller;
    controller.attach(static_cast<IController*>(made));
    return controller;
}

} // namespace tq::rv40data::bench
