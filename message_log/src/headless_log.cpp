#include "headless_log.h"

#include "log_file.h"

namespace message_log {

void HeadlessLog::add(LogRow row) {
    std::lock_guard lock(m_mutex);
    m_rows.push_back(std::move(row));
}

void HeadlessLog::show() {
    std::lock_guard lock(m_mutex);
    for (; m_shown < m_rows.size(); ++m_shown) {
        const std::string line = RowLine(m_rows[m_shown], std::string::npos) + '\n';
        std::fwrite(line.data(), 1, line.size(), m_shownTo);
    }
    std::fflush(m_shownTo);
}

std::vector<LogRow> HeadlessLog::rows() const {
    std::lock_guard lock(m_mutex);
    return m_rows;
}

} // namespace message_log
