#pragma once

#include "message_log/message_log_if.h"

#include "com/ptr.h"
#include "com/result.h"
#include "com/types.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string_view>

namespace tq::model_core {

// A model's way to its message log. The log is created once, by its class identifier, on
// the first use, with no lock of the model held (creating it may load a library and start a
// window); a failed creation is kept, so a model without a log loses its rows at once
// instead of trying again for every row. A log hooked by the client replaces it.
//
// How a model uses it: the root owns one; its HookMessageLog calls Hook, ShowMessageLog
// Get and MakeVisible, every row of the model Add (from any thread, with no model lock
// held), and the root's end Release.
class MessageLogLink {
public:
    // Makes the log; the default one creates CLSID_MessageLog and runs it.
    using Creator = std::function<HRESULT(ComPtr<IMessageLog>* log)>;

    MessageLogLink();
    explicit MessageLogLink(Creator creator);
    MessageLogLink(const MessageLogLink&) = delete;
    MessageLogLink& operator=(const MessageLogLink&) = delete;

    // The log, created on the first call; the creation's failure again on later calls.
    HRESULT Get(ComPtr<IMessageLog>* log);
    // The client's own log from now on (null: none, the next use creates one).
    void Hook(IMessageLog* log);
    // One row; a log that cannot be had loses it.
    void Add(LONG port, LONG amp, LONG channel, LONG code, std::string_view text);
    // Lets the log go (when the model goes).
    void Release();

private:
    enum class State { None, Creating, Made };

    const Creator creator_;
    std::mutex mutex_; // what follows; never held while the log is created or called
    std::condition_variable made_;
    State state_ = State::None;
    HRESULT result_ = S_OK;
    ComPtr<IMessageLog> log_;
};

} // namespace tq::model_core
