#pragma once

#include "log_target.h"
#include "msg_log_dlg.h"

#include <QObject>

#include <memory>
#include <mutex>
#include <vector>

namespace tq::msglog {

// Carries rows from any thread to the log window on the GUI thread, in the order they were
// added, and owns the window there. Lives on the GUI thread whichever thread made it.
class LogWindowHost : public QObject {
    Q_OBJECT

public:
    LogWindowHost();
    ~LogWindowHost() override;

    void Post(LogRow row);
    void PostShow();

    // GUI thread only: the window, made on first use.
    CMsgLogDlg* Window();

private:
    bool OnOwnThread() const;
    void Schedule();
    Q_INVOKABLE void Drain();

    std::mutex mutex_;
    std::vector<LogRow> pending_;
    bool showPending_ = false;
    bool drainPosted_ = false;
    std::unique_ptr<CMsgLogDlg> window_;
};

// A log object's window. The window is made on the GUI thread at once, or as soon as that
// thread runs its event loop when the object was made on another thread.
class WindowLog : public LogTarget {
public:
    WindowLog();
    ~WindowLog() override;

    void Add(LogRow row) override { host_->Post(std::move(row)); }
    void Show() override { host_->PostShow(); }
    LogWindowHost* Host() const { return host_; }

private:
    LogWindowHost* host_;
};

} // namespace tq::msglog
