/*
 * Tests the mailbox through which client threads hand lines to a worker and get answers back, the
 * numbered list that holds the mailboxes, and a small flag for stopping a loop. A line waits in
 * the mailbox until TakeNextLine() removes it and marks the mailbox busy; TakeCompletedRecord()
 * then ends the busy state and hands out the record that was queued with that line. Answers go the
 * other way through a queue of their own. The last test runs all of this with several threads at
 * once.
 */
#include "link/my_sync.h"
#include "link/pigeon_hole.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace tq::link {
namespace {

using Record = CPigeonHole::tToSend;

// Builds the record that travels with a line. In these tests kind 1 goes with a query, a line that
// ends in "?", and kind 0 with other lines.
Record MakeRecord(std::uint8_t kind, std::int32_t channel, std::u16string keyword) {
    return Record{kind, channel, std::move(keyword)};
}

// Each line is taken and completed before the next one is taken, which is the order the worker has
// to keep.
TEST(ZelkaPigeonHole, LinesLeaveInOrderWithTheirBusyTimes) {
    CPigeonHole hole;
    hole.AddLine("LU_V O", 100, MakeRecord(0, 1, u"LU_V"));
    hole.AddLine("R_W?", 0, MakeRecord(1, 0, u"R_W"));
    EXPECT_EQ(hole.GetPendingLineCount(), 2);

    // Starts at a value that no line uses, so the check below proves that the call wrote to it.
    std::uint32_t busy = 7;
    EXPECT_EQ(hole.TakeNextLine(&busy), "LU_V O");
    EXPECT_EQ(busy, 100u);
    EXPECT_TRUE(hole.IsBusy());
    Record record;
    // ASSERT and not EXPECT, because the record has no useful content when the call returns false.
    ASSERT_TRUE(hole.TakeCompletedRecord(&record));
    EXPECT_EQ(record, MakeRecord(0, 1, u"LU_V"));
    EXPECT_FALSE(hole.IsBusy());

    EXPECT_EQ(hole.TakeNextLine(&busy), "R_W?");
    EXPECT_EQ(busy, 0u);
    ASSERT_TRUE(hole.TakeCompletedRecord(&record));
    EXPECT_EQ(record, MakeRecord(1, 0, u"R_W"));
    EXPECT_EQ(hole.GetPendingLineCount(), 0);
}

// An empty text means that nothing is waiting. The busy time is still written, 99 becoming 0, and
// the mailbox is not marked busy, so no completion is due.
TEST(ZelkaPigeonHole, TakeNextLineOnEmptyMailbox) {
    CPigeonHole hole;
    std::uint32_t busy = 99;
    EXPECT_EQ(hole.TakeNextLine(&busy), "");
    EXPECT_EQ(busy, 0u);
    EXPECT_FALSE(hole.IsBusy());
}

// A completion asked for too early returns false and must not use up the record: the line is still
// pending, and its record comes out after the line was taken.
TEST(ZelkaPigeonHole, TakeCompletedRecordWhenNotBusyKeepsTheRecord) {
    CPigeonHole hole;
    hole.AddLine("D_C 3", 0, MakeRecord(0, 0, u"D_C"));
    Record record;
    EXPECT_FALSE(hole.TakeCompletedRecord(&record));
    std::uint32_t busy = 0;
    EXPECT_EQ(hole.TakeNextLine(&busy), "D_C 3");
    ASSERT_TRUE(hole.TakeCompletedRecord(&record));
    EXPECT_EQ(record.keyword, u"D_C");
    // The busy mark is gone once the completion was taken.
    EXPECT_FALSE(hole.TakeCompletedRecord(&record));
}

TEST(ZelkaPigeonHole, LineWithoutRecordCompletesWithoutOne) {
    // A line queued while no sink was advised must not take the record of a later line.
    CPigeonHole hole;
    // Queued without a record, so its completion returns false.
    hole.AddLine("D_C 3", 1000);
    hole.AddLine("D_C 4", 0, MakeRecord(0, 0, u"D_C"));
    std::uint32_t busy = 0;
    EXPECT_EQ(hole.TakeNextLine(&busy), "D_C 3");
    EXPECT_EQ(busy, 1000u);
    Record record;
    // False has two meanings, not busy or done without a record. In this second case the busy mark
    // is cleared all the same, as the next check shows.
    EXPECT_FALSE(hole.TakeCompletedRecord(&record));
    EXPECT_FALSE(hole.IsBusy());
    EXPECT_EQ(hole.TakeNextLine(&busy), "D_C 4");
    ASSERT_TRUE(hole.TakeCompletedRecord(&record));
    EXPECT_EQ(record, MakeRecord(0, 0, u"D_C"));
}

// Reading an answer removes it, so each one goes to a single reader. An empty text means that
// there is none.
TEST(ZelkaPigeonHole, AnswersLeaveOldestFirst) {
    CPigeonHole hole;
    EXPECT_EQ(hole.GetNextAnswer(), "");
    hole.AddAnswer(":D_C 3\n");
    hole.AddAnswer(":D_C 4\n");
    EXPECT_EQ(hole.GetAnswerCount(), 2);
    EXPECT_EQ(hole.GetNextAnswer(), ":D_C 3\n");
    EXPECT_EQ(hole.GetNextAnswer(), ":D_C 4\n");
    EXPECT_EQ(hole.GetAnswerCount(), 0);
}

TEST(ZelkaPigeonHole, StateFields) {
    CPigeonHole hole;
    EXPECT_EQ(hole.IsMonitored(), 0);
    EXPECT_EQ(hole.IsOnline(), 0);
    hole.SetMonitored(1);
    hole.SetOnline(1);
    hole.SetId(1234567);
    hole.SetIdent("Type Kp52");
    // The channel count and the text are set together but kept as given: the count 4 comes from
    // the caller and not from the text.
    hole.SetConfiguration(4, ":CONF ...\n");
    EXPECT_EQ(hole.IsMonitored(), 1);
    EXPECT_EQ(hole.IsOnline(), 1);
    EXPECT_EQ(hole.GetId(), 1234567);
    EXPECT_EQ(hole.GetIdent(), "Type Kp52");
    EXPECT_EQ(hole.GetChannelCount(), 4);
    EXPECT_EQ(hole.GetConfigurationText(), ":CONF ...\n");
}

// The monitored flag outlives a Clear(), while the identity, the configuration and both queues go
// back to their empty state.
TEST(ZelkaPigeonHole, ClearEmptiesEverythingButTheMonitoredFlag) {
    CPigeonHole hole;
    hole.SetMonitored(1);
    hole.SetOnline(1);
    hole.SetId(7);
    hole.SetIdent("Type Kp50");
    hole.SetConfiguration(2, "conf");
    hole.AddLine("A", 5, MakeRecord(0, 0, u"A"));
    hole.AddAnswer("answer");
    hole.Clear();
    EXPECT_EQ(hole.IsOnline(), 0);
    EXPECT_EQ(hole.GetId(), 0);
    EXPECT_EQ(hole.GetChannelCount(), 0);
    EXPECT_EQ(hole.GetIdent(), "");
    EXPECT_EQ(hole.GetConfigurationText(), "");
    EXPECT_EQ(hole.GetPendingLineCount(), 0);
    EXPECT_EQ(hole.GetAnswerCount(), 0);
    EXPECT_EQ(hole.IsMonitored(), 1);
}

// The copy takes over what was stored, but starts unmonitored, not busy and with a channel count
// of 0, even though the configuration text is copied.
TEST(ZelkaPigeonHole, CopyKeepsLinesAndAnswersButNotTheWorkState) {
    CPigeonHole hole;
    hole.SetMonitored(1);
    hole.SetOnline(1);
    hole.SetId(42);
    hole.SetIdent("Type Kp51");
    hole.SetConfiguration(3, "conf");
    hole.AddLine("first", 100, MakeRecord(0, 0, u"first"));
    hole.AddLine("second");
    hole.AddAnswer("answer");
    std::uint32_t busy = 0;
    hole.TakeNextLine(&busy); // busy now

    const CPigeonHole copy(hole);
    EXPECT_EQ(copy.IsOnline(), 1);
    EXPECT_EQ(copy.GetId(), 42);
    EXPECT_EQ(copy.GetIdent(), "Type Kp51");
    EXPECT_EQ(copy.GetConfigurationText(), "conf");
    // The line "first" was taken before the copy was made, so only "second" is left.
    EXPECT_EQ(copy.GetPendingLineCount(), 1);
    EXPECT_EQ(copy.GetAnswerCount(), 1);
    EXPECT_EQ(copy.IsMonitored(), 0);
    EXPECT_FALSE(copy.IsBusy());
    EXPECT_EQ(copy.GetChannelCount(), 0);
}

// Numbers start at 1 and follow the order of adding. A number outside the list, 0 and negative
// ones included, gives a null pointer. A lookup returns the same mailbox that AddPigeonHole()
// returned, not a copy, and a new mailbox starts online.
TEST(ZelkaPigeonHoleList, NumbersAreChainPositions) {
    CPigeonHoleList list;
    EXPECT_EQ(list.GetPigeonHole(1), nullptr);
    const auto first = list.AddPigeonHole("", 1234567);
    const auto second = list.AddPigeonHole("Type Kp52", 2345678);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->IsOnline(), 1);
    EXPECT_EQ(first->GetId(), 1234567);
    EXPECT_EQ(second->GetIdent(), "Type Kp52");
    EXPECT_EQ(list.GetPigeonHole(1), first);
    EXPECT_EQ(list.GetPigeonHole(2), second);
    EXPECT_EQ(list.GetPigeonHole(0), nullptr);
    EXPECT_EQ(list.GetPigeonHole(3), nullptr);
    EXPECT_EQ(list.GetPigeonHole(-1), nullptr);
    EXPECT_EQ(list.GetCount(), 2);
}

TEST(ZelkaPigeonHoleList, HoldsAtMost99) {
    CPigeonHoleList list;
    for (int i = 1; i <= 99; ++i) {
        ASSERT_NE(list.AddPigeonHole("", i), nullptr);
    }
    // A full list refuses the new mailbox with a null pointer and keeps its 99 entries, so callers
    // have to check the result before using it.
    EXPECT_EQ(list.AddPigeonHole("", 100), nullptr);
    EXPECT_EQ(list.GetCount(), 99);
    EXPECT_EQ(list.GetPigeonHole(99)->GetId(), 99);
    EXPECT_EQ(list.GetPigeonHole(100), nullptr);
}

// Clearing the list also clears each mailbox, so the holder sees it offline and without lines.
// Lines added afterwards stay in the held mailbox, which no number leads to any more.
TEST(ZelkaPigeonHoleList, ClearedMailboxStaysValidForItsHolder) {
    CPigeonHoleList list;
    const auto held = list.AddPigeonHole("Type Kp53", 5);
    held->AddLine("D_C 1");
    list.ClearPigeonHoles();
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetPigeonHole(1), nullptr);
    // The client that looked it up may still touch it safely.
    EXPECT_EQ(held->IsOnline(), 0);
    EXPECT_EQ(held->GetPendingLineCount(), 0);
    held->AddLine("D_C 2");
    EXPECT_EQ(held->GetPendingLineCount(), 1);
}

// The flag starts cleared. The pointer is optional; when given, it receives 0 or 1 along with the
// returned result.
TEST(ZelkaMySync, SetClearAndRead) {
    CMySync sync;
    std::int32_t value = 5;
    EXPECT_FALSE(sync.IsSet(&value));
    EXPECT_EQ(value, 0);
    sync.Set();
    EXPECT_TRUE(sync.IsSet(&value));
    EXPECT_EQ(value, 1);
    sync.Clear();
    EXPECT_FALSE(sync.IsSet());
}

// Client threads queue lines while a worker takes them, completes them and
// answers queries; every line is sent once, in each client's order, and every
// record matches its own line.
TEST(ZelkaPigeonHoleConcurrency, ClientsAddWhileWorkerTakes) {
    constexpr int kClients = 4;
    constexpr int kLinesEach = 300;
    CPigeonHoleList list;
    const auto hole = list.AddPigeonHole("Type Kp52", 1);
    CMySync run;
    run.Set();

    std::vector<std::thread> clients;
    for (int c = 0; c < kClients; ++c) {
        // The list is captured by reference and lives until all threads are joined; c is captured
        // by value because the loop goes on changing it.
        clients.emplace_back([&list, c] {
            for (int i = 0; i < kLinesEach; ++i) {
                const auto mailbox = list.GetPigeonHole(1);
                const std::string line = std::to_string(c) + ":" + std::to_string(i) + "?";
                // The client number serves as busy time and the text as keyword, so the worker can
                // tell when either one arrives with the wrong line.
                mailbox->AddLine(line, static_cast<std::uint32_t>(c),
                                 Record{1, c, std::u16string(line.begin(), line.end())});
                mailbox->IsOnline();
                // Another client may take the last answer between the count and the read. The read
                // then gives an empty text, which does no harm here because answers are thrown
                // away.
                while (mailbox->GetAnswerCount() > 0) {
                    mailbox->GetNextAnswer();
                }
            }
        });
    }

    // Only the worker touches these until it is joined, and the join makes its results visible to
    // the checks below, so they need no lock.
    std::vector<int> nextOfClient(kClients, 0);
    int taken = 0;
    bool inOrder = true;
    bool recordsMatch = true;
    std::thread worker([&] {
        // If a line were lost, the count would never reach 1200. The deadline turns that into a
        // failed check instead of a test that hangs.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (run.IsSet() && taken < kClients * kLinesEach &&
               std::chrono::steady_clock::now() < deadline) {
            std::uint32_t busy = 0;
            const std::string line = hole->TakeNextLine(&busy);
            // No line yet, which is normal while the clients are still starting; give them the
            // processor and try again.
            if (line.empty()) {
                std::this_thread::yield();
                continue;
            }
            // The line "2:17?" gives client 2 and index 17; std::stoi stops at the question mark.
            const int client = std::stoi(line.substr(0, line.find(':')));
            const int index = std::stoi(line.substr(line.find(':') + 1));
            // Lines of different clients may mix freely, but those of one client must count up
            // from 0 without a gap. Once false, the result stays false and the counters are no
            // longer moved.
            inOrder = inOrder && index == nextOfClient[static_cast<std::size_t>(client)]++ &&
                      busy == static_cast<std::uint32_t>(client);
            hole->AddAnswer(":" + line + "\n");
            Record record;
            recordsMatch = recordsMatch && hole->TakeCompletedRecord(&record) &&
                           record.keyword == std::u16string(line.begin(), line.end());
            ++taken;
        }
        run.Clear();
    });

    // The clients end by themselves after their 300 lines, whatever the worker does. Answers added
    // after the last client has finished stay unread, so the answer count is not checked.
    for (auto& client : clients) {
        client.join();
    }
    worker.join();
    EXPECT_EQ(taken, kClients * kLinesEach);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(recordsMatch);
    EXPECT_EQ(hole->GetPendingLineCount(), 0);
}

} // namespace
} // namespace tq::link
