#pragma once

#include "log_target.h"
#include "message_log/message_log_if.h"

#include "com/error_info.h"
#include "com/object.h"

#include <memory>

namespace tq::msglog {

// The MessageLog class: a plain counted object (not aggregatable) around one log window.
class CMessageLog : public IMessageLog, public ISupportErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<IMessageLog, ISupportErrorInfo>;

    CMessageLog();

    HRESULT MakeVisible() override;
    HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

protected:
    ~CMessageLog();

private:
    std::unique_ptr<LogTarget> target_;
};

} // namespace tq::msglog
