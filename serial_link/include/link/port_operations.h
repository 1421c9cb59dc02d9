/*
 * Adapts the client-facing interface of either amplifier family to the shared PortEngine. Calls
 * that return data check their out-pointers, clear them, look up an amplifier's mailbox and build
 * caller-owned records from the text stored there. Queries and commands are turned into a line and
 * queued with a small record, which later comes back through ReportCompletion to choose the
 * client's callback. Callbacks go through Notify, which restores the sink's type. Family
 * differences are fixed at compile time by FamilyTraits, so an engine class needs to supply only
 * what its family does differently.
 */
#pragma once

// The operations and callbacks both families' interfaces have, on the shared engine core,
// over the family's interface, sink and record types.

#include "link/line_text.h"
#include "link/port_engine.h"
#include "link/record_blocks.h"

#include "com/bstr.h"
#include "com/taskmem.h"

#include <string>

namespace tq::link {

// What the shared operations use of a family: its engine interface and client sink, its
// records and the records of its query answer block, its answer parser
// (Parser::ParseAnswer), its channel prefix (ChannelPrefix(channel, keyword, &prefix), see
// BuildChannelQueryLine) and its CommandBusyTime(keyword). The family's ParseConfiguration,
// FreeAmplifierInfos and FreeQueryAnswers are found beside its record types.
template <class InterfaceT, class EventsT, class ConfigurationT, class AmplifierInfoT,
          class QueryAnswerT, std::int32_t kAnswerRecords, class ParserT, auto kChannelPrefix,
          auto kCommandBusyTime>
struct FamilyTraits {
    using Interface = InterfaceT;
    using Events = EventsT;
    using Configuration = ConfigurationT;
    using AmplifierInfo = AmplifierInfoT;
    using QueryAnswer = QueryAnswerT;
    using Parser = ParserT;
    // Capacity in records of each block GetQueryAnswers allocates; it does not depend on how many
    // answers are stored.
    static constexpr std::int32_t kQueryAnswerRecords = kAnswerRecords;
    static constexpr auto ChannelPrefix = kChannelPrefix;
    static constexpr auto CommandBusyTime = kCommandBusyTime;
};

// Family is a FamilyTraits; Engine is the family's engine class.
template <class Family, class Engine>
class PortOperations : public Family::Interface, public PortEngine {
public:
    // A new engine with the client's reference: Release drops it.
    static Engine* Create() { return PortEngine::Create<Engine>(); }

    using Events = typename Family::Events;
    using Configuration = typename Family::Configuration;
    using AmplifierInfo = typename Family::AmplifierInfo;
    using QueryAnswer = typename Family::QueryAnswer;

    HRESULT StartLog() override { return StartTrace(); }
    HRESULT StopLog() override {
        StopTrace();
        return S_OK;
    }
    HRESULT Advise(Events* sink) override {
        ReplaceSink(sink);
        return S_OK;
    }
    HRESULT Unadvise() override {
        ReplaceSink(nullptr);
        return S_OK;
    }
    HRESULT PowerOn(SHORT count) override { return PowerOnWith(count, WakeUpBurst()); }
    HRESULT PowerOff() override { return RequestPowerOff(); }
    HRESULT Release() override { return ReleaseEngine(); }
    HRESULT OpenPort(SHORT port, LONG baud, char parity, LONG dataBits, LONG stopBits) override {
        return OpenEnginePort(port, baud, parity, dataBits, stopBits);
    }
    HRESULT ClosePort() override { return CloseEnginePort(); }
    HRESULT Probe() override { return RequestState(peProbe); }
    HRESULT DownloadTedsTemplates(LONG amp) override { return RequestTemplateDownload(amp); }

    // A null out-pointer gives E_POINTER before anything else happens.
    HRESULT GetConfiguration(LONG amp, Configuration** out) override {
        if (out == nullptr) {
            return E_POINTER;
        }
        *out = nullptr;
        // Guarded wraps the work because allocation inside it can throw. Clearing *out beforehand
        // means that every failure from here on leaves the caller a null pointer.
        return Guarded(amp, [&]() -> HRESULT {
            HRESULT failure = S_OK;
            auto hole = RunningHole(amp, &failure);
            // Whatever reason RunningHole gives is reported as E_UNEXPECTED here, whereas
            // IsAmplifierOnline hands that reason on.
            if (!hole) {
                return E_UNEXPECTED;
            }
            // Allocated with CoTaskMemAlloc because the client frees the record. It reaches *out
            // only once parsing has succeeded.
            auto* record = static_cast<Configuration*>(CoTaskMemAlloc(sizeof(Configuration)));
            if (record == nullptr) {
                return E_OUTOFMEMORY;
            }
            *record = Configuration{};
            if (!ParseConfiguration(hole->GetConfigurationText(), record)) {
                CoTaskMemFree(record);
                return E_FAIL;
            }
            *out = record;
            return S_OK;
        });
    }

    HRESULT GetAmplifiers(LONG* count, AmplifierInfo** out) override {
        if (count == nullptr || out == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        *out = nullptr;
        // Amplifiers are numbered from 1, so 0 says that the call concerns no single one.
        return Guarded(0, [&]() -> HRESULT {
            if (!IsRunning(State())) {
                return E_UNEXPECTED;
            }
            // The lambda calls FreeAmplifierInfos unqualified, so argument-dependent lookup finds
            // the one in the record's own namespace at instantiation. With no mailboxes the result
            // is E_FAIL, and count stays 0.
            return BuildAmplifierInfos(
                holes_.GetAll(), count, out,
                [](AmplifierInfo* block, LONG records) { FreeAmplifierInfos(block, records); });
        });
    }

    HRESULT GetQueryAnswers(LONG amp, LONG* count, QueryAnswer** out) override {
        if (count == nullptr || out == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        *out = nullptr;
        return Guarded(amp, [&]() -> HRESULT {
            HRESULT failure = S_OK;
            auto hole = AnswerMailbox(amp, &failure);
            if (!hole) {
                return failure;
            }
            // This empties the mailbox, so a second call does not see the same answers again. With
            // three answers stored and one refused by the parser, the client gets ErrorReported
            // for the refused line, then S_FALSE and the records of the other two. An empty answer
            // also counts as unusable but raises no error. If all three are unusable, the result
            // is E_FAIL and no block.
            return BuildQueryAnswers(
                *hole, Family::kQueryAnswerRecords, Family::Parser::ParseAnswer,
                [](QueryAnswer* block, LONG records) { FreeQueryAnswers(block, records); },
                [&](const std::string& line) { RaiseError(amp, kParseStringFailed, line); }, count,
                out);
        });
    }

    HRESULT GetAmplifierCount(LONG* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 0;
        // Zero amplifiers in a running engine is a success with count 0 here, while GetAmplifiers
        // answers E_FAIL for it.
        if (!IsRunning(State())) {
            return E_UNEXPECTED;
        }
        *count = holes_.GetCount();
        return S_OK;
    }

    HRESULT IsAmplifierOnline(LONG amp, LONG* online) override {
        if (online == nullptr) {
            return E_POINTER;
        }
        *online = 0;
        // *online is 0 both for an offline amplifier and for a failed lookup; only the returned
        // code tells them apart.
        HRESULT failure = S_OK;
        auto hole = RunningHole(amp, &failure);
        if (!hole) {
            return failure;
        }
        *online = hole->IsOnline();
        return S_OK;
    }

    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override {
        return Guarded(amp, [&]() -> HRESULT {
            std::string line;
            if (FAILED(BuildChannelQueryLine(Family::ChannelPrefix, channel, keyword, &line))) {
                return E_INVALIDARG;
            }
            // The leading 1 marks the record as a query for ReportCompletion. The keyword is
            // copied into it, since the caller's BSTR need not outlive this call.
            return QueueLine(amp, line, 0,
                             CPigeonHole::tToSend{1, channel, std::u16string(BstrView(keyword))});
        });
    }

    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, VARIANT value, BSTR extra) override {
        return Guarded(amp, [&]() -> HRESULT {
            std::string line;
            if (FAILED(BuildChannelCommandLine(Family::ChannelPrefix, channel, keyword, value,
                                               extra, &line))) {
                return E_INVALIDARG;
            }
            // Differs from a query in two ways: the family's busy time for this keyword goes
            // along, and kind 0 makes the completion arrive as CommandCompleted.
            return QueueCommand(
                amp, line, Family::CommandBusyTime(keyword),
                CPigeonHole::tToSend{0, channel, std::u16string(BstrView(keyword))});
        });
    }

protected:
    PortOperations(const line::TimingValues& timing, EngineRules rules)
        : PortEngine(timing, std::move(rules)) {}

    // Runs call(sink) as one callback on the client's sink, when one is advised.
    template <class Call>
    bool Notify(Call&& call) {
        // The engine core is not a template and knows the sink only as void*. The cast back is
        // valid because Advise accepts nothing but an Events*.
        return callbacks_.Run([&](void* sink) { call(static_cast<Events*>(sink)); });
    }

    void RaiseError(LONG amp, int number,
                    std::optional<std::string> detail = std::nullopt) override {
        // Spares building the text when nobody listens. The sink may still be withdrawn after this
        // test, so Notify decides for itself whether to call.
        if (!HasSink()) {
            return;
        }
        Bstr text(ErrorText(number, detail));
        Notify([&](Events* sink) { sink->ErrorReported(amp, number, text.get()); });
    }

    void ReportAmplifierError(LONG amp, LONG code, const std::string& text) override {
        // The Bstr owns the text until this method returns; a sink that wants to keep it must copy
        // it.
        Bstr lent(text);
        Notify([&](Events* sink) { sink->ErrorReported(amp, code, lent.get()); });
    }

    void ReportCompletion(LONG amp, const CPigeonHole::tToSend& record, bool ok) override {
        Bstr keyword(std::u16string_view(record.keyword));
        const BOOL result = ok ? TRUE : FALSE;
        Notify([&](Events* sink) {
            // kind was set when the line was queued: 0 by SendCommand, 1 by SendQuery.
            if (record.kind == 0) {
                sink->CommandCompleted(amp, record.channel, keyword.get(), result);
            } else {
                sink->QueryCompleted(amp, record.channel, keyword.get(), result);
            }
        });
    }

    void NotifyProbeCompleted() override {
        Notify([](Events* sink) { sink->ProbeCompleted(); });
    }

    void NotifyDeviceStatus(LONG amp, LONG status) {
        Notify([&](Events* sink) { sink->DeviceStatus(amp, status); });
    }
};

// The body of a family library's CreateZelkaPort: a new engine with the client's reference;
// E_FAIL leaves out untouched.
template <class Engine, class Interface>
HRESULT CreatePort(Interface** out) {
    // Answers E_FAIL for a null pointer, not the E_POINTER that the engine's own operations give.
    if (out == nullptr) {
        return E_FAIL;
    }
    // No exception may leave through the library's C entry point, so each becomes E_FAIL. The
    // assignment happens only after Create returned, which keeps out untouched on failure.
    try {
        *out = PortEngine::Create<Engine>();
        return S_OK;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace tq::link
