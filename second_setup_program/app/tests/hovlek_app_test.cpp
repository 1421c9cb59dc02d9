// The second program's start-up in a process of its own (the application creates the
// QApplication): the names, the settings key, the port choice, the guard against a second
// start, the help commands and what a restart brings back.

#include "frame_fixture.h"
#include "temp_registry.h"

#include "second_setup_program/frame_ids.h"
#include "second_setup_program/hovlek_app.h"

#include "window_classes/port_selection_dlg.h"
#include "window_classes/tab_wnd.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>

namespace tq::second_setup_program {
namespace {

using namespace frame_ids;

using testing::FakeFrameDocument;

// Bounds each wait on the second process, so that a hang fails the test instead of blocking it.
constexpr int kBoundMs = 30000;

class HovlekStartUp : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // The guard's folder and the serial devices of the test's own.
        ASSERT_TRUE(runtime_.isValid());
        // The XDG convention asks for a runtime folder that its owner alone can use.
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
        // Both variables name the same folder, which stays empty, so the machine's own ports play
        // no part.
        setenv("TQ_DEV_DIR", devices_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_SYS_TTY_DIR", devices_.path().toLocal8Bit().constData(), 1);
    }

    // An application on a fake document; the state is the fake's.
    CTQZelkaVRPApp::DocumentFactory FakeDocument() {
        // The fake is owned by the returned ProgramDocument and state_ only watches it, so state_
        // may be read only while the application lives. The pointer is taken before the move,
        // which empties the local one.
        return [this] {
            auto fake = std::make_unique<FakeFrameDocument>();
            state_ = fake.get();
            return std::optional<ProgramDocument>(ProgramDocument{
                std::make_unique<window_classes::CDocument>(), std::move(fake), {}, {}});
        };
    }

    // Runs the application; during runs once the port choice is open (the frame behind it),
    // then the choice is cancelled, after runs and the frame is closed.
    int RunWithPortChoice(CTQZelkaVRPApp& app, const std::function<void()>& during,
                          const std::function<void()>& after) {
        // Posted before Run, the callback waits for the first event loop. That is expected to be
        // the port choice's own loop, which is why the dialog can be found as the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto* dialog =
                qobject_cast<window_classes::CPortSelectionDlg*>(QApplication::activeModalWidget());
            portChoiceSeen_ = dialog != nullptr;
            frameBehindChoice_ = app.GetMainFrame() != nullptr && app.GetMainFrame()->isVisible();
            if (during) {
                during();
            }
            // Without a dialog the sequence still goes on to close the frame, and the flag reports
            // the miss.
            if (dialog != nullptr) {
                dialog->reject();
            }
            // A second shot lets the rejected dialog leave its own event loop before the frame is
            // examined and closed.
            QTimer::singleShot(0, [&] {
                if (app.GetMainFrame() == nullptr) {
                    return;
                }
                if (after) {
                    after();
                }
                app.GetMainFrame()->close();
            });
        });
        return app.Run();
    }

    // As members, the registry and folders are in place before a test creates its application and
    // remain until after it is destroyed, which the restart test relies on.
    window_classes::testing::TempRegistryFolder registry_;
    QTemporaryDir runtime_;
    QTemporaryDir devices_;
    FakeFrameDocument* state_ = nullptr;
    bool portChoiceSeen_ = false;
    bool frameBehindChoice_ = false;
    // QApplication keeps referring to argc and argv for its whole life, so they live in the
    // fixture, which outlasts the application of each test. The name is a writable array because
    // argv takes char*.
    int argc_ = 1;
    char name_[16] = "Hovlek";
    char* argv_[2] = {name_, nullptr};
};

// An empty optional from the factory stands for the failed controller. The profile root is put
// together from the registry key and the title: "T&Q" and "Hovlek" give Software\T&Q\Hovlek.
TEST_F(HovlekStartUp, AControllerThatCannotBeCreatedEndsTheProcessWithMinusOne) {
    CTQZelkaVRPApp app(argc_, argv_, [] { return std::optional<ProgramDocument>(); });
    EXPECT_EQ(app.Run(), kRootFailureExitCode);
    EXPECT_EQ(app.GetMainFrame(), nullptr);
    EXPECT_EQ(app.GetProfile().Root(), "Software\\T&Q\\Hovlek");
}

TEST_F(HovlekStartUp, TheFrameComesUpBehindThePortChoiceWhichMayBeCancelled) {
    CTQZelkaVRPApp app(argc_, argv_, FakeDocument());
    int tabs = 0;
    QString firstTab;
    EXPECT_EQ(RunWithPortChoice(app, {},
                                [&] {
                                    // Read while the frame is still open, as it is closed right
                                    // after this callback.
                                    window_classes::CTabWnd* tabWnd =
                                        app.GetMainFrame()->RightPane()->GetTabWnd();
                                    tabs = tabWnd->GetTabCount();
                                    firstTab = tabWnd->GetTab(tabWnd->GetCurrentTab()).caption;
                                }),
              0);
    EXPECT_TRUE(portChoiceSeen_);
    EXPECT_TRUE(frameBehindChoice_);
    ASSERT_NE(state_, nullptr);
    // A cancelled choice must not add a port to the document.
    EXPECT_TRUE(state_->added.empty());
    EXPECT_EQ(tabs, 2);
    EXPECT_EQ(firstTab, "Transducer Setup");
    ASSERT_NE(app.GetMainFrame(), nullptr);
    // The title is the part of kDocumentString before its first line break, and the guard's class
    // name is that title followed by " Class".
    EXPECT_EQ(app.GetMainFrame()->windowTitle(),
              "Tavlund & Qorr Setup & Control Software Type Hovlek for Type Rv40");
    EXPECT_EQ(app.GetSingleInstance().GetClassName(),
              "Tavlund & Qorr Setup & Control Software Type Hovlek for Type Rv40 Class");
    EXPECT_EQ(app.GetHelpFilePath(),
              window_classes::CWinAppBase::GetProgramDirectory() + QStringLiteral("Hovlek.chm"));
    // Closing asked for the changed files and kept the splitter sizes.
    EXPECT_EQ(state_->calls, std::vector<std::string>{"SaveModifiedFiles"});
    EXPECT_NE(app.GetProfile().GetProfileInt("Splitter", "ColWidth", 0), 0);
}

TEST_F(HovlekStartUp, ASecondStartEndsAtOnceAndRaisesTheFirst) {
    CTQZelkaVRPApp app(argc_, argv_, FakeDocument());
    QSignalSpy raised(&app.GetSingleInstance(), &window_classes::CSingleInstance::raiseRequested);
    // Starts at a value other than the expected 0, so an exit code that was never read cannot
    // pass.
    int secondExit = -2;
    bool secondEnded = false;
    RunWithPortChoice(app,
                      [&] {
                          QProcess second;
                          // The child process inherits the environment set in SetUp, so both
                          // starts meet at the same guard folder.
                          second.start(QStringLiteral(TQ_HOVLEK_PATH), {});
                          // A failed ASSERT leaves only this lambda. The test still fails
                          // afterwards, as secondEnded stays false.
                          ASSERT_TRUE(second.waitForStarted(kBoundMs));
                          // The first instance answers while the second one waits for it.
                          QDeadlineTimer deadline(kBoundMs);
                          // Blocking in waitForFinished alone would starve the first instance's
                          // event loop, and the second start would wait for an answer. Short turns
                          // of both keep the two going.
                          while (second.state() != QProcess::NotRunning && !deadline.hasExpired()) {
                              QApplication::processEvents(QEventLoop::AllEvents, 50);
                              second.waitForFinished(10);
                          }
                          secondEnded = second.state() == QProcess::NotRunning;
                          secondExit = second.exitCode();
                          // The signal may come after the second process has ended, so it gets a
                          // fresh time limit of its own.
                          deadline = QDeadlineTimer(kBoundMs);
                          while (raised.isEmpty() && !deadline.hasExpired()) {
                              QApplication::processEvents(QEventLoop::AllEvents, 50);
                          }
                      },
                      {});
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(secondExit, 0);
    ASSERT_EQ(raised.size(), 1);
    // The port choice was open over the frame when the second start came.
    EXPECT_TRUE(raised.at(0).at(0).toBool());
}

TEST_F(HovlekStartUp, HelpSaysThatNoHelpFileIsInstalled) {
    window_classes::testing::ScriptedDialogs dialogs;
    CTQZelkaVRPApp app(argc_, argv_, FakeDocument());
    // With a help file present the commands would try to open it and no message would appear.
    ASSERT_FALSE(QFileInfo(app.GetHelpFilePath()).exists());
    RunWithPortChoice(app, {}, [&] {
        // Each of the three commands must lead to OpenHelp and leave one message, hence the count
        // of three below.
        for (const int id : {ID_HELP, ID_HELP_FINDER, ID_DEFAULT_HELP}) {
            app.GetMainFrame()->Router().Execute(id);
        }
    });
    ASSERT_EQ(dialogs.messages.size(), 3U);
    for (const auto& message : dialogs.messages) {
        EXPECT_EQ(message.text, app.NoHelpFileText());
        EXPECT_TRUE(message.text.contains(QStringLiteral("Hovlek.chm")));
    }
}

// The first application sits in a block of its own, because Qt allows one QApplication at a time
// and the sizes must be stored before the second one starts.
TEST_F(HovlekStartUp, PlacementAndSplitterSizesComeBackAfterARestart) {
    const QRect placed(QPoint(40, 30), QSize(900, 600));
    QList<int> columns;
    QList<int> rows;
    {
        CTQZelkaVRPApp app(argc_, argv_, FakeDocument());
        RunWithPortChoice(app, {}, [&] {
            CMainFrame& frame = *app.GetMainFrame();
            frame.setGeometry(placed);
            // Lets the new geometry reach the splitters, so that the totals below are those of the
            // resized frame.
            QApplication::processEvents();
            const auto total = [](const QSplitter* splitter) {
                return splitter->sizes().value(0) + splitter->sizes().value(1);
            };
            // Keeping the sum unchanged stops QSplitter from rescaling the panes: sizes of 300 and
            // 600 become 230 and 670, still 900 together.
            frame.OuterSplitter()->setSizes({230, total(frame.OuterSplitter()) - 230});
            frame.InnerSplitter()->setSizes({170, total(frame.InnerSplitter()) - 170});
            // The sizes are read back, since QSplitter may adjust the requested ones to the panes'
            // minimum sizes.
            columns = frame.OuterSplitter()->sizes();
            rows = frame.InnerSplitter()->sizes();
        });
    }
    CTQZelkaVRPApp again(argc_, argv_, FakeDocument());
    QRect geometry;
    QList<int> columnsAgain;
    QList<int> rowsAgain;
    RunWithPortChoice(again, {}, [&] {
        CMainFrame& frame = *again.GetMainFrame();
        geometry = frame.geometry();
        columnsAgain = frame.OuterSplitter()->sizes();
        rowsAgain = frame.InnerSplitter()->sizes();
    });
    // The frame's size is compared but not its position. For each splitter the first pane is
    // enough, as the second takes the rest.
    EXPECT_EQ(geometry.size(), placed.size());
    EXPECT_EQ(columnsAgain.value(0), columns.value(0));
    EXPECT_EQ(rowsAgain.value(0), rows.value(0));
}

} // namespace
} // namespace tq::second_setup_program
