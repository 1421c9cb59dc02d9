#pragma once

// A dialog service for tests: records every request and answers from a queue (OK, or an empty
// path, when the queue is empty). Installed for the lifetime of the object.

#include "window_classes/dialog_service.h"

#include <deque>
#include <vector>

namespace tq::window_classes::testing {

class ScriptedDialogs final : public DialogService {
public:
    ScriptedDialogs() : previous_(SetDialogService(this)) {}
    ~ScriptedDialogs() override { SetDialogService(previous_); }
    ScriptedDialogs(const ScriptedDialogs&) = delete;
    ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

    MessageAnswer MessageBox(QWidget*, const MessageRequest& request) override {
        messages.push_back(request);
        if (answers.empty()) {
            return MessageAnswer::Ok;
        }
        const MessageAnswer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    QString GetOpenFileName(QWidget*, const FileRequest& request) override {
        return NextPath(request);
    }
    QString GetSaveFileName(QWidget*, const FileRequest& request) override {
        return NextPath(request);
    }

    std::vector<MessageRequest> messages;
    std::vector<FileRequest> fileRequests;
    std::deque<MessageAnswer> answers;
    std::deque<QString> paths;

private:
    QString NextPath(const FileRequest& request) {
        fileRequests.push_back(request);
        if (paths.empty()) {
            return {};
        }
        QString path = paths.front();
        paths.pop_front();
        return path;
    }

    DialogService* previous_;
};

} // namespace tq::window_classes::testing
