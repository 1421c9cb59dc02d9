#pragma once

// One second-family amplifier: sixteen channels of settings and transducers, the status
// registers, the error queue, the overload masks, the factory setup, the transducer
// templates, and what it does with a line addressed to it.

#include "rv40_vocabulary.h"
#include "simulator/chain_bus.h"
#include "simulator/rv40_chain.h"
#include "transducer_templates.h"

#include <array>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

class Rv40Amplifier : public BusMember {
public:
    static constexpr int kAllChannels = -1;

    Rv40Amplifier(Rv40AmplifierSpec spec, const Rv40ChainOptions& options);

    const std::string& Id() const override { return spec_.id; }
    // The answer (with its line end) to a line for channel 0 (the amplifier), 1 to 16, or
    // kAllChannels; empty when the line asks for none.
    std::string Execute(int channel, std::string_view command, Clock::time_point now);

    std::uint8_t StatusByte(Clock::time_point now) const;
    void AddMeasurementStatus(int channel, int bits);
    void AddDeviceStatus(int bits);
    void AddDeviceEvent(std::uint8_t bits);
    void SetOverload(std::int32_t first, std::int32_t second);
    void SetChannelOverload(int channel, bool voltage, bool signal);
    void QueueError(int number, std::string text);
    void RefuseSettings(std::string keyword, bool refuse);
    void FitTransducer(int channel, Rv40TransducerSpec transducer);
    std::vector<ZelkaError> Errors() const { return {errors_.begin(), errors_.end()}; }
    std::string Value(int channel, const std::string& keyword) const;
    Rv40TransducerSpec Identified(int channel) const;
    const std::vector<std::string>& Templates() const { return templates_.Lines(); }

private:
    using Settings = std::map<std::string, std::string, std::less<>>;

    std::string Query(int channel, std::string_view keyword, Clock::time_point now);
    void Command(int channel, std::string_view keyword, std::string_view value, bool hasValue,
                 Clock::time_point now);
    const Keyword* Lookup(int channel, std::string_view keyword);
    // The stored form of a setting's value as this model and its aux modules allow it, or
    // the error number.
    SettingValue Allowed(int channel, const Keyword& keyword, std::string_view value) const;
    void Identify(int channel);
    void RecallFactory();
    bool ModelB() const;
    static bool ValidChannel(int channel);
    void Fail(int number);
    int DeviceStatus() const;
    int Enabled(int channel, const char* keyword) const;
    // The channels a line for channel stands for.
    std::vector<int> Channels(int channel) const;

    // Answer forms by the header setting.
    std::string Item(int channel, const Keyword& keyword,
                     const std::vector<std::string>& values) const;
    std::string Answer(std::vector<std::string> items) const;
    std::vector<std::string> AnswerValues(int channel, const Keyword& keyword) const;
    std::vector<std::string> TransducerValues(int channel, std::string_view keyword) const;
    std::string Configuration() const;
    std::string ReadBack() const;

    Rv40AmplifierSpec spec_;
    const Rv40ChainOptions& options_;
    Settings amplifier_;
    std::array<Settings, Rv40AmplifierSpec::kChannels> channels_;
    Settings factoryAmplifier_;
    std::array<Settings, Rv40AmplifierSpec::kChannels> factoryChannels_;
    std::array<Rv40TransducerSpec, Rv40AmplifierSpec::kChannels> fitted_;
    std::array<Rv40TransducerSpec, Rv40AmplifierSpec::kChannels> identified_;
    std::set<std::string, std::less<>> refused_;
    TransducerTemplates templates_;
    std::array<int, Rv40AmplifierSpec::kChannels> measurementStatus_{};
    std::deque<ZelkaError> errors_;
    int deviceStatus_ = 0;
    std::int32_t overloadFirst_ = 0;
    std::int32_t overloadSecond_ = 0;
    Clock::time_point busyUntil_{};
    mutable std::uint8_t latched_ = 0;
};

} // namespace tq::sim
