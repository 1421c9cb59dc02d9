/*
 * Gets the message log through COM on first use and keeps either the log or the failure. Get moves
 * the state from None through Creating to Made, with the lock dropped around the creator, while
 * Hook and Release swap the kept log under that lock. Add goes through Get for each row and calls
 * the log on its own reference, outside the lock.
 */
#include "model_core/message_log_link.h"

#include "com/bstr.h"
#include "com/create.h"

#include <utility>

namespace tq::model_core {

namespace {

HRESULT CreateMessageLog(ComPtr<IMessageLog>* log) {
    ComPtr<IUnknown> unknown;
    HRESULT hr =
        CoCreateInstance(CLSID_MessageLog, nullptr, CLSCTX_ALL, IID_IUnknown, unknown.putVoid());
    if (SUCCEEDED(hr)) {
        hr = OleRun(unknown.get());
    }
    if (SUCCEEDED(hr)) {
        hr = unknown->QueryInterface(IID_IMessageLog, log->putVoid());
    }
    return hr;
}

} // namespace

MessageLogLink::MessageLogLink() : creator_(&CreateMessageLog) {}

MessageLogLink::MessageLogLink(Creator creator) : creator_(std::move(creator)) {}

HRESULT MessageLogLink::Get(ComPtr<IMessageLog>* log) {
    std::unique_lock lock(mutex_);
    // Another thread is making it: its result is this one's too.
    made_.wait(lock, [&] { return state_ != State::Creating; });
    if (state_ == State::None) {
        state_ = State::Creating;
        lock.unlock();
        ComPtr<IMessageLog> created;
        HRESULT hr = E_FAIL;
        try {
            hr = creator_(&created);
        } catch (...) {
            // An exception must not leave the state at Creating, or later calls of Get would wait
            // without end.
            hr = E_FAIL;
        }
        if (SUCCEEDED(hr) && !created) {
            hr = E_NOINTERFACE;
        }
        lock.lock();
        // If Hook set a log while the lock was down, the state is already Made and that log is
        // kept instead of the one just created.
        if (state_ == State::Creating) {
            result_ = hr;
            log_ = SUCCEEDED(hr) ? std::move(created) : nullptr;
            state_ = State::Made;
        }
        made_.notify_all();
    }
    *log = log_;
    // No log must be a failure even when result_ is S_OK, as after a hooked log was released,
    // because Add uses the log without a null check.
    return log_ ? S_OK : FAILED(result_) ? result_ : E_FAIL;
}

void MessageLogLink::Hook(IMessageLog* log) {
    // Declared before the guard and so destroyed after it: the old log's reference is dropped with
    // the mutex free.
    ComPtr<IMessageLog> previous;
    std::lock_guard lock(mutex_);
    previous = std::move(log_);
    log_ = log;
    // A creation under way is overtaken by the client's log.
    state_ = log != nullptr ? State::Made : State::None;
    result_ = S_OK;
    made_.notify_all();
}

void MessageLogLink::Add(LONG port, LONG amp, LONG channel, LONG code, std::string_view text) {
    ComPtr<IMessageLog> log;
    if (FAILED(Get(&log))) {
        return;
    }
    Bstr row(text);
    log->AddEvent(port, amp, channel, code, row.get());
}

void MessageLogLink::Release() {
    ComPtr<IMessageLog> previous;
    std::lock_guard lock(mutex_);
    previous = std::move(log_);
}

} // namespace tq::model_core
