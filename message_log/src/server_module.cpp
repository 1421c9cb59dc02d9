// The library's entry points: the only symbols it exports.

#include "class_factory.h"
#include "message_log.h"
#include "module_lock.h"
#include "registration.h"

#include <dlfcn.h>

#include <climits>
#include <cstdlib>

#define TQ_MESSAGE_LOG_EXPORT extern "C" __attribute__((visibility("default")))

namespace message_log {

namespace {

// One class object for the life of the library; a reference to it keeps the library loaded.
class MessageLogFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID iid, void** object) override {
        if (object == nullptr)
            return E_POINTER;
        if (iid != IID_IUnknown && iid != IClassFactory::iid) {
            *object = nullptr;
            return E_NOINTERFACE;
        }
        *object = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override {
        LockModule();
        return 2;
    }
    ULONG Release() override {
        UnlockModule();
        return 1;
    }
    HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object) override {
        return CMessageLog::CreateInstance(outer, iid, object);
    }
    HRESULT LockServer(BOOL lock) override {
        if (lock)
            LockModule();
        else
            UnlockModule();
        return S_OK;
    }
};

MessageLogFactory g_factory;

// The full path of this library, for the server key.
std::string ModulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    char full[PATH_MAX];
    return realpath(info.dli_fname, full) != nullptr ? full : info.dli_fname;
}

} // namespace

} // namespace message_log

TQ_MESSAGE_LOG_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (clsid != CLSID_MessageLog)
        return CLASS_E_CLASSNOTAVAILABLE;
    return message_log::g_factory.QueryInterface(iid, object);
}

TQ_MESSAGE_LOG_EXPORT HRESULT DllCanUnloadNow() {
    return message_log::ModuleLocked() ? S_FALSE : S_OK;
}

TQ_MESSAGE_LOG_EXPORT HRESULT DllRegisterServer() {
    const std::string path = message_log::ModulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    return message_log::RegisterServer(path);
}

TQ_MESSAGE_LOG_EXPORT HRESULT DllUnregisterServer() {
    return message_log::UnregisterServer();
}
