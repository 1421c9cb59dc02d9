#include "message_log.h"

#include "com/com_error.h"

namespace message_log {

CMessageLog::CMessageLog() : m_target(MakeLogTarget()) {}

CMessageLog::~CMessageLog() = default;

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
