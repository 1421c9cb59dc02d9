#include "window_classes/app_base.h"

#include "window_classes/resources.h"

#include <clocale>

namespace tq::window_classes {

CWinAppBase::CWinAppBase(int& argc, char** argv, const QString& documentString,
                         const QString& appTitle, const QString& helpFile)
    : app_(std::make_unique<QApplication>(argc, argv)), documentString_(documentString),
      appTitle_(appTitle), helpFilePath_(GetProgramDirectory() + helpFile) {
    // Qt takes the C library's locale from the environment; numbers in files, on the wire
    // and in the servers loaded into this process are read and written in the C form.
    std::setlocale(LC_NUMERIC, "C");
    InitResources();
    // No display name: the platform would append it to every window title and caption.
    QApplication::setApplicationName(appTitle_);
    profile_.emplace(QString(), appTitle_);
}

CWinAppBase::~CWinAppBase() = default;

QString CWinAppBase::GetProgramDirectory() {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/');
}

QString CWinAppBase::GetMainTitle() const {
    return documentString_.section(QLatin1Char('\n'), 0, 0);
}

void CWinAppBase::SetRegistryKey(const QString& key) {
    profile_.emplace(key, appTitle_);
}

int CWinAppBase::Run() {
    if (!InitInstance()) {
        return ExitInstance();
    }
    QApplication::exec();
    // What follows (ports closed, files released) may take a moment: a new start waits for it.
    singleInstance_.StopListening();
    return ExitInstance();
}

} // namespace tq::window_classes
