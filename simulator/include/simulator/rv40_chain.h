#pragma once

// A daisy chain of second-family (sixteen-channel) amplifiers: per-character echo, the
// ten at-sign wake-up, addressing, broadcast lines ("ZELKAAL ..."), discovery, the queries
// and commands with their status bits, the all-overload masks, errors and busy times, the
// transducers on the channels with their identification, the read-back of every setting,
// the factory recall and the transducer templates.

#include "simulator/chain_bus.h"
#include "simulator/chain_model.h"
#include "simulator/zelka_chain.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tq::sim {

// A transducer on a channel, as identification reads it.
struct Rv40TransducerSpec {
    std::string type;              // identification number (digits); empty: none fitted
    std::string sensitivity = "1"; // a number
    std::string unit = "V/PA";     // a units name, answered as written here
    std::string serial;            // digits; empty: the transducer has none ("N_A")

    bool Fitted() const { return !type.empty(); }
};

struct Rv40ChannelSpec {
    std::string type = "CC1";    // "CC1", or empty for a channel not fitted
    std::string aux = "N_A_F_M"; // or "AUX0" .. "AUX14"
    Rv40TransducerSpec transducer;
    bool voltageOverload = false;              // in the first all-overload mask
    bool signalOverload = false;               // in the second
    std::map<std::string, std::string> values; // initial settings: keyword -> command value
};

struct Rv40AmplifierSpec {
    static constexpr std::size_t kChannels = 16;

    std::string id;                         // seven digits
    std::string identification = "TQRv40A"; // "TQRv40B...": gains G_1 and G_10 only, fixed
                                            // mode and lower frequency limit
    bool quotedIdentification = false;      // answers :ID "TQRv40A" instead of :ID TQRv40A
    std::string serial;                     // configuration serial; empty: the id
    std::string version1 = "1,0,0";
    std::string version2 = "1,0,0";
    std::string number = "1"; // the configuration's number field, as answered
    std::vector<Rv40ChannelSpec> channels{kChannels};
    std::map<std::string, std::string> values; // initial amplifier settings
    // Commands with these keywords (as sent: "G", "EN", "DI", "R_S_U", ...) are refused with
    // a range error.
    std::set<std::string> refused;
};

struct Rv40ChainOptions {
    std::vector<Rv40AmplifierSpec> amplifiers;
    bool awake = false; // powered at start, without a wake-up burst
    // How long a command keeps the amplifier busy (status bit 4), by keyword.
    std::map<std::string, std::chrono::milliseconds> busyTimes{
        {"LU_C", std::chrono::milliseconds(100)},
        {"A_F", std::chrono::milliseconds(1000)},
        {"R_S_U", std::chrono::milliseconds(5000)}};

    // count amplifiers with the ids 1000001, 1000002, ...
    static Rv40ChainOptions Uniform(std::size_t count);
};

class Rv40Amplifier;

// Amplifiers are named by their 1-based position in the chain. Every member is thread-safe.
class Rv40Chain : public ChainModel {
public:
    static constexpr int kWakeUpLength = 10; // at-signs in a wake-up burst
    // Status byte: latched events until "RES S_B", and the busy level.
    static constexpr std::uint8_t kMeasurementBit = 0x01;  // a channel's enabled status
    static constexpr std::uint8_t kDeviceStatusBit = 0x02; // the enabled device status
    static constexpr std::uint8_t kErrorBit = 0x04;        // the error queue is not empty
    static constexpr std::uint8_t kBusyBit = 0x10;         // while a busy command runs
    static constexpr std::uint8_t kDeviceEventBits = 0xE0; // events the host reports as such

    // Throws std::invalid_argument for a spec the amplifiers cannot have.
    explicit Rv40Chain(Rv40ChainOptions options);
    ~Rv40Chain() override;

    Reply Receive(char byte, Clock::time_point now) override;

    std::size_t Size() const;
    bool Awake() const;
    void WakeUp();
    void Sleep(); // every amplifier off

    // Faults.
    void SetSilent(std::size_t position, bool silent); // answers nothing, takes nothing
    void SetShortIdInDiscovery(std::size_t position, bool shortId);  // five digits in discovery
    void SetConfirmAnswer(std::size_t position, std::string answer); // empty: "OK"

    // Events the host will see through the status byte and the all-overload query.
    void AddMeasurementStatus(std::size_t position, int channel, int bits);
    void AddDeviceStatus(std::size_t position, int bits);
    void AddDeviceEvent(std::size_t position, std::uint8_t bits); // of kDeviceEventBits
    void SetOverload(std::size_t position, std::int32_t first, std::int32_t second);
    // One channel's bits of both masks: voltage in the first, signal in the second.
    void SetChannelOverload(std::size_t position, int channel, bool voltage, bool signal);
    void QueueError(std::size_t position, int number, std::string text);
    // Refuses (or accepts again) every command of the keyword with a range error.
    void RefuseSettings(std::size_t position, std::string keyword, bool refuse = true);
    // Puts a transducer on a channel (an empty spec takes it off); the amplifier reads it at
    // its next identification.
    void FitTransducer(std::size_t position, int channel, Rv40TransducerSpec transducer);

    // Inspection.
    std::optional<int> Address(std::size_t position) const;
    bool Powered(std::size_t position) const;
    std::uint8_t StatusByte(std::size_t position, Clock::time_point now = Clock::now()) const;
    std::vector<ZelkaError> Errors(std::size_t position) const;
    // A setting as the read-back answers it (values joined by ","); empty when unknown.
    std::string Value(std::size_t position, int channel, const std::string& keyword) const;
    // Broadcast lines taken by the chain, without "ZELKAAL ".
    std::vector<std::string> Broadcasts() const;
    // What the amplifier identified on a channel (type empty: nothing).
    Rv40TransducerSpec Identified(std::size_t position, int channel) const;
    // The transducer template lines taken since the last "TRA:C".
    std::vector<std::string> Templates(std::size_t position) const;

private:
    std::string HandleLine(const std::string& line, Clock::time_point now);
    Rv40Amplifier& At(std::size_t position) const;
    bool AnyPowered() const;
    void WakeUpLocked();

    mutable std::mutex mutex_;
    Rv40ChainOptions options_;
    std::vector<std::unique_ptr<Rv40Amplifier>> amplifiers_;
    LineAssembler line_{kWakeUpLength};
    int selected_ = -1; // address last sent; 0 every amplifier; -1 none yet
    std::vector<std::string> broadcasts_;
};

} // namespace tq::sim
