#pragma once

#include "log_target.h"
#include "msg_log_dlg.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace message_log {

// Carries rows from any thread to the log window on the GUI thread, in the order they were
// added, and owns the window there. Lives on the GUI thread whichever thread made it.
class LogWindowHost : public QObject {
    Q_OBJECT

public:
    LogWindowHost();
    ~LogWindowHost() override;

    void post(LogRow row);
    void postShow();

    // GUI thread only: the window, made on first use.
    CMsgLogDlg* window();

private:
    bool onOwnThread() const;
    void schedule();
    Q_INVOKABLE void drain();

    std::mutex m_mutex;
    std::vector<LogRow> m_pending;
    bool m_showPending = false;
    bool m_drainPosted = false;
    std::unique_ptr<CMsgLogDlg> m_window;
};

// A log object's window. The window is made on the GUI thread at once, or as soon as that
// thread runs its event loop when the object was made on another thread.
class WindowLog : public LogTarget {
public:
    WindowLog();
    ~WindowLog() override;

    void add(LogRow row) override { m_host->post(std::move(row)); }
    void show() override { m_host->postShow(); }
    LogWindowHost* host() const { return m_host; }

private:
    LogWindowHost* m_host;
};

} // namespace message_log
