/*
 * Passes the interface's calls on to the target picked at construction, either a window or a plain
 * store.
 */
#include "message_log.h"

#include "com/com_error.h"

namespace tq::msglog {

CMessageLog::CMessageLog() : target_(MakeLogTarget()) {}

CMessageLog::~CMessageLog() = default;

HRESULT CMessageLog::MakeVisible() {
    return GuardComMethod([&] { target_->Show(); });
}

HRESULT CMessageLog::AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) {
    // Stamped now, not when the row reaches the window.
    return GuardComMethod([&] {
        // The row holds its own UTF-8 text, so it does not depend on the caller's BSTR after the
        // call.
        target_->Add(MakeLogRow(LocalTimeNow(), port, amp, chan, errorCode, Utf8FromBstr(text)));
    });
}

// Other interfaces are answered with S_FALSE, which is a success code, not a failure.
HRESULT CMessageLog::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IMessageLog ? S_OK : S_FALSE;
}

} // namespace tq::msglog
