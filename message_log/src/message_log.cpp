#include "message_log.h"

#include "module_lock.h"

#include "com/com_error.h"

namespace message_log {

HRESULT CMessageLog::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    *object = nullptr;
    if (outer != nullptr)
        return CLASS_E_NOAGGREGATION;
    return GuardComMethod([&] {
        auto* log = new CMessageLog;
        log->AddRef();
        const HRESULT hr = log->QueryInterface(iid, object);
        log->Release();
        return hr;
    });
}

CMessageLog::CMessageLog() : m_target(MakeLogTarget()) {
    LockModule();
}

CMessageLog::~CMessageLog() {
    UnlockModule();
}

HRESULT CMessageLog::QueryInterface(REFIID iid, void** object) {
    if (object == nullptr)
        return E_POINTER;
    if (iid == IID_IMessageLog || iid == IID_IUnknown)
        *object = static_cast<IMessageLog*>(this);
    else if (iid == IID_ISupportErrorInfo)
        *object = static_cast<ISupportErrorInfo*>(this);
    else {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

ULONG CMessageLog::AddRef() {
    return m_refs.fetch_add(1, std::memory_order_relaxed) + 1;
}

ULONG CMessageLog::Release() {
    const ULONG left = m_refs.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0)
        delete this;
    return left;
}

HRESULT CMessageLog::MakeVisible() {
    return GuardComMethod([&] { m_target->show(); });
}

HRESULT CMessageLog::AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) {
    // Stamped now, not when the row reaches the window.
    return GuardComMethod([&] {
        m_target->add(MakeLogRow(LocalTimeNow(), port, amp, chan, errorCode, Utf8FromBstr(text)));
    });
}

HRESULT CMessageLog::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IMessageLog ? S_OK : S_FALSE;
}

} // namespace message_log
