/*
 * Checks the two places a log can send its rows: a window owned through a host, and a plain
 * stream. The window tests create and release the log on the GUI thread and on worker threads, and
 * run the event loop wherever the work has to cross threads. The stream test reads back what was
 * written. QPointer watches the window, since it turns null once the dialog is destroyed.
 */
#include "headless_log.h"
#include "log_window_host.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace tq::msglog {
namespace {

// The port cell carries the thread and the error cell the index, so a row tells where it came
// from.
LogRow Row(int thread, int index) {
    return LogRow{{"12:00:00", std::to_string(thread), "all", "all", std::to_string(index), ""}};
}

// Runs the GUI thread's events until the window holds count rows, for at most 30 s.
bool WaitForRows(LogWindowHost* host, std::size_t count) {
    // Sleeping instead would not do: rows from other threads arrive through the events this wait
    // runs.
    return QTest::qWaitFor([&] { return host->Window()->Rows().size() >= count; }, 30000);
}

TEST(WindowLogTest, MadeOnTheGuiThreadTheWindowIsThereAtOnce) {
    ASSERT_NE(qobject_cast<QApplication*>(QCoreApplication::instance()), nullptr);
    // With a QApplication present the factory must choose the window form, which the cast below
    // confirms.
    std::unique_ptr<LogTarget> target = MakeLogTarget();
    auto* log = dynamic_cast<WindowLog*>(target.get());
    ASSERT_NE(log, nullptr);
    QPointer<CMsgLogDlg> dlg = log->Host()->Window();
    EXPECT_FALSE(dlg->isVisible());
    // Added on the GUI thread, a row is in the list when the call returns.
    log->Add(Row(0, 1));
    EXPECT_EQ(dlg->Rows().size(), 1u);
    log->Show();
    EXPECT_TRUE(dlg->isVisible());
    // On the GUI thread the window is gone as soon as the log is released, with no event loop in
    // between.
    target.reset();
    EXPECT_TRUE(dlg.isNull());
}

TEST(WindowLogTest, MadeAndDroppedOnAWorkerThread) {
    std::unique_ptr<WindowLog> log;
    std::thread worker([&] {
        log = std::make_unique<WindowLog>();
        log->Add(Row(1, 0));
        log->Add(Row(1, 1));
        log->Show();
    });
    // The join blocks the GUI thread without running its events, so creating the log, adding and
    // showing must all return without waiting for that thread.
    worker.join();
    ASSERT_TRUE(WaitForRows(log->Host(), 2));
    QPointer<CMsgLogDlg> dlg = log->Host()->Window();
    EXPECT_EQ(dlg->Rows(), (std::vector<LogRow>{Row(1, 0), Row(1, 1)}));
    // Showing is also carried out later on the GUI thread, hence the wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg->isVisible(); }, 30000));

    // Released on another thread, the window goes on the GUI thread.
    std::thread releaser([&] { log.reset(); });
    releaser.join();
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.isNull(); }, 30000));
}

// Each Show writes the rows added since the last one. The first writes row one, the second row
// two, and the third nothing.
TEST(HeadlessLogTest, KeepsRowsAndShowsEachOnce) {
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    HeadlessLog log(out);
    log.Add(LogRow{{"12:00:00", "3", "all", "all", "910", "Time-out\n"}});
    log.Show();
    log.Add(LogRow{{"12:00:01", "3", "1", "0", "0", "Overload"}});
    log.Show();
    log.Show();
    EXPECT_EQ(log.Rows().size(), 2u);
    // The stream was left at its end by the writes, so it is rewound before reading.
    std::rewind(out);
    std::string shown;
    for (int c; (c = std::fgetc(out)) != EOF;)
        shown += static_cast<char>(c);
    std::fclose(out);
    EXPECT_EQ(shown, "12:00:00\t3\tall\tall\t910\tTime-out\n"
                     "12:00:01\t3\t1\t0\t0\tOverload\n");
}

} // namespace
} // namespace tq::msglog
