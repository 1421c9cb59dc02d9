/*
 * Keeps log rows in memory under one mutex and prints a row once: shown_ counts the rows already
 * written, so a later Show starts behind them.
 */
#include "headless_log.h"

#include "log_file.h"

namespace tq::msglog {

void HeadlessLog::Add(LogRow row) {
    std::lock_guard lock(mutex_);
    rows_.push_back(std::move(row));
}

void HeadlessLog::Show() {
    std::lock_guard lock(mutex_);
    for (; shown_ < rows_.size(); ++shown_) {
        // With npos as the limit no cell is cut.
        const std::string line = RowLine(rows_[shown_], std::string::npos) + '\n';
        std::fwrite(line.data(), 1, line.size(), shownTo_);
    }
    std::fflush(shownTo_);
}

std::vector<LogRow> HeadlessLog::Rows() const {
    std::lock_guard lock(mutex_);
    return rows_;
}

} // namespace tq::msglog
