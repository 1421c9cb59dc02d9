/*
 * Models one live amplifier as a COM object: FromProbe builds it from probe data, its parameter
 * objects sit in one row of sixteen slots per setting, and commands and queries go out through the
 * AmplifierSink it was given. Clients count references, which are mirrored on the owner, while the
 * server keeps the amplifier with AmplifierRef holds; the object deletes itself once it is
 * detached and both counts are zero. Detach cuts the link to sink and owner, after which sends
 * fail but stored values can still be read. The mutex covers counts, link and channel data, and is
 * released before the sink is called.
 */
#include "amplifier.h"

#include "controller.h"
#include "method_guard.h"
#include "parameter_tables.h"
#include "value_equality.h"

#include "com/bstr.h"
#include "com/com_error.h"

#include <atomic>
#include <utility>

namespace tq::rv40data {

namespace {

MethodName Method(const char* source) {
    return {source, IID_IRv40Amplifier};
}

// The number handed out as FastAccess: unique among the amplifiers of the process, never 0.
LONG NextFastAccess() {
    // fetch_add returns the old count, so the first number is 1. The mask keeps 31 bits, so the
    // result stays positive as a LONG; after 0x7FFFFFFF the masked value is 0, which the loop
    // skips, giving 1 again.
    static std::atomic<std::uint32_t> last{0};
    std::uint32_t next = 0;
    do {
        next = (last.fetch_add(1, std::memory_order_relaxed) + 1) & 0x7FFFFFFFu;
    } while (next == 0);
    return static_cast<LONG>(next);
}

// Turns a channel number into a row index: 1 gives 0, 16 gives 15. The channel must have been
// checked first, since 0 would wrap to a huge index.
std::size_t Entry(LONG ch) {
    return static_cast<std::size_t>(ch - 1);
}

// The caller receives a newly allocated BSTR and must free it. A failed allocation leaves null in
// *out together with E_OUTOFMEMORY.
HRESULT CopyText(std::u16string_view text, BSTR* out) {
    *out = SysAllocStringView(text);
    return *out == nullptr ? E_OUTOFMEMORY : S_OK;
}

} // namespace

// Throws instead of returning a code, so it is called inside a RunMethod body. Channel 0 is
// refused here, although get_Parameter accepts it.
void CheckChannel(LONG ch) {
    if (ch < 1 || ch > AmplifierRv40::kChannels) {
        throw ModelError("Invalid channel", E_INVALIDARG);
    }
}

namespace {

// The engine callbacks under way on this thread.
thread_local int t_engineCallbacks = 0;

} // namespace

// A counter rather than a flag, so scopes may nest on one thread: the inner one ending must not
// end the outer. AddRef and Owner read it to decide whether the owner's count may be touched.
EngineCallbackScope::EngineCallbackScope() noexcept {
    ++t_engineCallbacks;
}

EngineCallbackScope::~EngineCallbackScope() {
    --t_engineCallbacks;
}

// ---- the server's holds ----

AmplifierRef::AmplifierRef(AmplifierRv40* amplifier) : amplifier_(amplifier) {
    // An empty reference is allowed and holds nothing.
    if (amplifier_ != nullptr) {
        amplifier_->Hold();
    }
}

// Delegates to the pointer constructor, so the copy takes a hold of its own.
AmplifierRef::AmplifierRef(const AmplifierRef& other) : AmplifierRef(other.amplifier_) {}

// The hold moves across and the count stays as it was; the source becomes empty and its destructor
// does nothing.
AmplifierRef::AmplifierRef(AmplifierRef&& other) noexcept
    : amplifier_(std::exchange(other.amplifier_, nullptr)) {}

// Taking the argument by value covers copy and move alike. After the swap the parameter carries
// the old amplifier and lets its hold go on return, which also makes self-assignment harmless.
AmplifierRef& AmplifierRef::operator=(AmplifierRef other) noexcept {
    std::swap(amplifier_, other.amplifier_);
    return *this;
}

// Dropping the last hold deletes the amplifier if it is already detached and no client has a
// reference.
AmplifierRef::~AmplifierRef() {
    if (amplifier_ != nullptr) {
        amplifier_->Unhold();
    }
}

// ---- construction ----

int ModelOfType(std::u16string_view type) {
    // Exact comparison. Both spellings become model 0, so get_TypeNumber answers TQRv40 for a
    // TQRv40A as well.
    if (type == u"TQRv40" || type == u"TQRv40A") {
        return 0;
    }
    if (type == u"TQRv40B") {
        return 1;
    }
    throw ModelError("Unknown amplifier type. Supported types are TQRv40 and TQRv40B");
}

// Makes an amplifier from what a probe found and returns it with a server hold already taken.
AmplifierRef AmplifierRv40::FromProbe(AmplifierSink& sink, IUnknown* countedOwner, LONG number,
                                      const tq::rv40::tAmplifierInfo& info,
                                      const tq::rv40::tConfiguration& configuration) {
    // Checked before anything is allocated, so an unknown type throws with nothing to undo.
    const int model = ModelOfType(BstrView(info.type));
    std::array<std::u16string, kChannels> auxModules;
    for (int c = 0; c < kChannels; ++c) {
        // The texts are copied because the configuration belongs to the caller, while the
        // amplifier needs them for as long as it lives.
        auxModules[static_cast<std::size_t>(c)] =
            std::u16string(BstrView(configuration.channels[c].auxFilter));
    }
    // Held before its parameters are made: a failure there lets it go again.
    AmplifierRef amplifier(new AmplifierRv40(sink, countedOwner, number, configuration.serialNumber,
                                             model, std::move(auxModules)));
    amplifier->BuildParameters();
    return amplifier;
}

// Neither the sink nor the owner is referenced here; both are plain pointers, so whoever supplied
// them must call Detach before they go away.
AmplifierRv40::AmplifierRv40(AmplifierSink& sink, IUnknown* countedOwner, LONG number, LONG serial,
                             int model, std::array<std::u16string, kChannels> auxModules)
    : serial_(serial), model_(model), fastAccess_(NextFastAccess()),
      auxModules_(std::move(auxModules)), sink_(&sink), countedOwner_(countedOwner),
      number_(number), online_(true) {
    // Keeps the module locked while the amplifier exists; the destructor gives the lock back.
    tq::com::ThisModule().lock();
}

AmplifierRv40::~AmplifierRv40() {
    tq::com::ThisModule().unlock();
}

// The cast goes through IRv40Amplifier because the amplifier has several IUnknown bases and a
// direct conversion would be ambiguous. The parameter gets the same object twice: as the IUnknown
// it belongs to and as the ParameterOwner it sends through.
std::unique_ptr<AmplifierRv40::ParameterObject> AmplifierRv40::MakeParameter(std::size_t row,
                                                                             LONG channel) {
    return std::make_unique<ParameterObject>(
        static_cast<IUnknown*>(static_cast<IRv40Amplifier*>(this)),
        static_cast<ParameterOwner&>(*this), Descriptor(row), channel);
}

void AmplifierRv40::BuildParameters() {
    // Must come first, because the rows and descriptors below are looked up in these tables.
    InitParameterTables();
    auto row = [](DescriptorRow r) { return static_cast<std::size_t>(r); };
    const auto model = static_cast<AmplifierModel>(model_);
    // The multiplexer and tacho settings belong to the whole amplifier, so they are made with
    // channel 0.
    mux_ = MakeParameter(row(RowFor(ParameterMember::Mux, model)), 0);
    tacho_ = MakeParameter(row(RowFor(ParameterMember::Tacho, model)), 0);
    for (std::size_t e = 0; e < kChannels; ++e) {
        const LONG ch = static_cast<LONG>(e) + 1;
        gain_[e] = MakeParameter(row(RowFor(ParameterMember::Gain, model)), ch);
        mode_[e] = MakeParameter(row(RowFor(ParameterMember::Mode, model)), ch);
        lowerFrequencyLimit_[e] =
            MakeParameter(row(RowFor(ParameterMember::LowerFrequencyLimit, model)), ch);
        lumivoCurrent_[e] = MakeParameter(row(RowFor(ParameterMember::LumivoCurrent, model)), ch);
        inputFloating_[e] = MakeParameter(row(RowFor(ParameterMember::InputFloating, model)), ch);
        // A channel whose module has no filter row keeps an empty slot. This row can therefore
        // have gaps, which is why the code walking rows tests for null and a client may get a null
        // parameter with S_OK.
        if (const std::optional<DescriptorRow> aux = AuxFilterRow(auxModules_[e])) {
            auxFilter_[e] = MakeParameter(row(*aux), ch);
        }
    }
}

// ---- references ----

HRESULT AmplifierRv40::QueryInterface(REFIID iid, void** out) {
    return tq::com::QueryInterfaces<AmplifierRv40, IRv40Amplifier, IAmplifier, IDispatch,
                                    ISupportErrorInfo, IPersistXML>(this, iid, out);
}

// While attached, a client's reference is normally matched by one on the owner, so keeping an
// amplifier keeps the model above it alive. After Detach only the local count moves.
ULONG AmplifierRv40::AddRef() {
    std::lock_guard lock(mutex_);
    if (countedOwner_ != nullptr) {
        if (t_engineCallbacks == 0) {
            countedOwner_->AddRef(); // never the last: only adds
        } else {
            // A sink taking the amplifier in an event of the worker: the owner's count may be
            // 0 already (a client's last release waits for this callback), so it is not
            // revived; this reference does not keep the model alive.
            ++unmirrored_;
        }
    }
    return ++references_;
}

// Zero does not delete an attached amplifier, as the owner is still responsible for it; once
// detached, the last release deletes it unless a server hold remains.
ULONG AmplifierRv40::Release() {
    std::unique_lock lock(mutex_);
    const ULONG left = --references_;
    IUnknown* owner = countedOwner_;
    if (owner == nullptr) {
        DeleteIfUnused(lock);
        return left;
    }
    // References cannot be told apart, so unmirrored ones are used up first. With three
    // references, one of them unmirrored, the first Release leaves the owner alone and the next
    // two each release it once.
    if (unmirrored_ > 0) {
        --unmirrored_;
        return left;
    }
    // The owner's release may come back into this object through Detach or Unhold, which take the
    // same non-recursive mutex. Nothing of this object may be touched after that call, so the
    // result is already in a local.
    lock.unlock();
    // May be the owner's last: it then destroys its port, which lets this amplifier go.
    owner->Release();
    return left;
}

void AmplifierRv40::Hold() noexcept {
    std::lock_guard lock(mutex_);
    ++holds_;
}

void AmplifierRv40::Unhold() noexcept {
    std::unique_lock lock(mutex_);
    --holds_;
    DeleteIfUnused(lock);
}

// Expects the lock to be held, and releases it before the delete because the mutex is a member and
// would be destroyed while locked. Callers must not use the object afterwards.
void AmplifierRv40::DeleteIfUnused(std::unique_lock<std::mutex>& lock) {
    if (countedOwner_ == nullptr && references_ == 0 && holds_ == 0) {
        lock.unlock();
        delete this;
    }
}

// Cuts the amplifier off from its port and settles the references mirrored on the owner: they are
// released here, or added to *owed if the caller passes a counter. A second call finds no owner
// and hands nothing back.
void AmplifierRv40::Detach(ULONG* owed) {
    IUnknown* owner = nullptr;
    ULONG handBack = 0;
    {
        std::lock_guard lock(mutex_);
        online_ = false;
        sink_ = nullptr;
        owner = std::exchange(countedOwner_, nullptr);
        // Unmirrored references never reached the owner, so they are left out: five references
        // with two unmirrored hand back three.
        handBack = references_ - unmirrored_;
        unmirrored_ = 0;
    }
    if (owed != nullptr) {
        *owed += owner != nullptr ? handBack : 0;
        return;
    }
    // The caller holds the amplifier (AmplifierRef), so it is not deleted here.
    for (ULONG i = 0; owner != nullptr && i < handBack; ++i) {
        // Done outside the lock, since the owner's last release can run teardown that calls into
        // this amplifier.
        owner->Release();
    }
}

// Takes the sink for the length of one call. The result is empty after Detach; otherwise it also
// references the owner, except inside an engine callback, where that count may already be zero.
// Keep the returned object until the sink call is finished.
AmplifierRv40::OwnerCall AmplifierRv40::Owner() {
    std::lock_guard lock(mutex_);
    OwnerCall call;
    if (sink_ != nullptr) {
        call.sink = sink_;
        // A client's call holds the owner: its reference here (mirrored on the owner) keeps
        // the owner alive as this is taken, not after a detach hands it back.
        if (t_engineCallbacks == 0) {
            call.counted = countedOwner_;
        }
    }
    return call;
}

LONG AmplifierRv40::Number() {
    std::lock_guard lock(mutex_);
    return number_;
}

// ---- ParameterOwner ----

bool AmplifierRv40::IsOnline() {
    std::lock_guard lock(mutex_);
    return online_;
}

HRESULT AmplifierRv40::SendCommand(LONG channel, BSTR keyword, const VARIANT& value) {
    // Offline also when detached: the chain number may be another amplifier's by now.
    OwnerCall owner = Owner();
    // Owner, IsOnline and Number each lock for themselves, so the sink is called with the mutex
    // free and may call back. Failure is a plain code here, whereas Command throws.
    if (!owner || !IsOnline()) {
        return E_FAIL;
    }
    return owner.sink->SendCommand(Number(), channel, keyword, value);
}

void AmplifierRv40::ParameterChanged(IParameter* parameter) {
    // After a detach the change still stands in the parameter, but nobody is told. While attached,
    // the setup is marked as changed before clients receive the event.
    if (OwnerCall owner = Owner()) {
        owner.sink->SetupChanged();
        owner.sink->GetController().FireParameterChanged(parameter);
    }
}

// Goes through QueryInterface, so the caller receives a counted reference and has to release it.
HRESULT AmplifierRv40::GetAmplifier(IAmplifier** amplifier) {
    return QueryInterface(IID_IAmplifier, reinterpret_cast<void**>(amplifier));
}

// ---- IAmplifier ----

AmplifierRv40::Row& AmplifierRv40::RowOf(ParameterMember member) {
    switch (member) {
    case ParameterMember::AuxFilter:
        return auxFilter_;
    case ParameterMember::LumivoCurrent:
        return lumivoCurrent_;
    case ParameterMember::InputFloating:
        return inputFloating_;
    case ParameterMember::LowerFrequencyLimit:
        return lowerFrequencyLimit_;
    case ParameterMember::Gain:
        return gain_;
    case ParameterMember::Mode:
    default:
        return mode_;
    }
}

// Mux and Tacho are answered before the row lookup and ignore the entry; RowOf has no case for
// them and would fall through to the mode row.
Parameter* AmplifierRv40::ParameterAt(ParameterMember member, std::size_t entry) {
    if (member == ParameterMember::Mux) {
        return mux_.get();
    }
    if (member == ParameterMember::Tacho) {
        return tacho_.get();
    }
    if (entry >= kChannels) {
        return nullptr;
    }
    return RowOf(member)[entry].get();
}

HRESULT AmplifierRv40::HandOutParameter(Parameter* parameter, IParameter** out) {
    *out = parameter;
    // The caller owns the added reference. A missing parameter is not an error: the result is null
    // with S_OK.
    if (parameter != nullptr) {
        static_cast<IParameter*>(parameter)->AddRef();
    }
    return S_OK;
}

HRESULT AmplifierRv40::get_Parameter(BSTR ID, LONG ch, IParameter** parameter) {
    if (AnyNull(parameter)) {
        return E_POINTER;
    }
    *parameter = nullptr;
    return RunMethod(Method("GetParameter"), [&] {
        if (ch < 0 || ch > kChannels) {
            throw ModelError("Invalid channel", E_INVALIDARG);
        }
        const std::optional<MemberEntry> member = FindParameterMember(BstrView(ID));
        // An unknown identifier also succeeds, with the null set above.
        if (!member) {
            return S_OK;
        }
        // Channel 0, the value for an argument left out, selects entry 0, so a per-channel setting
        // then comes from channel 1. Channel 5 selects entry 4.
        return HandOutParameter(ParameterAt(member->member, ch > 0 ? Entry(ch) : 0), parameter);
    });
}

HRESULT AmplifierRv40::get_IsVirtual(VARIANT_BOOL* isVirtual) {
    if (AnyNull(isVirtual)) {
        return E_POINTER;
    }
    // Every amplifier is built with an owner.
    *isVirtual = VARIANT_FALSE;
    return S_OK;
}

HRESULT AmplifierRv40::get_IsOnline(VARIANT_BOOL* online) {
    if (AnyNull(online)) {
        return E_POINTER;
    }
    *online = IsOnline() ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT AmplifierRv40::get_Port(IPort** port) {
    if (AnyNull(port)) {
        return E_POINTER;
    }
    *port = nullptr;
    OwnerCall owner = Owner();
    // A detached amplifier has no port: the caller gets null and S_OK.
    return owner ? owner.sink->GetPort(port) : S_OK;
}

HRESULT AmplifierRv40::get_NumberInDaisyChain(LONG* number) {
    if (AnyNull(number)) {
        return E_POINTER;
    }
    *number = Number();
    return S_OK;
}

HRESULT AmplifierRv40::get_Serial(LONG* serial) {
    if (AnyNull(serial)) {
        return E_POINTER;
    }
    *serial = serial_;
    return S_OK;
}

HRESULT AmplifierRv40::get_TypeNumber(BSTR* typeNumber) {
    if (AnyNull(typeNumber)) {
        return E_POINTER;
    }
    return CopyText(model_ == 1 ? u"TQRv40B" : u"TQRv40", typeNumber);
}

// Sends one setting for all channels, as a single command to every channel where possible and
// parameter by parameter otherwise.
void AmplifierRv40::SendChannelParameters(Row& row) {
    if (!IsOnline()) {
        // Checked before the grouping too: a grouped send would leave all sixteen SENDING.
        throw ModelError("Amplifier is offline. Cannot send parameter.");
    }
    // A row with a gap is never grouped, because a command to all channels would also reach those
    // without the setting. It also guards row[0], which may be the empty slot.
    bool complete = true;
    for (const auto& parameter : row) {
        complete = complete && parameter != nullptr;
    }
    int changed = 0;
    bool allEqual = complete;
    Variant reference;
    if (complete) {
        reference = row[0]->CurrentValue();
    }
    for (const auto& parameter : row) {
        if (parameter == nullptr) {
            continue;
        }
        // Counts every state other than OK, so a parameter in error or still sending counts as
        // changed too.
        changed += parameter->CurrentState() != PARAMETER_OK ? 1 : 0;
        allEqual = allEqual && ValuesEqual(reference, parameter->CurrentValue());
    }
    if (changed == 0) {
        return;
    }
    // Grouping needs sixteen equal values and at least two changed ones. If three of sixteen equal
    // gains changed, one command goes out; if only one changed, the parameters are sent singly.
    if (allEqual && changed >= 2) {
        const std::u16string_view identifier = row[0]->Descriptor().identifier;
        // The mode has no keyword that takes a value: it is sent as one of two keywords with an
        // empty argument, DI for MODE_DI and EN for anything else.
        if (identifier == u"MODE") {
            const bool off = reference.vt == VT_BSTR && BstrView(reference.bstrVal) == u"MODE_DI";
            Command(tq::rv40::kAllChannels, off ? u"DI" : u"EN", Variant(u""));
        } else {
            Command(tq::rv40::kAllChannels, identifier, reference);
        }
        // The command went to all channels, so unchanged parameters are marked as well. This comes
        // after Command, which throws on failure and then leaves the states alone.
        for (const auto& parameter : row) {
            parameter->SetSending();
        }
        return;
    }
    for (const auto& parameter : row) {
        if (parameter != nullptr) {
            // The first failure ends the loop, leaving later channels unsent.
            ThrowIfFailed(parameter->Send(), static_cast<IParameter*>(parameter.get()),
                          IID_IParameter);
        }
    }
}

HRESULT AmplifierRv40::SendChangedParameters() {
    return RunMethod(Method("SendChangedParameters"), [&] {
        // Mode goes first, then the two amplifier-wide settings, then the remaining rows. An
        // exception in one step skips those after it, while what was already sent stays sent.
        SendChannelParameters(mode_);
        ThrowIfFailed(mux_->Send(), static_cast<IParameter*>(mux_.get()), IID_IParameter);
        ThrowIfFailed(tacho_->Send(), static_cast<IParameter*>(tacho_.get()), IID_IParameter);
        for (Row* row :
             {&auxFilter_, &lumivoCurrent_, &gain_, &inputFloating_, &lowerFrequencyLimit_}) {
            SendChannelParameters(*row);
        }
    });
}

void AmplifierRv40::Command(LONG channel, std::u16string_view keyword, const VARIANT& value) {
    OwnerCall owner = Owner();
    if (!owner || !IsOnline()) {
        throw ModelError("Amplifier is offline. Cannot send parameter.");
    }
    // Owns the keyword's BSTR until the sink has returned, as the sink is handed just the raw
    // pointer.
    const Bstr name(keyword);
    const HRESULT hr = owner.sink->SendCommand(Number(), channel, name.get(), value);
    if (FAILED(hr)) {
        throw ModelError("The port did not take the command: " + ResultText(hr), hr);
    }
}

// Needs an attached amplifier but does not look at the online flag, unlike Command.
void AmplifierRv40::Query(LONG channel, std::u16string_view keyword) {
    OwnerCall owner = Owner();
    if (!owner) {
        throw ModelError("Amplifier is offline. Cannot send query.");
    }
    const Bstr name(keyword);
    const HRESULT hr = owner.sink->SendQuery(Number(), channel, name.get());
    if (FAILED(hr)) {
        throw ModelError("The port did not take the query: " + ResultText(hr), hr);
    }
}

void AmplifierRv40::Log(LONG channel, std::string_view text) {
    // The text is dropped without an error once the amplifier is detached.
    if (OwnerCall owner = Owner()) {
        owner.sink->LogEvent(0, text, channel, Number());
    }
}

HRESULT AmplifierRv40::RecallFactorySetup() {
    // Sent with channel 0, as the command concerns the whole amplifier. The parameter objects are
    // not touched here.
    return RunMethod(Method("RecallFactorySetup"), [&] { Command(0, u"R_S_U", Variant(u"F")); });
}

// Reads the source through its public interface, so it may be any object offering IRv40Amplifier.
// Nothing is rolled back: a failure at channel 7 leaves channels 1 to 6 copied. The transducer
// type is not copied, as the interface has no writer for it.
HRESULT AmplifierRv40::CopySetupFromAmplifier(IAmplifier* Amplifier) {
    return RunMethod(Method("CopySetupFromAmplifier"), [&] {
        if (Amplifier == nullptr) {
            throw ModelError("No amplifier to copy from", E_INVALIDARG);
        }
        auto source = ComPtr<IRv40Amplifier>::query(Amplifier);
        if (!source) {
            throw ComError(E_NOINTERFACE);
        }
        LONG serial = 0;
        ThrowIfFailed(source->get_Serial(&serial));
        // A setup is accepted only from an amplifier with the same serial number.
        if (serial != serial_) {
            throw ModelError("Serials do not match");
        }
        auto copy = [&](Parameter* target, IParameter* from) {
            ComPtr<IParameter> held;
            // Takes over the reference the getter returned before any early exit, so it is
            // released even if this side has no such parameter.
            held.attach(from);
            if (target == nullptr || !held) {
                return;
            }
            Variant value;
            ThrowIfFailed(held->get_Value(&value));
            // Clients are notified of the change, and a value outside this parameter's range is
            // passed over instead of failing the whole copy.
            target->SetValue(value, /*notify=*/true, OutOfRange::Skip);
        };
        IParameter* from = nullptr;
        ThrowIfFailed(source->get_Mux(&from));
        copy(mux_.get(), from);
        ThrowIfFailed(source->get_Tacho(&from));
        copy(tacho_.get(), from);
        for (LONG ch = 1; ch <= kChannels; ++ch) {
            const std::size_t e = Entry(ch);
            // The previous reference was released inside copy, so the old pointer must not be used
            // again.
            from = nullptr;
            ThrowIfFailed(source->get_AuxFilter(ch, &from));
            copy(auxFilter_[e].get(), from);
            ThrowIfFailed(source->get_LumivoCurrent(ch, &from));
            copy(lumivoCurrent_[e].get(), from);
            ThrowIfFailed(source->get_InputFloating(ch, &from));
            copy(inputFloating_[e].get(), from);
            ThrowIfFailed(source->get_LowerFrequencyLimit(ch, &from));
            copy(lowerFrequencyLimit_[e].get(), from);
            ThrowIfFailed(source->get_Mode(ch, &from));
            copy(mode_[e].get(), from);
            ThrowIfFailed(source->get_Gain(ch, &from));
            copy(gain_[e].get(), from);
            // The texts are declared inside the loop, so each channel starts with an empty Bstr
            // for put() to fill.
            Bstr text;
            ThrowIfFailed(source->get_Position(ch, text.put()));
            ThrowIfFailed(put_Position(ch, text.get()));
            double sensitivity = 0.0;
            ThrowIfFailed(source->get_TransducerSensitivity(ch, &sensitivity));
            ThrowIfFailed(put_TransducerSensitivity(ch, sensitivity));
            Bstr units;
            ThrowIfFailed(source->get_TransducerSensitivityUnits(ch, units.put()));
            ThrowIfFailed(put_TransducerSensitivityUnits(ch, units.get()));
            Bstr serialText;
            ThrowIfFailed(source->get_TransducerSerial(ch, serialText.put()));
            ThrowIfFailed(put_TransducerSerial(ch, serialText.get()));
        }
    });
}

HRESULT AmplifierRv40::CopySetupFromSetupFile(ISetupFile* SetupFile) {
    return RunMethod(Method("CopySetupFromSetupFile"), [&] {
        // A setup file gives its amplifiers by serial; none of this serial copies nothing.
        ComPtr<IAmplifier> kept;
        if (SetupFile == nullptr || FAILED(SetupFile->get_Amplifier(serial_, kept.put())) ||
            !kept) {
            return S_OK;
        }
        // The copy checks the serial once more and its result is passed on; kept holds the source
        // until it returns.
        return CopySetupFromAmplifier(kept.get());
    });
}

// ---- IRv40Amplifier readers ----

HRESULT AmplifierRv40::ChannelParameter(LONG ch, Row& row, IParameter** out) {
    if (AnyNull(out)) {
        return E_POINTER;
    }
    *out = nullptr;
    // The output was cleared first, so a bad channel leaves null behind with the error. An empty
    // slot gives null with S_OK.
    return RunMethod(Method("GetChannelParameter"), [&] {
        CheckChannel(ch);
        return HandOutParameter(row[Entry(ch)].get(), out);
    });
}

HRESULT AmplifierRv40::get_AuxFilter(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, auxFilter_, parameter);
}

HRESULT AmplifierRv40::get_LumivoCurrent(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, lumivoCurrent_, parameter);
}

HRESULT AmplifierRv40::get_Mode(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, mode_, parameter);
}

HRESULT AmplifierRv40::get_InputFloating(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, inputFloating_, parameter);
}

HRESULT AmplifierRv40::get_LowerFrequencyLimit(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, lowerFrequencyLimit_, parameter);
}

HRESULT AmplifierRv40::get_Gain(LONG ch, IParameter** parameter) {
    return ChannelParameter(ch, gain_, parameter);
}

HRESULT AmplifierRv40::get_Mux(IParameter** parameter) {
    return AnyNull(parameter) ? E_POINTER : HandOutParameter(mux_.get(), parameter);
}

HRESULT AmplifierRv40::get_Tacho(IParameter** parameter) {
    return AnyNull(parameter) ? E_POINTER : HandOutParameter(tacho_.get(), parameter);
}

HRESULT AmplifierRv40::get_AuxFilterType(LONG ch, BSTR* type) {
    return get_AuxModule(ch, type);
}

HRESULT AmplifierRv40::get_AuxModule(LONG ch, BSTR* module) {
    if (AnyNull(module)) {
        return E_POINTER;
    }
    *module = nullptr;
    return RunMethod(Method("GetAuxModule"), [&] {
        CheckChannel(ch);
        return CopyText(auxModules_[Entry(ch)], module);
    });
}

// Common frame of the channel readers: null check, channel check, then read with the zero-based
// index and the mutex held. The callback must not call anything that locks the same mutex, such as
// IsOnline or Number.
template <class T, class Lock, class F>
HRESULT ReadChannel(const char* method, LONG ch, Lock& mutex, T* out, F&& read) {
    if (AnyNull(out)) {
        return E_POINTER;
    }
    return RunMethod(Method(method), [&] {
        CheckChannel(ch);
        std::lock_guard lock(mutex);
        return read(Entry(ch));
    });
}

HRESULT AmplifierRv40::get_Position(LONG ch, BSTR* position) {
    return ReadChannel("GetPosition", ch, mutex_, position,
                       [&](std::size_t e) { return CopyText(transducers_[e].position, position); });
}

HRESULT AmplifierRv40::get_TransducerSerial(LONG ch, BSTR* serial) {
    return ReadChannel("GetTransducerSerial", ch, mutex_, serial,
                       [&](std::size_t e) { return CopyText(transducers_[e].serial, serial); });
}

HRESULT AmplifierRv40::get_TransducerType(LONG ch, LONG* type) {
    return ReadChannel("GetTransducerType", ch, mutex_, type, [&](std::size_t e) {
        *type = static_cast<LONG>(transducers_[e].type);
        return S_OK;
    });
}

HRESULT AmplifierRv40::get_TransducerSensitivity(LONG ch, double* sensitivity) {
    return ReadChannel("GetTransducerSensitivity", ch, mutex_, sensitivity, [&](std::size_t e) {
        *sensitivity = transducers_[e].sensitivity;
        return S_OK;
    });
}

HRESULT AmplifierRv40::get_TransducerSensitivityUnits(LONG ch, BSTR* units) {
    return ReadChannel("GetTransducerSensitivityUnits", ch, mutex_, units,
                       [&](std::size_t e) { return CopyText(transducers_[e].units, units); });
}

HRESULT AmplifierRv40::get_Overload(LONG ch, OVERLOAD_T* overload) {
    return ReadChannel("GetOverload", ch, mutex_, overload, [&](std::size_t e) {
        *overload = static_cast<OVERLOAD_T>((voltageOverload_[e] ? OVERLOAD_VOLTAGE : 0) |
                                            (signalOverload_[e] ? OVERLOAD_SIGNAL : 0));
        return S_OK;
    });
}

HRESULT AmplifierRv40::get_FastAccess(LONG* access) {
    if (AnyNull(access)) {
        return E_POINTER;
    }
    // An identity, not an address: a pointer does not fit a long on 64 bits, and a number
    // a client hands back must never be dereferenced.
    *access = fastAccess_;
    return S_OK;
}

// True only for a string value equal to the whole code, so O does not match OF. The slot must not
// be empty; the row used with it, lumivoCurrent_, is filled for every channel.
bool AmplifierRv40::ValueIs(Row& row, std::size_t entry, std::u16string_view code) {
    const Variant value = row[entry]->CurrentValue();
    return value.vt == VT_BSTR && BstrView(value.bstrVal) == code;
}

HRESULT AmplifierRv40::QueryZUDA(LONG ch, LONG* no_ch) {
    if (AnyNull(no_ch)) {
        return E_POINTER;
    }
    *no_ch = 0;
    return RunMethod(Method("QueryZUDA"), [&] {
        // Accepts -1 for all channels or 1 to 16; 0 is refused.
        if (ch == 0 || ch < -1 || ch > kChannels) {
            throw ModelError("QueryZUDA failed. Invalid channel.");
        }
        // An offline amplifier is no error here: the call succeeds with zero channels queried.
        if (!IsOnline()) {
            return;
        }
        const Variant none(u"");
        if (ch >= 1) {
            if (ValueIs(lumivoCurrent_, Entry(ch), u"O")) {
                Command(ch, u"T_I", none);
                *no_ch = 1;
            }
            return;
        }
        bool anyOff = false;
        for (std::size_t e = 0; e < kChannels; ++e) {
            anyOff = anyOff || ValueIs(lumivoCurrent_, e, u"OF");
        }
        // With no channel at OF, one command covers the whole amplifier and the count is sixteen.
        if (!anyOff) {
            Command(tq::rv40::kAllChannels, u"T_I", none);
            *no_ch = kChannels;
            return;
        }
        // Otherwise the channels at O are asked one by one. With channel 3 at OF and the rest at
        // O, fifteen commands go out and the count is 15.
        for (LONG c = 1; c <= kChannels; ++c) {
            if (ValueIs(lumivoCurrent_, Entry(c), u"O")) {
                Command(c, u"T_I", none);
                // Counted after the command, so if a later one throws, the output still tells how
                // many were taken.
                ++*no_ch;
            }
        }
    });
}

// Rich error information is announced for the two amplifier interfaces; the others, IDispatch and
// IPersistXML among them, answer S_FALSE.
HRESULT AmplifierRv40::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IRv40Amplifier || iid == IID_IAmplifier ? S_OK : S_FALSE;
}

} // namespace tq::rv40data
