#include "zelka_mgr.h"

#include "zelka/zelka_timing.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace tq::zelka {

namespace {

// An address answer is seven decimal digits, with or without its line end.
bool IsIdentificationNumber(std::string_view answer) {
    if (!answer.empty() && answer.back() == '\n') {
        answer.remove_suffix(1);
    }
    return answer.size() == 7 && std::all_of(answer.begin(), answer.end(), [](char c) {
               return std::isdigit(static_cast<unsigned char>(c)) != 0;
           });
}

std::string AddressQuery(int nn) {
    return "ZELKA00 IDNUMTE" + std::string(nn < 10 ? "0" : "") + std::to_string(nn) + "\n";
}

} // namespace

void CZelkaMgr::SendDiscoveryEnd() {
    LineOptions options;
    options.tries = 1;
    options.echoCheck = false;
    Send("@\n", options);
}

int CZelkaMgr::Discover() {
    if (justWoken_.exchange(false)) {
        line_.Pause(timing_.Wait(kWaitAfterPowerOn));
    }
    const bool reset = Send("ZELKA00 IDRESET\n", LineOptions{});
    for (const char* line : {"HEA S\n", "REM O\n"}) {
        if (!Send(line, LineOptions{})) {
            RaiseError(0, kTransmissionError, line);
        }
    }
    if (!reset) {
        return 0;
    }
    int nn = 1;
    int found = 0;
    int refused = 0;
    for (bool stop = false; !stop;) {
        LineOptions query;
        query.answerExpected = true;
        query.addressed = true;
        std::string answer;
        if (Send(AddressQuery(nn), query, &answer) && !answer.empty()) {
            const std::string confirm = IsIdentificationNumber(answer) ? answer : std::string();
            if (holes_.GetCount() >= static_cast<std::int32_t>(CPigeonHoleList::kMaxPigeonHoles)) {
                // The list is full: this amplifier is not confirmed, so it takes no address
                // that another amplifier already has.
                ++refused;
                stop = true;
            } else {
                LineOptions confirmOptions;
                confirmOptions.answerExpected = true;
                std::string okAnswer;
                if (!confirm.empty() && Send(confirm, confirmOptions, &okAnswer) &&
                    okAnswer == "OK\n") {
                    std::int32_t id = 0;
                    std::from_chars(confirm.data(), confirm.data() + 7, id);
                    holes_.AddPigeonHole(std::string(), id);
                    ++found;
                    ++nn;
                } else {
                    RaiseError(nn, kAssignAddressFailed, confirm);
                    stop = true;
                }
            }
        } else {
            stop = true;
        }
        if (stop) {
            SendDiscoveryEnd();
        }
        line_.Pause(timing_.Wait(kZelkaDelay));
    }
    if (refused > 0) {
        RaiseError(0, kTooManyAmplifiers);
    }
    return found;
}

void CZelkaMgr::DropAmplifiers() {
    struct Pending {
        int amp;
        CPigeonHole::tToSend record;
    };
    std::vector<Pending> pending;
    int amp = 0;
    for (const auto& hole : holes_.GetAll()) {
        ++amp;
        CPigeonHole::tToSend record;
        if (hole->TakeCompletedRecord(&record)) {
            pending.push_back({amp, record});
        }
        std::uint32_t busyTime = 0;
        while (!hole->TakeNextLine(&busyTime).empty()) {
            if (hole->TakeCompletedRecord(&record)) {
                pending.push_back({amp, record});
            }
        }
    }
    holes_.ClearPigeonHoles();
    std::fill(lineFailed_.begin(), lineFailed_.end(), false);
    // Lines that will never be sent still complete, as failed, so no client waits for them.
    for (const Pending& line : pending) {
        ReportCompletion(line.amp, line.record, false);
    }
}

} // namespace tq::zelka
