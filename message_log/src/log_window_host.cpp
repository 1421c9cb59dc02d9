#include "log_window_host.h"

#include "headless_log.h"

#include <QApplication>
#include <QThread>

namespace tq::msglog {

LogWindowHost::LogWindowHost() {
    QThread* gui = QCoreApplication::instance()->thread();
    if (thread() != gui)
        moveToThread(gui);
}

LogWindowHost::~LogWindowHost() = default;

bool LogWindowHost::OnOwnThread() const {
    return QThread::currentThread() == thread();
}

void LogWindowHost::Post(LogRow row) {
    {
        std::lock_guard lock(mutex_);
        pending_.push_back(std::move(row));
    }
    Schedule();
}

void LogWindowHost::PostShow() {
    {
        std::lock_guard lock(mutex_);
        showPending_ = true;
    }
    Schedule();
}

void LogWindowHost::Schedule() {
    // On the GUI thread the rows go in at once, behind any still queued from other threads.
    if (OnOwnThread()) {
        Drain();
        return;
    }
    {
        std::lock_guard lock(mutex_);
        if (drainPosted_)
            return;
        drainPosted_ = true;
    }
    // By name, so that the queued call carries nothing but the wake-up: the rows travel
    // under the host's own lock.
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

void LogWindowHost::Drain() {
    std::vector<LogRow> rows;
    bool show = false;
    {
        std::lock_guard lock(mutex_);
        rows.swap(pending_);
        std::swap(show, showPending_);
        drainPosted_ = false;
    }
    CMsgLogDlg* dlg = Window();
    dlg->AddRows(std::move(rows));
    if (show)
        dlg->MakeVisible();
}

CMsgLogDlg* LogWindowHost::Window() {
    if (!window_)
        window_ = std::make_unique<CMsgLogDlg>();
    return window_.get();
}

WindowLog::WindowLog() : host_(new LogWindowHost) {
    if (host_->thread() == QThread::currentThread())
        host_->Window();
    else
        QMetaObject::invokeMethod(host_, "Drain", Qt::QueuedConnection);
}

WindowLog::~WindowLog() {
    // The window belongs to the GUI thread; from any other thread it is deleted there.
    if (host_->thread() == QThread::currentThread())
        delete host_;
    else
        host_->deleteLater();
}

std::unique_ptr<LogTarget> MakeLogTarget() {
    // Widgets need a QApplication; a host without one gets the plain store. A bare
    // QCoreApplication runs no widgets either.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::make_unique<HeadlessLog>();
    return std::make_unique<WindowLog>();
}

} // namespace tq::msglog
