// Gives the window tests a QApplication on the offscreen platform, the C numeric locale, the
// pictures, and a registry folder of the test process's own.
#include "temp_registry.h"

#include "window_classes/resources.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <clocale>

namespace {

class GuiEnvironment : public testing::Environment {
public:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        registry_.emplace();
        app_ = new QApplication(argc_, argv_);
        std::setlocale(LC_NUMERIC, "C");
        tq::window_classes::InitResources();
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
        registry_.reset();
    }

private:
    int argc_ = 1;
    char name_[16] = "window_classes";
    char* argv_[2] = {name_, nullptr};
    QApplication* app_ = nullptr;
    std::optional<tq::window_classes::testing::TempRegistryFolder> registry_;
};

[[maybe_unused]] testing::Environment* const kEnvironment =
    testing::AddGlobalTestEnvironment(new GuiEnvironment);

} // namespace
