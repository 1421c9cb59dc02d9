#pragma once

#include "log_target.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

namespace tq::msglog {

// The log of a host without a Qt application: rows are kept, and showing writes the rows
// not shown before to the error stream, one line each.
class HeadlessLog : public LogTarget {
public:
    explicit HeadlessLog(std::FILE* shownTo = stderr) : shownTo_(shownTo) {}

    void Add(LogRow row) override;
    void Show() override;
    std::vector<LogRow> Rows() const;

private:
    std::FILE* shownTo_;
    mutable std::mutex mutex_;
    std::vector<LogRow> rows_;
    std::size_t shown_ = 0;
};

} // namespace tq::msglog
