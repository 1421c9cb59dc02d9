/*
 * Finds the amplifiers on the line, numbers them, and handles their removal and their error
 * queries. AssignAddresses offers number after number, confirms the identification that comes back
 * and adds a hole to holes_ for it. DropAmplifiers empties that list again and completes the lines
 * left in it as failed. The exchanges go through Send, and problems are reported with RaiseError.
 */
#include "link/port_engine.h"

#include "link/line_text.h"
#include "link/timing_keys.h"

#include "line/answer_readers.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tq::link {

namespace {

// An address answer is seven decimal digits, with or without its line end.
bool IsIdentificationNumber(std::string_view answer) {
    // Just one line end is removed: "0012345\n" passes, "12345\n" and "0012345\n\n" do not.
    if (!answer.empty() && answer.back() == '\n') {
        answer.remove_suffix(1);
    }
    return answer.size() == 7 && std::all_of(answer.begin(), answer.end(), [](char c) {
               // The cast matters because isdigit is undefined for negative char values.
               return std::isdigit(static_cast<unsigned char>(c)) != 0;
           });
}

std::string AddressQuery(int nn) {
    // Numbers below ten get a leading zero: 3 ends the line with "03", 12 with "12".
    return "ZELKA00 IDNUMTE" + std::string(nn < 10 ? "0" : "") + std::to_string(nn) + "\n";
}

} // namespace

void PortEngine::SendDiscoveryEnd() {
    LineOptions options;
    options.tries = 1;
    options.echoCheck = false;
    // The result is ignored, as nothing here depends on whether the line got through.
    Send("@\n", options);
}

// Ends normally when a query stays unanswered, and returns how many amplifiers were confirmed. nn
// grows with each confirmed one, so it matches the list number only if the list was empty at the
// start.
int PortEngine::AssignAddresses(const LineOptions& query, const LineOptions& confirm) {
    int nn = 1;
    int found = 0;
    int refused = 0;
    for (bool stop = false; !stop;) {
        std::string answer;
        if (Send(AddressQuery(nn), query, &answer) && !answer.empty()) {
            // An unusable answer becomes an empty line, which skips the confirmation and leads to
            // the error below.
            const std::string line = IsIdentificationNumber(answer) ? answer : std::string();
            if (holes_.GetCount() >= static_cast<std::int32_t>(CPigeonHoleList::kMaxPigeonHoles)) {
                // The list is full: this amplifier is not confirmed, so it takes no address
                // that another amplifier already has.
                ++refused;
                stop = true;
            } else {
                std::string okAnswer;
                // The identification goes back exactly as received, including its line end.
                if (!line.empty() && Send(line, confirm, &okAnswer) && okAnswer == "OK\n") {
                    std::int32_t id = 0;
                    // The check above guarantees seven digits, and the largest value, 9999999,
                    // fits the type. "0012345" gives 12345.
                    std::from_chars(line.data(), line.data() + 7, id);
                    holes_.AddPigeonHole(std::string(), id);
                    ++found;
                    ++nn;
                } else {
                    RaiseError(nn, kAssignAddressFailed, line);
                    stop = true;
                }
            }
        } else {
            stop = true;
        }
        if (stop) {
            SendDiscoveryEnd();
        }
        // This pause also follows the end line, before the function returns.
        line_.Pause(timing_.Wait(kZelkaDelay));
    }
    if (refused > 0) {
        RaiseError(0, kTooManyAmplifiers);
    }
    return found;
}

void PortEngine::DropAmplifiers() {
    struct Pending {
        int amp;
        CPigeonHole::tToSend record;
    };
    std::vector<Pending> pending;
    int amp = 0;
    for (const auto& hole : holes_.GetAll()) {
        ++amp;
        CPigeonHole::tToSend record;
        // First the line already under way, then the queued ones, so failures are reported per
        // amplifier in sending order.
        if (hole->TakeCompletedRecord(&record)) {
            pending.push_back({amp, record});
        }
        std::uint32_t busyTime = 0;
        while (!hole->TakeNextLine(&busyTime).empty()) {
            // TakeNextLine has just set the busy flag, without which no record would be handed
            // out.
            if (hole->TakeCompletedRecord(&record)) {
                pending.push_back({amp, record});
            }
        }
    }
    // Cleared before the reports below, so a client that reacts to one finds the list empty.
    holes_.ClearPigeonHoles();
    OnAmplifiersDropped();
    // Lines that will never be sent still complete, as failed, so no client waits for them.
    for (const Pending& line : pending) {
        ReportCompletion(line.amp, line.record, false);
    }
}

void PortEngine::ErrorQuery(int amp, std::string_view prefix, const LineOptions& options) {
    const std::string line = std::string(prefix) + "ERR?\n";
    std::string answer;
    if (!Send(line, options, &answer) || answer.empty()) {
        RaiseError(amp, kTransmissionError, line);
        return;
    }
    std::string text;
    // Positive is an error of the amplifier itself, negative an answer reported as a bad string,
    // and zero reports nothing.
    const std::int32_t number = line::ReadErrorAnswer(answer, &text);
    if (number > 0) {
        ReportAmplifierError(amp, number, text);
    } else if (number < 0) {
        RaiseError(amp, kReceivedStringError, answer);
    }
}

} // namespace tq::link
