#include "window_classes/single_instance.h"

#include "window_classes/dialog_service.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

namespace tq::window_classes {

namespace {

constexpr int kConnectTimeoutMs = 2000;
// How long a start waits for an instance that is closing (it ends its ports' work first).
constexpr int kWaitForClosingMs = 15000;
const QByteArray kRaiseRequest = "raise\n";

QString GuardBaseName(const QString& className) {
    // The name holds blanks and '&'; file names get its hash.
    const QByteArray hash =
        QCryptographicHash::hash(className.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("tq-") + QString::fromLatin1(hash.left(24));
}

} // namespace

CSingleInstance::CSingleInstance(QObject* parent) : QObject(parent) {
    connect(&server_, &QLocalServer::newConnection, this, &CSingleInstance::OnConnection);
}

CSingleInstance::~CSingleInstance() {
    server_.close();
    if (lock_ != nullptr) {
        lock_->unlock();
    }
}

QString CSingleInstance::GuardDirectory() {
    // Per user: the runtime folder is the user's own (mode 0700).
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty()) {
        folder = QDir::tempPath() + QStringLiteral("/tq-runtime-") + qEnvironmentVariable("USER");
    }
    return folder;
}

bool CSingleInstance::Create(const QString& documentString) {
    className_ = documentString.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(" Class");
    const QString folder = GuardDirectory();
    const QString base = QDir(folder).filePath(GuardBaseName(className_));
    const auto fail = [this] {
        lock_.reset();
        ShowMessage(nullptr, QStringLiteral("Failed to register window class!"), MessageIcon::Stop);
        return false;
    };
    if (!QDir().mkpath(folder)) {
        return fail();
    }
    lock_ = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
    // Only a dead owner makes a lock stale, never its age: the first instance may run for days.
    lock_->setStaleLockTime(0);
    if (!lock_->tryLock(0)) {
        const QLockFile::LockError error = lock_->error();
        lock_.reset();
        if (error != QLockFile::LockFailedError) {
            return fail();
        }
        // Another instance runs: ask it to come to the front. One that does not listen is
        // closing (or still starting): wait until it ends or answers.
        QDeadlineTimer deadline(kWaitForClosingMs);
        for (;;) {
            QLocalSocket socket;
            socket.connectToServer(base + QStringLiteral(".socket"));
            if (socket.waitForConnected(kConnectTimeoutMs)) {
                socket.write(kRaiseRequest);
                socket.waitForBytesWritten(kConnectTimeoutMs);
                socket.disconnectFromServer();
                return false;
            }
            lock_ = std::make_unique<QLockFile>(base + QStringLiteral(".lock"));
            lock_->setStaleLockTime(0);
            if (lock_->tryLock(200)) {
                break;
            }
            lock_.reset();
            if (deadline.hasExpired()) {
                ShowMessage(nullptr,
                            QApplication::applicationName() +
                                QStringLiteral(" is still running and does not answer. Start it "
                                               "again when it has ended."),
                            MessageIcon::Warning);
                return false;
            }
        }
    }
    // A socket left by a crashed instance is ours to replace now that we hold the lock.
    QLocalServer::removeServer(base + QStringLiteral(".socket"));
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(base + QStringLiteral(".socket"))) {
        return fail();
    }
    return true;
}

void CSingleInstance::StopListening() {
    // A start from now on waits for the lock instead of raising a window about to go.
    server_.close();
}

void CSingleInstance::OnConnection() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        const auto read = [this, socket] {
            if (socket->canReadLine() && socket->readLine() == kRaiseRequest) {
                RaiseMainWindow();
            }
        };
        connect(socket, &QLocalSocket::readyRead, this, read);
        read();
    }
}

void CSingleInstance::RaiseMainWindow() {
    // A modal dialog (the port selection at start) stays in front of the window it belongs to.
    QPointer<QWidget> modal = QApplication::activeModalWidget();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (modal == nullptr && top->isVisible() && top->windowModality() != Qt::NonModal) {
            modal = top;
        }
    }
    const bool overModal = modal != nullptr;
    if (QWidget* window = mainWindow_) {
        // Restored as the platform's restore does: minimised comes back to what it was before
        // (maximised too), maximised comes back to normal. The state is changed in place: a
        // hide and show would take a modal dialog of the window down with it.
        const Qt::WindowStates state = window->windowState();
        if ((state & Qt::WindowMinimized) != 0) {
            window->setWindowState(state & ~Qt::WindowMinimized);
        } else if ((state & Qt::WindowMaximized) != 0) {
            window->setWindowState(state & ~Qt::WindowMaximized);
        }
        if (window->isVisible()) {
            window->raise();
            window->activateWindow();
            // Window managers may refuse to hand over the focus; then at least ask for attention.
            QApplication::alert(window);
        }
    }
    if (modal != nullptr) {
        modal->raise();
        modal->activateWindow();
    }
    emit raiseRequested(overModal);
}

} // namespace tq::window_classes
