// Quitting while a port is still being discovered, against a simulated chain: the program ends
// promptly, and a start right after it shows its window.

#include "chain_fixture.h"
#include "startup_driver.h"

#include "app/program_document.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <stdlib.h>

namespace tq::setup_program::app {
namespace {

using device_model::test::PrivateHome;
using device_model::test::SimulatedChain;

// Keeps the program off the real display and gives it runtime and device folders of its own. Both
// applications of the test share them.
class Shutdown : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("XDG_RUNTIME_DIR", runtime_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_DEV_DIR", devices_.path().toLocal8Bit().constData(), 1);
        setenv("TQ_SYS_TTY_DIR", devices_.path().toLocal8Bit().constData(), 1);
    }

    PrivateHome home_;
    QTemporaryDir runtime_;
    QTemporaryDir devices_;
    // Members rather than temporaries, because QApplication keeps using argc and argv for as long
    // as it lives.
    int argc_ = 1;
    char name_[16] = "TQZelkaVRP";
    char* argv_[2] = {name_, nullptr};
};

TEST_F(Shutdown, QuittingDuringADiscoveryEndsPromptlyAndTheNextStartShowsItsWindow) {
    SimulatedChain chain(sim::ZelkaChainOptions::Uniform(3, {"CC1", "P1"}));
    QElapsedTimer closing;
    bool closedWhileProbing = false;
    {
        // The block ends the first application before the second is made. The driver is destroyed
        // before the application it refers to.
        CTQZelkaVRPApp app(argc_, argv_, CreateProgramDocument);
        StartUpDriver driver(app, {chain.PortNumber()}, {});
        QTimer watch;
        QElapsedTimer waited;
        waited.start();
        QObject::connect(&watch, &QTimer::timeout, [&] {
            CTQZelkaVRPDoc* doc = driver.Document();
            // If the discovery does not begin within 30 seconds the window is closed anyway, so
            // the test fails at closedWhileProbing instead of hanging.
            if (waited.elapsed() > 30000) {
                watch.stop();
                app.GetMainFrame()->close();
                return;
            }
            // The discovery has begun on the line: the probe was started off this thread.
            if (doc != nullptr && doc->IsPortProbing(chain.PortNumber()) && doc->IsLineIdle() &&
                chain.LogSize() > 0) {
                // Stopped before closing, so that a later tick cannot restart the clock or close
                // the window a second time.
                watch.stop();
                closedWhileProbing = true;
                closing.start();
                app.GetMainFrame()->close();
            }
        });
        watch.start(5);
        EXPECT_EQ(app.Run(), 0);
    }
    ASSERT_TRUE(closedWhileProbing);
    // The time covers the close request, the return of Run and the destruction of the driver and
    // the application, since the clock is read after the block.
    const qint64 closedMs = closing.elapsed();
    EXPECT_LT(closedMs, 3000) << "the program took " << closedMs << " ms to end";

    // This start looks in the same runtime folder, so a single-instance guard still held by the
    // first would keep it from showing its window.
    CTQZelkaVRPApp again(argc_, argv_, CreateProgramDocument);
    bool shown = false;
    QTimer next;
    QObject::connect(&next, &QTimer::timeout, [&] {
        // No driver answers the port choice here. The dialog runs its own event loop, in which
        // this timer still ticks; the window is looked at only on a tick that finds no dialog
        // open.
        if (QWidget* dialog = QApplication::activeModalWidget()) {
            dialog->close(); // the port choice, cancelled
            return;
        }
        if (again.GetMainFrame() != nullptr && again.GetMainFrame()->isVisible()) {
            next.stop();
            shown = true;
            again.GetMainFrame()->close();
        }
    });
    next.start(5);
    again.Run();
    EXPECT_TRUE(shown);
}

} // namespace
} // namespace tq::setup_program::app
