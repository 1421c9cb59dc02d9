// Gives the window tests a QApplication on the offscreen platform.
#include <QApplication>

#include <gtest/gtest.h>

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        // Must come before the QApplication is constructed, because Qt picks its platform plugin
        // there.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app_ = new QApplication(argc_, argv_);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    // QApplication keeps references to argc and argv, so they are members that outlive it rather
    // than locals of SetUp.
    int argc_ = 1;
    char name_[16] = "message_log";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
};

// Registered during static initialization, before the tests run; googletest takes ownership of the
// object.
[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
