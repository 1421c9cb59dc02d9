#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq::link {

// The mailbox of one amplifier: what discovery learned about it, the lines that
// clients queued for it and the answers of its queries. Each operation holds
// one of its two locks for one short step and calls nothing outside.
class CPigeonHole {
public:
    // The pending record of a queued line, for its completion callback.
    struct tToSend {
        std::uint8_t kind = 0; // 0 command, 1 query
        std::int32_t channel = 0;
        std::u16string keyword;     // exactly as the client passed it
        std::uint8_t broadcast = 0; // 1: the line belongs to a broadcast to every amplifier
        bool operator==(const tToSend&) const = default;
    };

    CPigeonHole() = default;
    // Copies online, id, both texts, the queued lines and the answers; the copy
    // starts not monitored, not busy, with channel count 0 and no pending records.
    CPigeonHole(const CPigeonHole& other);
    CPigeonHole& operator=(const CPigeonHole&) = delete;
    virtual ~CPigeonHole() = default;

    // State lock.
    std::int32_t IsMonitored() const;
    void SetMonitored(std::int32_t monitored);
    std::int32_t IsOnline() const;
    void SetOnline(std::int32_t online);
    std::int32_t GetId() const;
    void SetId(std::int32_t id);
    std::string GetIdent() const;
    void SetIdent(std::string ident);
    std::string GetConfigurationText() const;
    std::int32_t GetChannelCount() const;
    void SetConfiguration(std::int32_t channelCount, std::string text);

    // Queues a line (without line end) with its busy time and, while a sink is
    // advised, its pending record. Record and busy time travel with their own
    // line, so lines queued without a record never take another line's.
    void AddLine(std::string line, std::uint32_t busyTime = 0,
                 std::optional<tToSend> record = std::nullopt);
    // The oldest line and its busy time; marks the mailbox busy. Without a line:
    // an empty text, busy time 0, and busy left as it was.
    std::string TakeNextLine(std::uint32_t* busyTime);
    // When busy and the line taken last had a record: gives it and returns true.
    // Busy is cleared in every case.
    bool TakeCompletedRecord(tToSend* record);
    bool IsBusy() const;
    // The broadcast byte of the oldest queued line's record; 0 without one.
    std::uint8_t IsBroadcastPending() const;
    std::int32_t GetPendingLineCount() const;

    // Results lock.
    void AddAnswer(std::string answer);
    // The oldest answer, or an empty text.
    std::string GetNextAnswer();
    std::int32_t GetAnswerCount() const;

    // Removes answers and lines; online, id and channel count 0, texts empty.
    void Clear();

private:
    struct QueuedLine {
        std::string line;
        std::uint32_t busyTime = 0;
        std::optional<tToSend> record;
    };

    mutable std::mutex stateLock_;
    std::int32_t monitored_ = 0;
    std::int32_t online_ = 0;
    std::int32_t busy_ = 0;
    std::int32_t id_ = 0;
    std::int32_t channelCount_ = 0;
    std::string configurationText_;
    std::string identText_;
    std::deque<QueuedLine> lines_;
    // Records of lines taken for sending, oldest first, until their completion.
    std::deque<std::optional<tToSend>> taken_;

    mutable std::mutex resultsLock_;
    std::deque<std::string> answers_;
};

// The engine's mailboxes in daisy-chain order: amplifier n has the n-th. The
// list holds them by shared ownership, so a mailbox a client looked up stays
// valid after the worker emptied the list.
class CPigeonHoleList {
public:
    static constexpr std::size_t kMaxPigeonHoles = 99;

    // The mailbox of amplifier n (1-based), or null.
    std::shared_ptr<CPigeonHole> GetPigeonHole(std::int32_t n) const;
    // A new mailbox (online, the given id and text) at the end of the list, or
    // null when the list already holds 99.
    std::shared_ptr<CPigeonHole> AddPigeonHole(std::string ident, std::int32_t id);
    // Clears every mailbox and empties the list.
    void ClearPigeonHoles();
    std::int32_t GetCount() const;
    // The mailboxes at this moment, in chain order.
    std::vector<std::shared_ptr<CPigeonHole>> GetAll() const;

private:
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<CPigeonHole>> holes_;
};

} // namespace tq::link
