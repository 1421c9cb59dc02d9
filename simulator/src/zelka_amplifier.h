#pragma once

// One first-family amplifier: its settings, status registers, error queue, peaks and
// stored setups, and what it does with a line addressed to it.

#include "simulator/chain_bus.h"
#include "simulator/zelka_chain.h"
#include "transducer_templates.h"
#include "zelka_vocabulary.h"

#include <array>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace tq::sim {

class ZelkaAmplifier : public BusMember {
public:
    ZelkaAmplifier(ZelkaAmplifierSpec spec, const ZelkaChainOptions& options);

    const std::string& Id() const override { return spec_.id; }
    // The answer (with its line end) to a line for channel 0 (the amplifier) or 1 to 4;
    // empty when the line asks for none.
    std::string Execute(int channel, std::string_view command, Clock::time_point now);

    std::uint8_t StatusByte(Clock::time_point now) const;
    void AddMeasurementStatus(int channel, int bits);
    void AddDeviceStatus(int bits);
    void SetPeakLevel(int channel, std::int16_t level);
    void QueueError(int number, std::string text);
    // Every value of this keyword is refused with a range error from now on.
    void RefuseSettings(std::string keyword) { refused_.insert(std::move(keyword)); }
    void SetResonance(int channel, double hertz);
    void SetBattery(bool on) { spec_.battery = on; }
    std::vector<ZelkaError> Errors() const { return {errors_.begin(), errors_.end()}; }
    std::string Value(int channel, const std::string& keyword) const;
    const std::vector<std::string>& Templates() const { return templates_.Lines(); }

private:
    using Settings = std::map<std::string, std::string, std::less<>>;
    struct Setup {
        Settings amplifier;
        std::vector<Settings> channels;
    };
    struct Channel {
        int measurementStatus = 0;
        std::int16_t peak = 0;
        double resonance = 27450.5;
    };

    std::string Query(int channel, std::string_view keyword, Clock::time_point now);
    void Command(int channel, std::string_view keyword, std::string_view value, bool hasValue,
                 Clock::time_point now);
    void Set(int channel, const zelka::Keyword& keyword, std::string_view value);
    void Recall(std::string_view which, bool withTransducer);
    bool ValidChannel(int channel) const;
    const zelka::Keyword* Lookup(int channel, std::string_view keyword);
    void Fail(int number);
    void Latch(Clock::time_point now);
    int DeviceStatus(Clock::time_point now) const;
    int Enabled(int channel, const char* keyword) const;

    // Answer forms by the header setting.
    std::string Name(const zelka::Keyword& keyword) const;
    std::string Item(const zelka::Keyword& keyword, const std::vector<std::string>& values) const;
    std::string Answer(int channel, const zelka::Keyword& keyword,
                       const std::vector<std::string>& values) const;
    std::string ChannelHeader(int channel) const;
    std::vector<std::string> AnswerValues(int channel, const zelka::Keyword& keyword) const;
    std::string Configuration() const;
    std::string ReadBack() const;
    std::string Peaks(bool reset);

    ZelkaAmplifierSpec spec_;
    const ZelkaChainOptions& options_;
    Setup current_;
    Setup factory_;
    std::array<Setup, 5> stored_;
    std::vector<Channel> channels_;
    std::deque<ZelkaError> errors_;
    std::set<std::string, std::less<>> refused_;
    TransducerTemplates templates_;
    int deviceEvents_ = 0;
    Clock::time_point busyUntil_{};
    mutable std::uint8_t latched_ = 0;
};

} // namespace tq::sim
