#pragma once

#include "log_row.h"

#include <memory>

namespace tq::msglog {

// Where the rows of a log object go: its window, or a plain store when the host runs no
// Qt application. Both are called from any thread.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    virtual void Add(LogRow row) = 0;
    virtual void Show() = 0;
};

// The window when the process runs a Qt application, the store otherwise.
std::unique_ptr<LogTarget> MakeLogTarget();

} // namespace tq::msglog
