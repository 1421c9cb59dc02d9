/*
 * Stores the lines waiting to be sent to one amplifier, the records of lines already taken, the
 * answers received and some identity data. A line enters through AddLine, leaves through
 * TakeNextLine, and its record comes back from TakeCompletedRecord once the exchange is over.
 * State and answers have separate locks, which are not held together here. CPigeonHoleList hands
 * out shared pointers by a number that starts at 1, so a hole stays usable for its holders after
 * the list has been cleared.
 */
#include "link/pigeon_hole.h"

namespace tq::link {

// The two parts are copied under their own locks one after the other, so state and answers may
// stem from slightly different moments.
CPigeonHole::CPigeonHole(const CPigeonHole& other) {
    {
        std::lock_guard lock(other.stateLock_);
        online_ = other.online_;
        id_ = other.id_;
        configurationText_ = other.configurationText_;
        identText_ = other.identText_;
        for (const QueuedLine& queued : other.lines_) {
            // A copied line keeps its text but loses its busy time and its record, so the copy
            // cannot report a completion that belongs to the source.
            lines_.push_back({queued.line, 0, std::nullopt});
        }
    }
    std::lock_guard lock(other.resultsLock_);
    answers_ = other.answers_;
}

std::int32_t CPigeonHole::IsMonitored() const {
    std::lock_guard lock(stateLock_);
    return monitored_;
}

void CPigeonHole::SetMonitored(std::int32_t monitored) {
    std::lock_guard lock(stateLock_);
    monitored_ = monitored;
}

std::int32_t CPigeonHole::IsOnline() const {
    std::lock_guard lock(stateLock_);
    return online_;
}

void CPigeonHole::SetOnline(std::int32_t online) {
    std::lock_guard lock(stateLock_);
    online_ = online;
}

std::int32_t CPigeonHole::GetId() const {
    std::lock_guard lock(stateLock_);
    return id_;
}

void CPigeonHole::SetId(std::int32_t id) {
    std::lock_guard lock(stateLock_);
    id_ = id;
}

std::string CPigeonHole::GetIdent() const {
    std::lock_guard lock(stateLock_);
    return identText_;
}

void CPigeonHole::SetIdent(std::string ident) {
    std::lock_guard lock(stateLock_);
    identText_ = std::move(ident);
}

std::string CPigeonHole::GetConfigurationText() const {
    std::lock_guard lock(stateLock_);
    return configurationText_;
}

std::int32_t CPigeonHole::GetChannelCount() const {
    std::lock_guard lock(stateLock_);
    return channelCount_;
}

void CPigeonHole::SetConfiguration(std::int32_t channelCount, std::string text) {
    std::lock_guard lock(stateLock_);
    channelCount_ = channelCount;
    configurationText_ = std::move(text);
}

void CPigeonHole::AddLine(std::string line, std::uint32_t busyTime, std::optional<tToSend> record) {
    std::lock_guard lock(stateLock_);
    lines_.push_back({std::move(line), busyTime, std::move(record)});
}

// An empty result means that nothing is queued. Queued lines should therefore have text, as a
// caller looping until empty would stop at a blank one.
std::string CPigeonHole::TakeNextLine(std::uint32_t* busyTime) {
    std::lock_guard lock(stateLock_);
    *busyTime = 0;
    if (lines_.empty()) {
        return {};
    }
    QueuedLine queued = std::move(lines_.front());
    lines_.pop_front();
    // Stays set until TakeCompletedRecord is called.
    busy_ = 1;
    *busyTime = queued.busyTime;
    // Lines without a record leave an empty entry, which keeps taken_ in step with the lines
    // taken.
    taken_.push_back(std::move(queued.record));
    // The explicit move is needed because a member of a local object is not moved on return by
    // itself.
    return std::move(queued.line);
}

// Call this once after each TakeNextLine. The first call clears busy_, so after two takes in a row
// a second call returns false and leaves the other entry in place. False also covers a line that
// was queued without a record; its entry is still removed.
bool CPigeonHole::TakeCompletedRecord(tToSend* record) {
    std::lock_guard lock(stateLock_);
    const bool wasBusy = busy_ != 0;
    busy_ = 0;
    if (!wasBusy || taken_.empty()) {
        return false;
    }
    std::optional<tToSend> completed = std::move(taken_.front());
    taken_.pop_front();
    if (!completed) {
        return false;
    }
    *record = std::move(*completed);
    return true;
}

std::uint8_t CPigeonHole::IsBroadcastPending() const {
    std::lock_guard lock(stateLock_);
    // Looks at the front line alone; a broadcast further back does not count yet.
    if (lines_.empty() || !lines_.front().record) {
        return 0;
    }
    return lines_.front().record->broadcast;
}

bool CPigeonHole::IsBusy() const {
    std::lock_guard lock(stateLock_);
    return busy_ != 0;
}

std::int32_t CPigeonHole::GetPendingLineCount() const {
    std::lock_guard lock(stateLock_);
    return static_cast<std::int32_t>(lines_.size());
}

void CPigeonHole::AddAnswer(std::string answer) {
    std::lock_guard lock(resultsLock_);
    answers_.push_back(std::move(answer));
}

std::string CPigeonHole::GetNextAnswer() {
    std::lock_guard lock(resultsLock_);
    if (answers_.empty()) {
        return {};
    }
    std::string answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

std::int32_t CPigeonHole::GetAnswerCount() const {
    std::lock_guard lock(resultsLock_);
    return static_cast<std::int32_t>(answers_.size());
}

// A line under way loses its record here, so TakeCompletedRecord returns false for it unless
// another line is taken first.
void CPigeonHole::Clear() {
    {
        std::lock_guard lock(resultsLock_);
        answers_.clear();
    }
    std::lock_guard lock(stateLock_);
    online_ = 0;
    id_ = 0;
    channelCount_ = 0;
    configurationText_.clear();
    identText_.clear();
    lines_.clear();
    taken_.clear();
}

std::shared_ptr<CPigeonHole> CPigeonHoleList::GetPigeonHole(std::int32_t n) const {
    std::lock_guard lock(lock_);
    // The test for n below 1 comes first, because a negative number would turn into a huge index
    // in the cast. Number 1 is holes_[0].
    if (n < 1 || static_cast<std::size_t>(n) > holes_.size()) {
        return nullptr;
    }
    return holes_[static_cast<std::size_t>(n) - 1];
}

// Returns null when the list is full. The new hole gets the next number, which is the list size
// after the insertion.
std::shared_ptr<CPigeonHole> CPigeonHoleList::AddPigeonHole(std::string ident, std::int32_t id) {
    std::lock_guard lock(lock_);
    if (holes_.size() >= kMaxPigeonHoles) {
        return nullptr;
    }
    auto hole = std::make_shared<CPigeonHole>();
    hole->SetOnline(1);
    hole->SetId(id);
    hole->SetIdent(std::move(ident));
    holes_.push_back(hole);
    return hole;
}

void CPigeonHoleList::ClearPigeonHoles() {
    std::lock_guard lock(lock_);
    for (const auto& hole : holes_) {
        // Others may still hold pointers to these holes. Clearing sets them offline, and QueueLine
        // then refuses new lines for them.
        hole->Clear();
    }
    holes_.clear();
}

std::int32_t CPigeonHoleList::GetCount() const {
    std::lock_guard lock(lock_);
    return static_cast<std::int32_t>(holes_.size());
}

std::vector<std::shared_ptr<CPigeonHole>> CPigeonHoleList::GetAll() const {
    std::lock_guard lock(lock_);
    // The vector is a copy, so callers can loop without the list lock, but the holes in it are the
    // shared ones.
    return holes_;
}

} // namespace tq::link
