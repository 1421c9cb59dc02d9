/*
 * Starts a probe program as separate processes and follows their output to check that one instance
 * runs at a time. A later start ends and raises the first window, unless the first was killed or
 * is closing, in which case the later one takes over. All processes of a test share a temporary
 * runtime directory, where the lock lies, so tests do not meet each other's instances. The last
 * test uses the guard directly in the test process.
 */
#include "temp_registry.h"

#include "window_classes/single_instance.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace tq::window_classes {
namespace {

// An upper bound for a hanging process; the waits return as soon as their condition is met.
constexpr int kBoundMs = 30000;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(runtime_.isValid());
        // The XDG rules require the runtime directory to be accessible to its owner alone.
        QFile::setPermissions(runtime_.path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment_.insert("XDG_RUNTIME_DIR", runtime_.path());
        environment_.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override {
        // The first instance runs until it is stopped, so a probe left alone would outlive the
        // test.
        for (auto& process : processes_) {
            process->kill();
            process->waitForFinished(kBoundMs);
        }
    }

    // The fixture owns the process; the returned pointer stays valid when later starts grow the
    // vector. The environment is handed over here, so changes to environment_ reach only processes
    // started afterwards.
    QProcess* Start() {
        processes_.push_back(std::make_unique<QProcess>());
        QProcess* process = processes_.back().get();
        process->setProcessEnvironment(environment_);
        process->setProgram(QCoreApplication::applicationDirPath() + "/single_instance_probe");
        process->start();
        EXPECT_TRUE(process->waitForStarted(kBoundMs));
        return process;
    }

    // Waits for a whole line of output.
    static QString ReadLine(QProcess* process) {
        QDeadlineTimer deadline(kBoundMs);
        // Output may arrive in pieces, so this waits in short steps until a line is complete. A
        // process that has ended stops the wait early; the result is then whatever is left,
        // possibly empty.
        while (!process->canReadLine() && !deadline.hasExpired() &&
               process->state() != QProcess::NotRunning) {
            process->waitForReadyRead(100);
        }
        return QString::fromUtf8(process->readLine()).trimmed();
    }

    QTemporaryDir runtime_;
    QProcessEnvironment environment_ = QProcessEnvironment::systemEnvironment();
    std::vector<std::unique_ptr<QProcess>> processes_;
};

TEST_F(SingleInstanceTest, ASecondStartExitsAndRaisesTheFirst) {
    QProcess* first = Start();
    ASSERT_EQ(ReadLine(first), "first");
    QProcess* second = Start();
    ASSERT_TRUE(second->waitForFinished(kBoundMs));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardOutput()).trimmed(), "second");
    // The probe shows its window minimised, so "normal" proves that the request restored it.
    EXPECT_EQ(ReadLine(first), "raised normal");
    EXPECT_EQ(first->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, AKilledFirstInstanceDoesNotBlockTheNext) {
    QProcess* first = Start();
    ASSERT_EQ(ReadLine(first), "first");
    first->kill();
    ASSERT_TRUE(first->waitForFinished(kBoundMs));
    // Its lock and socket are left behind.
    EXPECT_FALSE(QDir(runtime_.path()).entryList({"tq-*.lock"}, QDir::Files).isEmpty());
    QProcess* next = Start();
    EXPECT_EQ(ReadLine(next), "first");
    // A third start shows that the successor really took over the guard and also answers raise
    // requests.
    QProcess* third = Start();
    ASSERT_TRUE(third->waitForFinished(kBoundMs));
    EXPECT_EQ(third->exitCode(), 0);
    EXPECT_EQ(ReadLine(next), "raised normal");
}

TEST_F(SingleInstanceTest, ASecondStartDuringTheFirstsModalDialogEndsToo) {
    environment_.insert("TQ_PROBE_MODAL", "1");
    QProcess* first = Start();
    ASSERT_EQ(ReadLine(first), "first");
    ASSERT_EQ(ReadLine(first), "dialog");
    // Raising the window leaves the dialog open: a later start finds it again.
    for (int start = 0; start < 2; ++start) {
        QProcess* next = Start();
        ASSERT_TRUE(next->waitForFinished(kBoundMs));
        EXPECT_EQ(next->exitCode(), 0);
        EXPECT_EQ(ReadLine(first), "raised normal over dialog");
    }
}

// A start while the first instance is still closing must not end silently: it waits and then
// is the one instance.
TEST_F(SingleInstanceTest, AStartWhileTheFirstIsClosingWaitsForItAndRuns) {
    environment_.insert("TQ_PROBE_QUIT_MS", "100");
    // The first instance leaves its event loop after 100 ms, prints "closing" and lingers for 1500
    // ms, which is the gap the next start falls into.
    environment_.insert("TQ_PROBE_CLOSING_MS", "1500");
    QProcess* first = Start();
    ASSERT_EQ(ReadLine(first), "first");
    ASSERT_EQ(ReadLine(first), "closing");
    // Otherwise the next instance would quit by itself too. The closing time may stay, since the
    // probe reads it only when a quit time is set.
    environment_.remove("TQ_PROBE_QUIT_MS");
    QProcess* next = Start();
    EXPECT_EQ(ReadLine(next), "first");
    ASSERT_TRUE(first->waitForFinished(kBoundMs));
    EXPECT_EQ(next->state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, TheNameIsTheFirstLineWithClass) {
    // The guards below live in this process, which environment_ does not reach.
    qputenv("XDG_RUNTIME_DIR", runtime_.path().toUtf8());
    CSingleInstance guard;
    ASSERT_TRUE(guard.Create("Tavlund & Qorr Zelka Setup & Control Software Type Wx31\n\nZelka "
                             "Doc\nZelka VRP Files (*.zlk)"));
    EXPECT_EQ(guard.GetClassName(),
              "Tavlund & Qorr Zelka Setup & Control Software Type Wx31 Class");
    CSingleInstance again;
    // Only the first line makes the name, so this shorter text collides with the one guard still
    // holds.
    EXPECT_FALSE(again.Create("Tavlund & Qorr Zelka Setup & Control Software Type Wx31"));
    CSingleInstance other;
    EXPECT_TRUE(other.Create("Another program"));
    qunsetenv("XDG_RUNTIME_DIR");
}

} // namespace
} // namespace tq::window_classes
