// The application base in a process of its own: it creates the one QApplication.
#include "window_classes/app_base.h"

#include <test_support/comma_locale.h>

#include <QGuiApplication>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>

namespace tq::window_classes {
namespace {

class EmptyApp final : public CWinAppBase {
public:
    EmptyApp(int& argc, char** argv)
        : CWinAppBase(argc, argv, "Main Title\n\nDoc\nFiles (*.zlk)", "Zelka VRP", "Wx31.chm") {}
    bool InitInstance() override { return false; }
};

TEST(AppBaseTest, NumbersStayInTheCFormAndNamesComeFromTheStrings) {
    tq::test_support::CommaLocale comma;
    if (const auto why = comma.enter()) {
        GTEST_SKIP() << *why;
    }
    setenv("LC_ALL", "de_DE.UTF-8", 1);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int argc = 1;
    char name[] = "app_base_test";
    char* argv[] = {name, nullptr};
    EmptyApp app(argc, argv);
    unsetenv("LC_ALL");
    EXPECT_STREQ(std::localeconv()->decimal_point, ".");
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", 1.5);
    EXPECT_STREQ(text, "1.50");

    EXPECT_EQ(app.GetMainTitle(), "Main Title");
    // No display name is set (the platform appends one to every title): the display name
    // follows the application's name.
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "Zelka VRP");
    QGuiApplication::setApplicationName("renamed");
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), "renamed");
    QGuiApplication::setApplicationName("Zelka VRP");
    EXPECT_TRUE(CWinAppBase::GetProgramDirectory().endsWith('/'));
    EXPECT_EQ(app.GetHelpFilePath(), CWinAppBase::GetProgramDirectory() + "Wx31.chm");
    EXPECT_EQ(app.GetProfile().Root(), "Software\\Zelka VRP");
    app.SetRegistryKey("T&Q\\Zelka VRP");
    EXPECT_EQ(app.GetProfile().Root(), "Software\\T&Q\\Zelka VRP\\Zelka VRP");
    EXPECT_EQ(app.Run(), 0);
}

} // namespace
} // namespace tq::window_classes
