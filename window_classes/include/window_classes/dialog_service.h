#pragma once

// Message boxes and file dialogs go through one seam, so that tests can answer them and see
// what was asked. The programs use the Qt dialogs; a test installs its own service.

#include <QString>

class QWidget;

namespace tq::window_classes {

enum class MessageIcon { None, Information, Question, Warning, Stop };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MessageAnswer { Ok, Cancel, Yes, No };

struct MessageRequest {
    QString text;
    QString caption;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

// A file dialog: the filter in Qt's form ("Zelka (*.zlk)"), the default suffix without dot.
struct FileRequest {
    QString caption;
    QString directory;
    QString fileName;
    QString filter;
    QString defaultSuffix;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual MessageAnswer MessageBox(QWidget* parent, const MessageRequest& request) = 0;
    // The chosen path, empty when cancelled.
    virtual QString GetOpenFileName(QWidget* parent, const FileRequest& request) = 0;
    virtual QString GetSaveFileName(QWidget* parent, const FileRequest& request) = 0;
};

// The service in use (the Qt dialogs unless one was installed). User-interface thread only.
DialogService& Dialogs();
// Installs a service (null: back to the Qt dialogs); returns the one it replaces. The caller
// keeps ownership.
DialogService* SetDialogService(DialogService* service);

// Shortcut of the common case: a message with OK.
MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon,
                          MessageButtons buttons = MessageButtons::Ok,
                          const QString& caption = QString());

} // namespace tq::window_classes
