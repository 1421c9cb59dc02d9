#pragma once

// CSingleInstance: keeps a program to one running instance per user. The guard is a lock file
// in the user's runtime folder (a lock of a process that died is taken over, so a crashed
// instance never blocks the next start) and a local socket on which a second start asks the
// running instance to raise its window.

#include <QLocalServer>
#include <QLockFile>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

namespace tq::window_classes {

class CSingleInstance : public QObject {
    Q_OBJECT

public:
    explicit CSingleInstance(QObject* parent = nullptr);
    ~CSingleInstance() override;

    // The guard's name is the first line of documentString followed by " Class". True when
    // this is the only instance. False when another instance runs (it is asked to raise its
    // window; nothing is shown here) or when the guard cannot be set up ("Failed to register
    // window class!" is shown). An instance that no longer answers (it is closing) is waited
    // for; when it does not end in time, a message says so.
    bool Create(const QString& documentString);
    // Takes no more raise requests (the instance is closing); the guard stays until it goes.
    void StopListening();
    QString GetClassName() const { return className_; }

    // The window raised when another start asks for it.
    void SetMainWindow(QWidget* window) { mainWindow_ = window; }

    // The folder of the guard's files (the user's runtime folder).
    static QString GuardDirectory();

signals:
    // Another start asked for the window (after it was raised); overModal tells whether a
    // modal dialog was raised over it.
    void raiseRequested(bool overModal);

private:
    void OnConnection();
    void RaiseMainWindow();

    QString className_;
    std::unique_ptr<QLockFile> lock_;
    QLocalServer server_;
    QPointer<QWidget> mainWindow_;
};

} // namespace tq::window_classes
