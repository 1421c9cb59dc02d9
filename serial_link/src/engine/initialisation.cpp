/*
 * Brings newly discovered amplifiers into a known state and records what they are. Initialise
 * walks the list of pigeon holes once per pass, and each pass sends one kind of line to every
 * amplifier. The answers of the first three passes set the identification, the configuration and
 * the mask sent next. Errors are reported and the walk goes on, so one amplifier does not hold up
 * the others.
 */
#include "zelka_mgr.h"

#include "zelka/parser.h"

namespace tq::zelka {

namespace {

// The last 12 characters of the answer without quotes and line end must read "Type " ...
// "Kp5" and a digit from 0 to 3.
std::string CheckedIdentification(std::string_view answer) {
    std::string text;
    // The window just holds the shortest accepted answer: "Type Kp52" with its two quotes and line
    // end is 12 characters, and 9 remain after the filter. Longer answers lose their beginning.
    for (char c : answer.substr(answer.size() > 12 ? answer.size() - 12 : 0)) {
        if (c != '"' && c != '\n') {
            text += c;
        }
    }
    // The length test must come first, because size() - 4 would wrap around on a shorter text.
    const bool accepted = text.size() >= 9 && text.starts_with("Type ") &&
                          text.compare(text.size() - 4, 3, "Kp5") == 0 && text.back() >= '0' &&
                          text.back() <= '3';
    return accepted ? text : std::string("<Unknown>");
}

LineOptions Query(bool addressed) {
    LineOptions options;
    options.answerExpected = true;
    options.addressed = addressed;
    return options;
}

} // namespace

void CZelkaMgr::Initialise(int found) {
    auto holes = holes_.GetAll();
    // A differing count is reported, but the passes still run over the holes that exist.
    if (static_cast<int>(holes.size()) != found) {
        RaiseError(0, kInitialisationError);
    }
    // With the passes outside and the amplifiers inside, D_B_L O has gone to the whole list before
    // the first D_B_L OF follows.
    for (int pass = 0; pass <= 5; ++pass) {
        int amp = 0;
        for (const auto& hole : holes) {
            ++amp;
            const std::string prefix = AddressPrefix(amp);
            std::string line;
            LineOptions options;
            switch (pass) {
            case 0:
                line = prefix + "IDEN?\n";
                options = Query(true);
                break;
            case 1:
                line = prefix + "CONF?\n";
                options = Query(true);
                break;
            case 2:
                line = prefix + "BAT?\n";
                options = Query(false);
                break;
            case 3:
                line = prefix + "D_B_L O\n";
                break;
            case 4:
                line = prefix + "D_B_L OF\n";
                break;
            default:
                line = prefix + "ERR?\n";
                options = Query(false);
                break;
            }
            std::string answer;
            if (!Send(line, options, &answer)) {
                RaiseError(amp, kTransmissionError, line);
                // Skips this pass for the amplifier; the later passes address it again.
                continue;
            }
            // Passes 3 and 4 end here. An ERR? answer goes past this point but matches no branch
            // below, so it is read and dropped.
            if (!options.answerExpected || answer.empty()) {
                continue;
            }
            if (pass == 0) {
                hole->SetIdent(CheckedIdentification(answer));
            } else if (pass == 1) {
                ConfigurationAnswer configuration;
                if (!ReadConfiguration(answer, &configuration)) {
                    RaiseError(amp, kReceivedStringError, answer);
                    continue;
                }
                hole->SetConfiguration(configuration.channelCount, answer);
                // The last channel is left out, as the amplifiers have always been set up.
                for (int channel = 1; channel < configuration.channelCount; ++channel) {
                    const std::string off = AddressPrefix(amp, channel) + "M_S_E 0\n";
                    if (!Send(off, LineOptions{})) {
                        RaiseError(amp, kTransmissionError, off);
                    }
                }
            } else if (pass == 2) {
                const std::int32_t battery = ReadBattery(answer);
                if (battery < 0) {
                    RaiseError(amp, kReceivedStringError, answer);
                }
                // An unreadable battery answer is reported above and then treated like any value
                // other than 1: the mask is 12.
                const std::string mask = battery == 1 ? "D_S_E 15\n" : "D_S_E 12\n";
                if (!Send(mask, LineOptions{})) {
                    RaiseError(amp, kTransmissionError, mask);
                }
            }
        }
    }
}

} // namespace tq::zelka
