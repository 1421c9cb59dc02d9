#pragma once

// A daisy chain of first-family amplifiers: per-character echo, addressing and discovery,
// the queries and commands with their status bits, errors, peaks and stored setups.

#include "simulator/chain_bus.h"
#include "simulator/chain_model.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tq::sim {

struct ZelkaChannelSpec {
    std::string type = "CC1";                  // "C1", "P1", "CC1", "I1" and their "_L" forms
    std::string aux = "NO AUX MOUNTED";        // or "AUX0" .. "AUX14"
    std::string number;                        // digits; empty: the channel's position
    std::string calibrationDate;               // digits, may be empty
    std::map<std::string, std::string> values; // initial settings: keyword -> command value
};

struct ZelkaAmplifierSpec {
    std::string id; // seven digits
    std::string identification = "Type Kp52";
    std::string serial; // configuration serial; empty: the id
    std::string version1 = "1,0,0";
    std::string version2 = "1,0,0";
    bool battery = true;
    std::vector<ZelkaChannelSpec> channels{1}; // 1 to 4
    std::map<std::string, std::string> values; // initial amplifier settings
};

struct ZelkaChainOptions {
    std::vector<ZelkaAmplifierSpec> amplifiers;
    bool awake = false; // powered at start, without a wake-up burst
    // How long a command keeps the device-status busy bit set, by keyword.
    std::map<std::string, std::chrono::milliseconds> busyTimes{
        {"LU_V", std::chrono::milliseconds(100)},
        {"TRA:ID", std::chrono::milliseconds(5000)},
        {"A_F", std::chrono::milliseconds(1000)},
        {"R_S_U", std::chrono::milliseconds(5000)},
        {"R_I_T_S", std::chrono::milliseconds(5000)}};

    // count amplifiers with the ids 1000001, 1000002, ... and the given channel types.
    static ZelkaChainOptions Uniform(std::size_t count,
                                     const std::vector<std::string>& channelTypes = {"CC1"});
};

struct ZelkaError {
    int number = 0;
    std::string text;
};

class ZelkaAmplifier;

// Amplifiers are named by their 1-based position in the chain. Every member is thread-safe.
class ZelkaChain : public ChainModel {
public:
    static constexpr int kWakeUpLength = 12; // at-signs in a wake-up burst
    static constexpr std::uint8_t kErrorBit = 0x20;
    static constexpr std::uint8_t kDeviceStatusBit = 0x10;
    static constexpr int kBusyBit = 4; // in the device status

    // Throws std::invalid_argument for a spec the amplifiers cannot have.
    explicit ZelkaChain(ZelkaChainOptions options);
    ~ZelkaChain() override;

    Reply Receive(char byte, Clock::time_point now) override;

    std::size_t Size() const;
    bool Awake() const;
    void WakeUp();
    void Sleep(); // every amplifier off, as after power-off of all

    // Faults.
    void SetSilent(std::size_t position, bool silent); // answers nothing, takes nothing
    void SetShortIdInDiscovery(std::size_t position, bool shortId);  // five digits in discovery
    void SetConfirmAnswer(std::size_t position, std::string answer); // empty: "OK"

    // Events the host will see through the status byte.
    void AddMeasurementStatus(std::size_t position, int channel, int bits);
    void AddDeviceStatus(std::size_t position, int bits);
    void SetPeakLevel(std::size_t position, int channel, std::int16_t level);
    void QueueError(std::size_t position, int number, std::string text);
    // The amplifier refuses every value of the keyword (short form) with a range error.
    void RefuseSettings(std::size_t position, std::string keyword);
    void SetResonance(std::size_t position, int channel, double hertz);
    void SetBattery(std::size_t position, bool on);

    // Inspection.
    std::optional<int> Address(std::size_t position) const;
    bool Powered(std::size_t position) const;
    std::uint8_t StatusByte(std::size_t position, Clock::time_point now = Clock::now()) const;
    std::vector<ZelkaError> Errors(std::size_t position) const;
    // A setting as the read-back answers it (values joined by ","); empty when unknown.
    std::string Value(std::size_t position, int channel, const std::string& keyword) const;
    std::vector<std::string> Templates(std::size_t position) const;

private:
    std::string HandleLine(const std::string& line, Clock::time_point now);
    ZelkaAmplifier& At(std::size_t position) const;
    bool AnyPowered() const;
    void WakeUpLocked();

    mutable std::mutex mutex_;
    ZelkaChainOptions options_;
    std::vector<std::unique_ptr<ZelkaAmplifier>> amplifiers_;
    LineAssembler line_{kWakeUpLength};
    int selected_ = -1; // address last sent; 0 every amplifier; -1 none yet
};

} // namespace tq::sim
