#pragma once

#include "log_target.h"
#include "message_log/message_log_if.h"

#include "com/error_info.h"

#include <atomic>
#include <memory>

namespace message_log {

// The MessageLog class: a plain counted object (not aggregatable) around one log window.
class CMessageLog final : public IMessageLog, public ISupportErrorInfo {
public:
    // The class factory's creation: a new object answering iid.
    static HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** object);

    HRESULT QueryInterface(REFIID iid, void** object) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT MakeVisible() override;
    HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    LogTarget& target() const { return *m_target; }

private:
    CMessageLog();
    ~CMessageLog();

    std::atomic<ULONG> m_refs{0};
    std::unique_ptr<LogTarget> m_target;
};

} // namespace message_log
