#include "log_window_host.h"

#include "headless_log.h"

#include <QApplication>
#include <QThread>

namespace message_log {

LogWindowHost::LogWindowHost() {
    QThread* gui = QCoreApplication::instance()->thread();
    if (thread() != gui)
        moveToThread(gui);
}

LogWindowHost::~LogWindowHost() = default;

bool LogWindowHost::onOwnThread() const {
    return QThread::currentThread() == thread();
}

void LogWindowHost::post(LogRow row) {
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(row));
    }
    schedule();
}

void LogWindowHost::postShow() {
    {
        std::lock_guard lock(m_mutex);
        m_showPending = true;
    }
    schedule();
}

void LogWindowHost::schedule() {
    // On the GUI thread the rows go in at once, behind any still queued from other threads.
    if (onOwnThread()) {
        drain();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_drainPosted)
            return;
        m_drainPosted = true;
    }
    // By name, so that the queued call carries nothing but the wake-up: the rows travel
    // under the host's own lock.
    QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
}

void LogWindowHost::drain() {
    std::vector<LogRow> rows;
    bool show = false;
    {
        std::lock_guard lock(m_mutex);
        rows.swap(m_pending);
        std::swap(show, m_showPending);
        m_drainPosted = false;
    }
    CMsgLogDlg* dlg = window();
    dlg->addRows(std::move(rows));
    if (show)
        dlg->makeVisible();
}

CMsgLogDlg* LogWindowHost::window() {
    if (!m_window)
        m_window = std::make_unique<CMsgLogDlg>();
    return m_window.get();
}

WindowLog::WindowLog() : m_host(new LogWindowHost) {
    if (m_host->thread() == QThread::currentThread())
        m_host->window();
    else
        QMetaObject::invokeMethod(m_host, "drain", Qt::QueuedConnection);
}

WindowLog::~WindowLog() {
    // The window belongs to the GUI thread; from any other thread it is deleted there.
    if (m_host->thread() == QThread::currentThread())
        delete m_host;
    else
        m_host->deleteLater();
}

std::unique_ptr<LogTarget> MakeLogTarget() {
    // Widgets need a QApplication; a host without one gets the plain store. A bare
    // QCoreApplication runs no widgets either.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return std::make_unique<HeadlessLog>();
    return std::make_unique<WindowLog>();
}

} // namespace message_log
