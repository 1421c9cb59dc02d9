/*
 * Finds the amplifiers on the chain and prepares them for normal work. Discover resets the
 * addresses, asks for short headers and hands over to AssignAddresses, whose result it returns.
 * Initialise then goes through the amplifier list in separate passes: identification,
 * configuration, status enables and a last error query. A failed line is reported and the passes
 * go on with the next amplifier.
 */
#include "rv40_mgr.h"

#include "rv40/parser.h"

namespace tq::rv40 {

int CZelkaMgr::Discover() {
    // exchange clears the flag as it reads it, so one wake-up costs one pause.
    if (justWoken_.exchange(false)) {
        line_.Pause(timing_.Wait(kWaitAfterPowerOn));
    }
    SendDiscoveryEnd(); // the discovery 0 line: one at-sign ends whatever came before
    const bool reset = Send("ZELKA00 IDRESET\n", DefaultLineOptions());
    if (!Send("HEA S\n", DefaultLineOptions())) {
        RaiseError(0, kTransmissionError, "HEA S\n");
    }
    // A failed reset counts as nothing found, but only after the header line has gone out as well.
    if (!reset) {
        return 0;
    }
    LineOptions query = DefaultLineOptions();
    query.answerExpected = true;
    query.addressed = true;
    query.answerTimeout = timing_.Wait(kQueryTimeoutShort);
    LineOptions confirm = DefaultLineOptions();
    confirm.answerExpected = true;
    confirm.tries = 2; // the first attempt and one repetition
    return AssignAddresses(query, confirm);
}

void CZelkaMgr::Initialise(int found) {
    const auto all = holes_.GetAll();
    // A mismatch is only reported; the passes below use the size of the list, not found.
    if (static_cast<int>(all.size()) != found) {
        RaiseError(0, kInitialisationError);
    }
    LineOptions query = DefaultLineOptions();
    query.answerExpected = true;
    query.addressed = true;
    LineOptions command = DefaultLineOptions();
    command.addressed = true;
    const auto send = [&](int amp, const std::string& line, const LineOptions& options,
                          std::string* answer) {
        const bool sent = Send(line, options, answer);
        if (!sent) {
            RaiseError(amp, kTransmissionError, line);
        }
        return sent;
    };
    const int count = static_cast<int>(all.size());
    // Addresses start at 1 and the list at 0, so amplifier 1 is all[0].
    for (int amp = 1; amp <= count; ++amp) {
        std::string answer;
        if (send(amp, AddressPrefix(amp) + "ID?\n", query, &answer) && !answer.empty()) {
            all[static_cast<std::size_t>(amp - 1)]->SetIdent(CheckIdentification(answer));
        }
    }
    for (int amp = 1; amp <= count; ++amp) {
        const auto& hole = all[static_cast<std::size_t>(amp - 1)];
        std::string answer;
        // An amplifier without a usable answer keeps its place: it misses the rest of this pass
        // but still gets the two later ones.
        if (!send(amp, AddressPrefix(amp) + "CONF?\n", query, &answer) || answer.empty()) {
            continue;
        }
        ConfigurationAnswer configuration;
        if (!ReadConfiguration(answer, &configuration)) {
            RaiseError(amp, kReceivedStringError, answer);
            continue;
        }
        hole->SetConfiguration(kMaxChannels, answer);
        // This line carries no address prefix: it relies on the CONF? line just before it having
        // addressed the amplifier, so no other line may come between them.
        LineOptions following = DefaultLineOptions();
        send(amp, "A_I_C:M_S_E 0\n", following, nullptr);
    }
    for (int amp = 1; amp <= count; ++amp) {
        send(amp, AddressPrefix(amp) + "D_S_E 0\n", command, nullptr);
    }
    for (int amp = 1; amp <= count; ++amp) {
        std::string answer; // read and not used
        send(amp, AddressPrefix(amp) + "ERR?\n", query, &answer);
    }
}

void CZelkaMgr::OnPoweredOff() {
    // Tells the client that the chain is off.
    RaiseError(1, kAmplifierOffline);
}

} // namespace tq::rv40
