#pragma once

#include "log_target.h"

#include <cstddef>
#include <cstdio>
#include <mutex>
#include <vector>

namespace message_log {

// The log of a host without a Qt application: rows are kept, and showing writes the rows
// not shown before to the error stream, one line each.
class HeadlessLog : public LogTarget {
public:
    explicit HeadlessLog(std::FILE* shownTo = stderr) : m_shownTo(shownTo) {}

    void add(LogRow row) override;
    void show() override;
    std::vector<LogRow> rows() const;

private:
    std::FILE* m_shownTo;
    mutable std::mutex m_mutex;
    std::vector<LogRow> m_rows;
    std::size_t m_shown = 0;
};

} // namespace message_log
