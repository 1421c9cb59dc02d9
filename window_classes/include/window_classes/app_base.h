#pragma once

// The application base of the desktop programs: the Qt application in the C numeric locale,
// the program folder and help file, the single-instance guard, the profile of the program's
// settings, and command handling of its own. The program's start-up order is its own
// InitInstance.

#include "window_classes/command_target.h"
#include "window_classes/profile.h"
#include "window_classes/single_instance.h"

#include <QApplication>
#include <QString>

#include <memory>
#include <optional>

namespace tq::window_classes {

class CWinAppBase : public CCmdTarget {
public:
    // documentString: the document template's text, whose first line is the main window's
    // title; appTitle: the application title (the last key of the settings); helpFile: a file
    // name beside the program.
    CWinAppBase(int& argc, char** argv, const QString& documentString, const QString& appTitle,
                const QString& helpFile);
    ~CWinAppBase() override;
    CWinAppBase(const CWinAppBase&) = delete;
    CWinAppBase& operator=(const CWinAppBase&) = delete;

    // The folder of the running program, with a trailing separator.
    static QString GetProgramDirectory();

    QApplication& GetApplication() { return *app_; }
    const QString& GetDocumentString() const { return documentString_; }
    // The first line of the document string.
    QString GetMainTitle() const;
    const QString& GetAppTitle() const { return appTitle_; }
    const QString& GetHelpFilePath() const { return helpFilePath_; }
    CSingleInstance& GetSingleInstance() { return singleInstance_; }

    // The settings live below HKEY_CURRENT_USER\Software\<key>\<application title>.
    void SetRegistryKey(const QString& key);
    // The profile (the application title's own key until SetRegistryKey is called).
    const Profile& GetProfile() const { return *profile_; }

    // Start-up: true to run, false to end at once (exit code 0).
    virtual bool InitInstance() = 0;
    virtual int ExitInstance() { return 0; }
    // InitInstance, the event loop, ExitInstance; the process's exit code.
    int Run();

private:
    std::unique_ptr<QApplication> app_;
    QString documentString_;
    QString appTitle_;
    QString helpFilePath_;
    CSingleInstance singleInstance_;
    std::optional<Profile> profile_;
};

} // namespace tq::window_classes
