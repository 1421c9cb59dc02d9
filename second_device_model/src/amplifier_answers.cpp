// What an amplifier does with the engine's reports (completed commands, query answers,
// overload masks, going offline) and the writers of its transducer data.

#include "amplifier.h"

#include "answer_vocabulary.h"
#include "controller.h"
#include "method_guard.h"
#include "parameter_tables.h"
#include "transducer_store.h"
#include "value_equality.h"

#include "com/bstr.h"
#include "com/com_error.h"

#include <algorithm>

namespace tq::rv40data {

namespace {

MethodName Method(const char* source) {
    return {source, IID_IRv40Amplifier};
}

// The type is checked first because bstrVal is read only for a string; a number or an empty
// variant simply compares as false.
bool IsText(const VARIANT& value, std::u16string_view text) {
    return value.vt == VT_BSTR && BstrView(value.bstrVal) == text;
}

// The entries an answer or completion of channel is for: all sixteen for -1, the channel's
// for 1-16, none for anything else (a stray channel number never reaches an array).
std::vector<std::size_t> EntriesOf(LONG channel) {
    // Channel 16 gives entry 15 and -1 gives 0 to 15. Channel 0, the amplifier as a whole, gives
    // an empty list, so callers that expect it must handle it before coming here.
    std::vector<std::size_t> entries;
    if (channel == tq::rv40::kAllChannels) {
        for (std::size_t e = 0; e < AmplifierRv40::kChannels; ++e) {
            entries.push_back(e);
        }
    } else if (channel >= 1 && channel <= AmplifierRv40::kChannels) {
        entries.push_back(static_cast<std::size_t>(channel - 1));
    }
    return entries;
}

// The inverse of EntriesOf for one entry: entry 0 is channel 1.
LONG ChannelOf(std::size_t entry) {
    return static_cast<LONG>(entry) + 1;
}

} // namespace

// Takes no lock itself, so the caller must hold mutex_. Setting type to 0 marks the channel as
// having no identified transducer, which is what lets the put_ methods below store hand-entered
// values again.
void AmplifierRv40::ClearTransducer(std::size_t entry, bool position) {
    Transducer& t = transducers_[entry];
    t.type = 0;
    t.serial.clear();
    t.units.clear();
    t.sensitivity = 0.0;
    if (position) {
        t.position.clear();
    }
}

// Does nothing once the amplifier is detached. mutex_ must not be held here, since the event
// leaves for the controller and its clients.
void AmplifierRv40::FireZudaCompleted(LONG channel) {
    if (OwnerCall owner = Owner()) {
        owner.sink->GetController().FireAmplifierZUDACompleted(this, channel);
    }
}

// The owner is told that the setup changed before the event goes out, so a client reacting to the
// event finds that already noted. A detached amplifier reports nothing.
void AmplifierRv40::FireChanged(LONG channel, AMPLIFIER_CHANGE_T change) {
    if (OwnerCall owner = Owner()) {
        owner.sink->SetupChanged();
        owner.sink->GetController().FireAmplifierChanged(this, channel, change);
    }
}

// ---- completed commands ----

void AmplifierRv40::CommandCompleted(LONG channel, std::u16string_view given, bool accepted) {
    // The comparisons below are all against short keywords, so the given one is shortened first.
    std::u16string keyword = ShortKeyword(given);
    if (keyword == u"T_I") {
        if (!accepted) {
            // No identification started: its channels end here.
            IdentificationFailed(channel, keyword);
            return;
        }
        // The completed command only starts the identification; the types come back as "T_I"
        // records in QueryCompleted. If the query cannot be sent, no such record will arrive, so
        // the channels are ended before the error goes on.
        try {
            Query(channel, u"T_I");
        } catch (...) {
            IdentificationFailed(channel, keyword);
            throw;
        }
        return;
    }
    if (keyword == u"R_S_U") {
        {
            // The lock is confined to this block because Query goes out through the owner. The
            // "R_W" record in the answers makes QueryCompleted report one change of all parameters
            // instead of one event for each.
            std::lock_guard lock(mutex_);
            for (std::size_t e = 0; e < kChannels; ++e) {
                ClearTransducer(e, /*position=*/true);
            }
        }
        Query(0, u"R_W");
        return;
    }
    if (keyword == u"LU_C") {
        // The channels are collected before mutex_ is taken, because ValueIs reads parameters,
        // which have locks of their own. For channel -1 with the current off at entries 2 and 5,
        // channels 3 and 6 lose their transducer data but keep their position. Control then goes
        // on to complete the parameter itself.
        std::vector<std::size_t> off;
        for (const std::size_t e : EntriesOf(channel)) {
            if (ValueIs(lumivoCurrent_, e, u"OF")) {
                off.push_back(e);
            }
        }
        std::lock_guard lock(mutex_);
        for (const std::size_t e : off) {
            ClearTransducer(e, /*position=*/false);
        }
    }
    // Two separate commands set the one mode parameter, so both are looked up under its name.
    if (keyword == u"DI" || keyword == u"EN") {
        keyword = u"MODE";
    }
    const std::optional<MemberEntry> member = FindParameterMember(keyword);
    if (!member) {
        throw ModelError("Unknown command received in command_completed");
    }
    std::vector<Parameter*> completed;
    // These two exist once per amplifier, so the channel is ignored and entry 0 stands for the
    // whole.
    if (member->member == ParameterMember::Mux || member->member == ParameterMember::Tacho) {
        completed.push_back(ParameterAt(member->member, 0));
    } else if (channel == 0) {
        // EntriesOf(0) is empty, so without this branch a per-channel parameter reported for
        // channel 0 would complete nothing. Its first entry takes the completion.
        completed.push_back(ParameterAt(member->member, 0));
    } else {
        for (const std::size_t e : EntriesOf(channel)) {
            // A channel without aux filter parameter has nothing to complete.
            if (Parameter* parameter = ParameterAt(member->member, e)) {
                completed.push_back(parameter);
            }
        }
    }
    // The branches for entry 0 add their pointer unchecked, so null is filtered here. mutex_ is
    // not held while the parameters are called.
    for (Parameter* parameter : completed) {
        if (parameter != nullptr) {
            parameter->CommandCompleted(accepted);
        }
    }
}

// ---- query answers ----

void AmplifierRv40::IdentificationFailed(LONG channel, std::u16string_view given) {
    const std::u16string keyword = ShortKeyword(given);
    // The sensitivity's failure is followed by the serial's query, which ends the step.
    if (keyword != u"T_I" && keyword != u"T_S_N") {
        return;
    }
    // For channel -1 this fires sixteen completions, one for each channel, so a client counting
    // channels reaches its total.
    for (const std::size_t e : EntriesOf(channel)) {
        FireZudaCompleted(ChannelOf(e));
    }
}

void AmplifierRv40::ApplyParameterAnswer(std::u16string_view keyword, LONG channel,
                                         const VARIANT& given, bool readBack,
                                         std::vector<Parameter*>& changed) {
    // Unlike a completed command, an answer with an unknown keyword is passed over without an
    // error, so the rest of the batch is still handled.
    const std::optional<MemberEntry> member = FindParameterMember(keyword);
    if (!member) {
        return;
    }
    const bool wide =
        member->member == ParameterMember::Mux || member->member == ParameterMember::Tacho;
    std::vector<Parameter*> targets;
    if (wide) {
        // The amplifier-wide settings answer for the amplifier as a whole only.
        if (channel == 0) {
            targets.push_back(ParameterAt(member->member, 0));
        }
    } else {
        // ParameterAt may give null for a channel without this parameter; the loop below skips it.
        // Channel 0 adds no target here.
        for (const std::size_t e : EntriesOf(channel)) {
            targets.push_back(ParameterAt(member->member, e));
        }
    }
    const Variant code = ShortValue(given);
    for (Parameter* parameter : targets) {
        if (parameter == nullptr) {
            continue;
        }
        // Kept as the range's own element where one equals it, so that the multiplexer's
        // 0 reads as its False and a number answered as a short as the range's long.
        const auto& range = parameter->Descriptor().range;
        const auto element = std::find_if(range.begin(), range.end(),
                                          [&](const Variant& e) { return ValuesEqual(e, code); });
        // A value that matches no element of the range is still kept, in its short form, rather
        // than dropped.
        parameter->SetAnswered(element != range.end() ? *element : code);
        // During a read-back the parameter is left out, because a single event for all parameters
        // follows at the end of QueryCompleted.
        if (!readBack) {
            changed.push_back(parameter);
        }
    }
}

// Walks the records in order, storing values at once but only collecting the events and follow-up
// queries. These go out through fire after the loop, when mutex_ is free and the batch has been
// taken in.
void AmplifierRv40::QueryCompleted(const tq::rv40::tQueryAnswer* answers, LONG count) {
    bool readBack = false;
    // What is fired once the batch is through (or stopped by a failure).
    std::vector<Parameter*> changed;
    std::vector<LONG> identified;
    std::vector<std::pair<LONG, std::u16string>> queries;
    // Runs at the normal end and also when a record fails, so the records handled before the
    // failure are still reported. Parameter changes go first, then the follow-up queries, then the
    // finished identifications.
    auto fire = [&] {
        for (Parameter* parameter : changed) {
            ParameterChanged(parameter);
        }
        changed.clear();
        for (const auto& [channel, keyword] : queries) {
            // A failed query must not stop those of other channels, so its error ends here. If
            // both queries of channel 3 fail, "T_S" is ignored by IdentificationFailed and "T_S_N"
            // fires the completion, so the client counts the channel once.
            try {
                Query(channel, keyword);
            } catch (...) {
                IdentificationFailed(channel, keyword);
            }
        }
        queries.clear();
        for (const LONG channel : identified) {
            FireZudaCompleted(channel);
        }
        identified.clear();
    };
    try {
        for (LONG i = 0; i < count; ++i) {
            const tq::rv40::tQueryAnswer& record = answers[i];
            const std::u16string keyword = ShortKeyword(BstrView(record.keyword));
            const LONG channel = record.channel;
            if (keyword == u"R_W") {
                // Applies to the records after this one; parameters answered earlier in the batch
                // keep their own events.
                readBack = true;
                continue;
            }
            if (keyword == u"T_I") {
                for (const std::size_t e : EntriesOf(channel)) {
                    if (IsNotAvailable(record.value)) {
                        std::lock_guard lock(mutex_);
                        // Data is erased only where a transducer had been identified. With type 0
                        // the fields may hold values entered by a client, and these survive an
                        // identification that finds nothing.
                        if (transducers_[e].type != 0) {
                            ClearTransducer(e, /*position=*/true);
                        }
                        identified.push_back(ChannelOf(e));
                        continue;
                    }
                    Variant type;
                    // Zero is refused as well as an unreadable value, because type 0 is the mark
                    // for a channel without an identified transducer.
                    if (FAILED(VariantChangeType(&type, &record.value, 0, VT_UI4)) ||
                        type.ulVal == 0) {
                        // Not a type number: reported, and the channel's step ends.
                        Log(ChannelOf(e), "The transducer type answered cannot be read");
                        identified.push_back(ChannelOf(e));
                        continue;
                    }
                    {
                        std::lock_guard lock(mutex_);
                        transducers_[e].type = type.ulVal;
                    }
                    // The queries are queued here and sent by fire. The serial must come second,
                    // since its answer or failure is what ends the channel's identification.
                    queries.emplace_back(ChannelOf(e), u"T_S");
                    queries.emplace_back(ChannelOf(e), u"T_S_N");
                }
                continue;
            }
            if (keyword == u"T_S") {
                // The unit is the same channel's next "T_S" record, a name; anything else
                // is a record of its own.
                const tq::rv40::tQueryAnswer* unit = nullptr;
                // The bound is tested first so that the record after the last is never read. For
                // channel 3, a sensitivity record followed by a text record of the same keyword
                // and channel is taken as one pair.
                if (i + 1 < count && answers[i + 1].channel == channel &&
                    ShortKeyword(BstrView(answers[i + 1].keyword)) == u"T_S" &&
                    answers[i + 1].value.vt == VT_BSTR) {
                    unit = &answers[i + 1];
                }
                Variant sensitivity;
                // A missing, unreadable or zero sensitivity counts as none; the channel then gets
                // 0.0 and empty units, even if a unit was answered.
                const bool none =
                    IsNotAvailable(record.value) ||
                    FAILED(VariantChangeType(&sensitivity, &record.value, 0, VT_R8)) ||
                    sensitivity.dblVal == 0.0;
                std::u16string units;
                if (!none && unit != nullptr) {
                    const Variant code = ShortValue(unit->value);
                    units = ValueTextOf(BstrView(code.bstrVal));
                }
                std::lock_guard lock(mutex_);
                for (const std::size_t e : EntriesOf(channel)) {
                    transducers_[e].sensitivity = none ? 0.0 : sensitivity.dblVal;
                    transducers_[e].units = none ? std::u16string() : units;
                }
                // Steps over the unit record just used, which would otherwise be read as a
                // sensitivity. When there was no usable sensitivity it is not skipped and goes
                // through the loop as a record of its own.
                if (!none && unit != nullptr) {
                    ++i;
                }
                continue;
            }
            if (keyword == u"T_S_N") {
                std::u16string serial;
                if (!IsNotAvailable(record.value)) {
                    serial = CodeTextOf(record.value);
                }
                for (const std::size_t e : EntriesOf(channel)) {
                    std::uint32_t type = 0;
                    {
                        std::lock_guard lock(mutex_);
                        Transducer& t = transducers_[e];
                        // A known serial means that the position belonged to that transducer, so
                        // it is dropped before the new serial is stored. A position entered while
                        // no serial was known stays unless the store has one.
                        if (!t.serial.empty()) {
                            t.position.clear();
                        }
                        t.serial = serial;
                        type = t.type;
                    }
                    // The store is searched without mutex_, using the type copied under the lock.
                    // Only a position that is found overwrites the field.
                    if (!serial.empty() && type != 0) {
                        const std::optional<std::string> position =
                            FindTransducerPosition(type, Utf8FromUtf16(serial));
                        if (position) {
                            std::lock_guard lock(mutex_);
                            transducers_[e].position = Utf16FromUtf8(*position);
                        }
                    }
                    // The serial is the last step, so the channel is finished here even if no
                    // serial was available.
                    identified.push_back(ChannelOf(e));
                }
                continue;
            }
            if (keyword == u"EN") {
                // The answer is a yes or no, while the mode parameter holds "MODE_EN" or
                // "MODE_DI"; anything other than "Y" reads as disabled. The entries of mode_ are
                // used without a null check, so the row must be filled for all sixteen channels.
                const Variant code = ShortValue(record.value);
                const Variant mode(IsText(code, u"Y") ? u"MODE_EN" : u"MODE_DI");
                for (const std::size_t e : EntriesOf(channel)) {
                    mode_[e]->SetAnswered(mode);
                    if (!readBack) {
                        changed.push_back(mode_[e].get());
                    }
                }
                continue;
            }
            ApplyParameterAnswer(keyword, channel, record.value, readBack, changed);
        }
    } catch (...) {
        // Identifications finished before the failure must still be reported, or a client waiting
        // for them would not hear of them.
        fire();
        throw;
    }
    fire();
    // Stands in for the single events held back during the read-back, and comes after the other
    // reports of the batch.
    if (readBack) {
        if (OwnerCall owner = Owner()) {
            owner.sink->GetController().FireAllParametersChanged(this);
        }
    }
}

// ---- overloads and going offline ----

void AmplifierRv40::OverloadChanged(LONG voltageMask, LONG signalMask) {
    // A copy of each changed channel's new state, so that events and log entries can be made after
    // the lock is released.
    struct Change {
        LONG channel;
        bool voltage;
        bool signal;
    };
    std::vector<Change> changes;
    {
        std::lock_guard lock(mutex_);
        for (std::size_t e = 0; e < kChannels; ++e) {
            // Bit 0 is channel 1: a voltage mask of 5 has bits 0 and 2 set and so marks channels 1
            // and 3.
            const bool voltage = ((voltageMask >> e) & 1) != 0;
            const bool signal = ((signalMask >> e) & 1) != 0;
            if (voltage != voltageOverload_[e] || signal != signalOverload_[e]) {
                changes.push_back({ChannelOf(e), voltage, signal});
            }
            // The flags are stored before the owner is looked up, so they stay current even on a
            // detached amplifier, which fires no events.
            voltageOverload_[e] = voltage;
            signalOverload_[e] = signal;
        }
    }
    OwnerCall owner = Owner();
    if (!owner) {
        return;
    }
    for (const Change& change : changes) {
        // Both flags are reported even if only one changed. An overload that has ended is reported
        // too, with the value 0 and the log text "Overload [ ]"; both kinds together give
        // "Overload [TV/S]".
        const auto overload = static_cast<OVERLOAD_T>((change.voltage ? OVERLOAD_VOLTAGE : 0) |
                                                      (change.signal ? OVERLOAD_SIGNAL : 0));
        owner.sink->GetController().FireOverload(this, change.channel, overload);
        std::string text = "Overload [";
        if (change.voltage) {
            text += change.signal ? "TV/S" : "TV";
        } else {
            text += change.signal ? "S" : " ";
        }
        text += "]";
        owner.sink->LogEvent(0, text, change.channel, Number());
    }
}

void AmplifierRv40::SetOffline(ULONG* owed) {
    {
        // Cleared before the event, so a client that asks for the online state in its handler
        // already sees the amplifier offline.
        std::lock_guard lock(mutex_);
        online_ = false;
    }
    // The event needs the owner, so it must come before Detach severs it. The scope also ends this
    // call's own reference on the owner before detaching.
    if (OwnerCall owner = Owner()) {
        owner.sink->GetController().FireAmplifierOff(this);
    }
    Detach(owed);
}

// ---- writers of the transducer data ----

template <class F>
HRESULT AmplifierRv40::Write(const char* method, LONG ch, F&& change) {
    // Checks the channel before change runs, so change only sees entries 0 to 15; channel 16
    // becomes entry 15. The template is defined in this source file, so only the methods here can
    // use it.
    return RunMethod(Method(method), [&] {
        CheckChannel(ch);
        change(static_cast<std::size_t>(ch - 1));
    });
}

HRESULT AmplifierRv40::put_Position(LONG ch, BSTR position) {
    return Write("PutPosition", ch, [&](std::size_t e) {
        std::uint32_t type = 0;
        std::u16string serial;
        {
            // The position is taken whether or not a transducer was identified, unlike the other
            // writers. Type and serial are copied under the same lock, so that the event and the
            // store work without it and on a matching pair.
            std::lock_guard lock(mutex_);
            transducers_[e].position = std::u16string(BstrView(position));
            type = transducers_[e].type;
            serial = transducers_[e].serial;
        }
        FireChanged(ChannelOf(e), AMPLIFIER_POSITION);
        // Only an identified transducer with a serial has a place of its own in the store.
        if (type != 0 && !serial.empty()) {
            StoreTransducerPosition(type, Utf8FromUtf16(serial), Utf8FromBstr(position));
        }
    });
}

HRESULT AmplifierRv40::put_TransducerSensitivity(LONG ch, double sensitivity) {
    return Write("PutTransducerSensitivity", ch, [&](std::size_t e) {
        {
            std::lock_guard lock(mutex_);
            // An identified transducer keeps the sensitivity it answered; a client's value is
            // taken only while the type is 0. The events below are fired in both cases.
            if (transducers_[e].type == 0) {
                transducers_[e].sensitivity = sensitivity;
            }
        }
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_TYPE);
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_SENSITIVITY);
    });
}

HRESULT AmplifierRv40::put_TransducerSensitivityUnits(LONG ch, BSTR units) {
    return Write("PutTransducerSensitivityUnits", ch, [&](std::size_t e) {
        {
            std::lock_guard lock(mutex_);
            // The same rule as for the sensitivity: units are taken from a client only while no
            // transducer is identified. The text is stored as given, without a check against known
            // units.
            if (transducers_[e].type == 0) {
                transducers_[e].units = std::u16string(BstrView(units));
            }
        }
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_TYPE);
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_SENSITIVITY_UNITS);
    });
}

HRESULT AmplifierRv40::put_TransducerSerial(LONG ch, BSTR serial) {
    return Write("PutTransducerSerial", ch, [&](std::size_t e) {
        {
            std::lock_guard lock(mutex_);
            // A serial entered here leaves the type at 0, so no stored position is looked up for
            // it, and a position set later is not written to the store either.
            if (transducers_[e].type == 0) {
                transducers_[e].serial = std::u16string(BstrView(serial));
            }
        }
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_SERIAL);
        FireChanged(ChannelOf(e), AMPLIFIER_TRANSDUCER_TYPE);
    });
}

} // namespace tq::rv40data
