#pragma once

// Answers every message with OK and every file choice with nothing, so a benchmark runs
// without a user.

#include "window_classes/dialog_service.h"

namespace tq::setup_program::bench {

class SilentDialogs final : public window_classes::DialogService {
public:
    window_classes::MessageAnswer MessageBox(QWidget*,
                                             const window_classes::MessageRequest&) override {
        return window_classes::MessageAnswer::Ok;
    }
    QString GetOpenFileName(QWidget*, const window_classes::FileRequest&) override { return {}; }
    QString GetSaveFileName(QWidget*, const window_classes::FileRequest&) override { return {}; }
};

} // namespace tq::setup_program::bench
