/*
 * Gives the program one place to ask for message boxes and file dialogs, with a Qt implementation
 * that can be replaced. Callers go through Dialogs, which returns the installed service or, when
 * there is none, the Qt one. The Qt service translates the request's icon and buttons to Qt
 * values, runs the dialog modally and translates the result back.
 */
#include "window_classes/dialog_service.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace tq::window_classes {

namespace {

QMessageBox::Icon ToQt(MessageIcon icon) {
    switch (icon) {
    case MessageIcon::Information:
        return QMessageBox::Information;
    case MessageIcon::Question:
        return QMessageBox::Question;
    case MessageIcon::Warning:
        return QMessageBox::Warning;
    case MessageIcon::Stop:
        return QMessageBox::Critical;
    case MessageIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons ToQt(MessageButtons buttons) {
    switch (buttons) {
    case MessageButtons::OkCancel:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MessageButtons::YesNo:
        return QMessageBox::Yes | QMessageBox::No;
    case MessageButtons::YesNoCancel:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MessageButtons::Ok:
        break;
    }
    return QMessageBox::Ok;
}

// Takes the value QMessageBox::exec returns, which is the standard button pressed. Whatever is not
// Cancel, Yes or No reads as Ok.
MessageAnswer FromQt(int button) {
    switch (button) {
    case QMessageBox::Cancel:
        return MessageAnswer::Cancel;
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::No:
        return MessageAnswer::No;
    default:
        return MessageAnswer::Ok;
    }
}

class QtDialogService final : public DialogService {
public:
    MessageAnswer MessageBox(QWidget* parent, const MessageRequest& request) override {
        // An empty caption becomes the application's display name, which in Qt is the application
        // name as long as no display name was set.
        QMessageBox box(ToQt(request.icon),
                        request.caption.isEmpty() ? QApplication::applicationDisplayName()
                                                  : request.caption,
                        request.text, ToQt(request.buttons), parent);
        return FromQt(box.exec());
    }

    QString GetOpenFileName(QWidget* parent, const FileRequest& request) override {
        return Run(parent, request, QFileDialog::AcceptOpen);
    }

    QString GetSaveFileName(QWidget* parent, const FileRequest& request) override {
        return Run(parent, request, QFileDialog::AcceptSave);
    }

private:
    static QString Run(QWidget* parent, const FileRequest& request, QFileDialog::AcceptMode mode) {
        QFileDialog dialog(parent, request.caption, request.directory, request.filter);
        dialog.setAcceptMode(mode);
        // Opening demands a file that exists, while saving must also accept a name not yet on
        // disk.
        dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile
                                                           : QFileDialog::AnyFile);
        dialog.setDefaultSuffix(request.defaultSuffix);
        if (!request.fileName.isEmpty()) {
            dialog.selectFile(request.fileName);
        }
        // A cancelled dialog gives an empty string, which callers have to tell apart from a path.
        // The check for an empty list must come before constFirst, which needs at least one
        // element.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
            return {};
        }
        return dialog.selectedFiles().constFirst();
    }
};

QtDialogService& QtDialogs() {
    static QtDialogService service;
    return service;
}

// Null stands for the Qt service. The pointer does not own its target, so an installed service
// must outlive its use here.
DialogService* g_service = nullptr;

} // namespace

DialogService& Dialogs() {
    return g_service != nullptr ? *g_service : QtDialogs();
}

// Returns what was installed before, so a caller can put it back later; a null result passed back
// in restores the Qt service.
DialogService* SetDialogService(DialogService* service) {
    DialogService* previous = g_service;
    g_service = service;
    return previous;
}

MessageAnswer ShowMessage(QWidget* parent, const QString& text, MessageIcon icon,
                          MessageButtons buttons, const QString& caption) {
    // The request takes text, caption, icon and buttons in that order, unlike this function's own
    // parameters, where the caption comes last.
    return Dialogs().MessageBox(parent, MessageRequest{text, caption, icon, buttons});
}

} // namespace tq::window_classes
