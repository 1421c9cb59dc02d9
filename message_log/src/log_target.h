#pragma once

#include "log_row.h"

#include <memory>

namespace message_log {

// Where the rows of a log object go: its window, or a plain store when the host runs no
// Qt application. Both are called from any thread.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    virtual void add(LogRow row) = 0;
    virtual void show() = 0;
};

// The window when the process runs a Qt application, the store otherwise.
std::unique_ptr<LogTarget> MakeLogTarget();

} // namespace message_log
