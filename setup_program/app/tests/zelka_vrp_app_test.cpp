// The program's start-up in a process of its own (the application creates the QApplication).

#include "fake_frame_document.h"
#include "temp_registry.h"

#include "app/zelka_vrp_app.h"

#include "window_classes/port_selection_dlg.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace tq::setup_program::app {
namespace {

using frame::testing::FakeFrameDocument;

class StartUp : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The guard's folder and the serial devices of the test's own.
        ASSERT_TRUE(runtime_.isValid());
        setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_DEV_DIR", devices_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_SYS_TTY_DIR", devices_.path().toLocal8Bit().constData(), 1);
    }

    window_classes::testing::TempRegistryFolder registry_;
    QTemporaryDir runtime_;
    QTemporaryDir devices_;
    // Kept in the fixture because QApplication refers to argc and argv throughout its life; the
    // null entry ends the list as it does for main.
    int argc_ = 1;
    char name_[16] = "TQZelkaVRP";
    char* argv_[2] = {name_, nullptr};
};

TEST_F(StartUp, ARootObjectThatCannotBeCreatedEndsTheProcessWithMinusOne) {
    // The empty result stands for a root object that could not be created. Run then returns the
    // failure code without having made a main frame.
    CTQZelkaVRPApp app(argc_, argv_, [] { return std::optional<ProgramDocument>(); });
    EXPECT_EQ(app.Run(), kRootFailureExitCode);
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    // The settings path is in place even though the start failed. The name appears twice because
    // the registry key ends in the same text as the title.
    EXPECT_EQ(app.GetProfile().Root(), "Software\\T&Q\\Zelka VRP\\Zelka VRP");
}

TEST_F(StartUp, FrameComesUpAndThePortChoiceMayBeCancelled) {
    FakeFrameDocument* state = nullptr;
    bool attached = false;
    CTQZelkaVRPApp app(argc_, argv_, [&] {
        auto fake = std::make_unique<FakeFrameDocument>();
        // Taken before the move below hands the fake to the application. The pointer is only
        // borrowed, so it may be read just while app lives.
        state = fake.get();
        return std::optional<ProgramDocument>(
            ProgramDocument{std::make_unique<window_classes::CDocument>(),
                            std::move(fake),
                            [&](frame::CMainFrame&) { attached = true; },
                            {}});
    });
    bool dialogSeen = false;
    bool frameBehindDialog = false;
    // Queued before Run, so it fires once an event loop turns, which is expected to be that of the
    // modal port choice. What it sees is kept in flags and checked after Run.
    QTimer::singleShot(0, [&] {
        auto* dialog =
            qobject_cast<window_classes::CPortSelectionDlg*>(QApplication::activeModalWidget());
        dialogSeen = dialog != nullptr;
        frameBehindDialog = app.GetMainFrame() != nullptr && app.GetMainFrame()->isVisible();
        if (dialog != nullptr) {
            // Rejecting is the user's cancel: no port is chosen, so the fake's list of added ports
            // must stay empty.
            dialog->reject();
        }
        // Put off to a later turn of the event loop, so that the dialog can end before the main
        // window is checked and closed.
        QTimer::singleShot(0, [&] {
            // A failed ASSERT leaves only this lambda, not the test, so the same pointer is
            // checked again after Run.
            ASSERT_NE(app.GetMainFrame(), nullptr);
            EXPECT_TRUE(app.GetMainFrame()->isVisible());
            app.GetMainFrame()->close();
        });
    });
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(dialogSeen);
    EXPECT_TRUE(frameBehindDialog);
    EXPECT_TRUE(attached);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->added.empty());
    ASSERT_NE(app.GetMainFrame(), nullptr);
    // The title is kDocumentString up to its first line break; the guard's class name below is
    // that title with " Class" added.
    EXPECT_EQ(app.GetMainFrame()->windowTitle(),
              "Tavlund & Qorr Zelka Setup & Control Software Type Wx31");
    EXPECT_EQ(app.GetSingleInstance().GetClassName(),
              "Tavlund & Qorr Zelka Setup & Control Software Type Wx31 Class");
    // Closing asked for the changed files and saved the splitter sizes.
    EXPECT_EQ(state->calls, std::vector<std::string>{"SaveModifiedFiles"});
    // The default of 0 comes back when nothing was stored, so any other value shows that the width
    // was written.
    EXPECT_NE(app.GetProfile().GetProfileInt("Splitter", "ColWidth", 0), 0);
}

} // namespace
} // namespace tq::setup_program::app
