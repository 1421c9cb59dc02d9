#include "amplifier.h"

#include "com/hand_out.h"

#include "com/com_error.h"
#include "com/enum_variant.h"

#include <vector>

namespace tq::device_model {
namespace {

constexpr LONG kFirstSetup = 1;
constexpr LONG kLastSetup = 5;

std::u16string TextOf(BSTR text) {
    return std::u16string(BstrView(text));
}

// The recall keyword: with or without the transducer setup.
std::u16string_view RecallKeyword(VARIANT_BOOL includingTrans) {
    return includingTrans != VARIANT_FALSE ? u"R_I_T_S" : u"R_S_U";
}

} // namespace

CAmplifier::CAmplifier()
    : polarisedSupply_(this, kPolarisedSupply), displayContrast_(this, kDisplayContrast),
      displayBackLighting_(this, kDisplayBackLighting) {}

CAmplifier::~CAmplifier() = default;

HRESULT CAmplifier::FinalConstruct() {
    type_ = u"Zelka";
    for (std::size_t i = 0; i < channels_.size(); ++i) {
        channels_[i] = std::make_unique<EmbeddedChannel>(this, static_cast<LONG>(i + 1));
    }
    return S_OK;
}

HRESULT CAmplifier::queryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == GUID_NULL) {
        return QueryImplementation(out);
    }
    return tq::com::QueryInterfaces<CAmplifier, IAmplifier, IDispatch, ISupportErrorInfo,
                                    IPersistXML, IPersistURL, IConnectionPointContainer>(this, iid,
                                                                                         out);
}

CParameter* CAmplifier::Parameter(LONG dispid) {
    switch (dispid) {
    case kPolarisedSupply:
        return &polarisedSupply_;
    case kDisplayContrast:
        return &displayContrast_;
    case kDisplayBackLighting:
        return &displayBackLighting_;
    default:
        return nullptr;
    }
}

HRESULT CAmplifier::get_PolarisedSupply(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(polarisedSupply_, parameter);
}

HRESULT CAmplifier::get_DisplayContrast(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(displayContrast_, parameter);
}

HRESULT CAmplifier::get_DisplayBackLighting(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(displayBackLighting_, parameter);
}

HRESULT CAmplifier::get_Type(BSTR* type) {
    std::lock_guard lock(lock_);
    return tq::com::CopyText(type_, type);
}

HRESULT CAmplifier::get_Channel(LONG idx, IChannel** channel) {
    if (channel == nullptr) {
        return E_POINTER;
    }
    *channel = nullptr;
    std::lock_guard lock(lock_);
    if (idx < 1 || idx > nChannels_) {
        return ReportError(E_INVALIDARG, "Index out of range", IID_IAmplifier);
    }
    return tq::com::HandOut<IChannel>(this->channel(idx), channel);
}

HRESULT CAmplifier::get_Serial(LONG* serial) {
    return tq::com::CopyField(lock_, serial_, serial);
}

HRESULT CAmplifier::get_NumberOfChannels(LONG* count) {
    return tq::com::CopyField(lock_, nChannels_, count);
}

HRESULT CAmplifier::RequireOnline() const {
    return online_ ? S_OK : E_UNEXPECTED;
}

HRESULT CAmplifier::SendChangedParameters() {
    return GuardComMethod([&]() -> HRESULT {
        LONG count = 0;
        {
            std::lock_guard lock(lock_);
            if (!online_) {
                return E_UNEXPECTED;
            }
            count = nChannels_;
        }
        for (LONG k = 1; k <= count; ++k) {
            HRESULT hr = channel(k).SendChangedParameters();
            if (FAILED(hr)) {
                return hr;
            }
        }
        for (CParameter* parameter : {static_cast<CParameter*>(&displayBackLighting_),
                                      static_cast<CParameter*>(&displayContrast_),
                                      static_cast<CParameter*>(&polarisedSupply_)}) {
            HRESULT hr = parameter->Send();
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    });
}

HRESULT CAmplifier::SendParameter(const VARIANT& value, BSTR keyword, LONG channel, BSTR extra) {
    std::lock_guard lock(lock_);
    if (port_ == nullptr || !online_) {
        return E_UNEXPECTED;
    }
    if (value.vt == VT_BOOL) {
        const Variant wire(value.boolVal != VARIANT_FALSE ? u"O" : u"OF");
        return port_->SendCommand(daisyNumber_, channel, keyword, wire, extra);
    }
    return port_->SendCommand(daisyNumber_, channel, keyword, value, extra);
}

HRESULT CAmplifier::SendQueryLocked(LONG channel, std::u16string_view keyword) {
    std::lock_guard lock(lock_);
    if (port_ == nullptr || !online_) {
        return E_UNEXPECTED;
    }
    return port_->SendQuery(daisyNumber_, channel, Bstr(keyword).get());
}

HRESULT CAmplifier::Command(std::u16string_view keyword, const VARIANT& value) {
    return SendParameter(value, Bstr(keyword).get(), 0);
}

HRESULT CAmplifier::ApplyTranducerID() {
    return GuardComMethod([&] {
        std::lock_guard lock(lock_);
        ThrowIfFailed(RequireOnline());
        return Command(u"TRA:ID", Variant());
    });
}

HRESULT CAmplifier::SwitchToZelkaPeakMeter() {
    return GuardComMethod([&]() -> HRESULT {
        {
            std::lock_guard lock(lock_);
            ThrowIfFailed(RequireOnline());
        }
        // The meter shows the level at channel 1's output sensitivity; whether
        // that went out does not hold up the switch.
        channel(1).OutputSensitivityParameter().ForceSend();
        std::lock_guard lock(lock_);
        ThrowIfFailed(Command(u"REM", Variant(false)));
        ThrowIfFailed(Command(u"KEY", Variant(u"2")));
        ThrowIfFailed(Command(u"REM", Variant(true)));
        return S_OK;
    });
}

HRESULT CAmplifier::RecallWork() {
    return GuardComMethod([&] {
        std::lock_guard lock(lock_);
        ThrowIfFailed(RequireOnline());
        return SendQueryLocked(0, u"R_W");
    });
}

HRESULT CAmplifier::get_Monitoring(VARIANT_BOOL* on) {
    if (on == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(lock_);
    *on = monitoring_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CAmplifier::put_Monitoring(VARIANT_BOOL on) {
    return GuardComMethod([&]() -> HRESULT {
        std::lock_guard lock(lock_);
        const bool wanted = on != VARIANT_FALSE;
        if (!online_ || port_ == nullptr) {
            if (monitoring_) {
                monitoring_ = false;
                return S_FALSE;
            }
            return E_UNEXPECTED;
        }
        if (wanted == monitoring_) {
            return S_OK;
        }
        if (!wanted) {
            monitoring_ = false;
            return port_->DisableMonitoring(daisyNumber_);
        }
        for (LONG k = 1; k <= nChannels_; ++k) {
            channel(k).SetOverload(0);
        }
        HRESULT hr = port_->EnableMonitoring(daisyNumber_);
        if (FAILED(hr)) {
            return hr;
        }
        monitoring_ = true;
        if (!port_->IsMonitoring()) {
            return port_->SetMonitoring(true);
        }
        return S_OK;
    });
}

HRESULT CAmplifier::StoreSetup(LONG setup) {
    return GuardComMethod([&] {
        std::lock_guard lock(lock_);
        ThrowIfFailed(RequireOnline());
        if (setup < kFirstSetup || setup > kLastSetup) {
            return E_INVALIDARG;
        }
        return Command(u"S_S_U", Variant(std::int32_t{setup}));
    });
}

HRESULT CAmplifier::RecallSetup(LONG setup, VARIANT_BOOL includingTrans) {
    return GuardComMethod([&] {
        std::lock_guard lock(lock_);
        ThrowIfFailed(RequireOnline());
        if (setup < kFirstSetup || setup > kLastSetup) {
            return E_INVALIDARG;
        }
        ThrowIfFailed(Command(RecallKeyword(includingTrans), Variant(std::int32_t{setup})));
        return SendQueryLocked(0, u"R_W");
    });
}

HRESULT CAmplifier::RecallFactorySetup(VARIANT_BOOL includingTrans) {
    return GuardComMethod([&] {
        std::lock_guard lock(lock_);
        ThrowIfFailed(RequireOnline());
        ThrowIfFailed(Command(RecallKeyword(includingTrans), Variant(u"F")));
        return SendQueryLocked(0, u"R_W");
    });
}

HRESULT CAmplifier::CopySetupFromSetupFile(ISetupFile* setupFile) {
    return GuardComMethod([&]() -> HRESULT {
        if (setupFile == nullptr) {
            return E_POINTER;
        }
        LONG serial = 0;
        {
            std::lock_guard lock(lock_);
            serial = serial_;
        }
        ComPtr<IAmplifier> stored;
        HRESULT hr = setupFile->get_Amplifier(serial, stored.put());
        ThrowIfFailed(hr, setupFile, IID_ISetupFile);
        if (!stored) {
            return S_FALSE;
        }
        return CopySetupFromAmplifier(stored.get());
    });
}

HRESULT CAmplifier::get_EnumChannels(IUnknown** enumerator) {
    if (enumerator == nullptr) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return GuardComMethod([&] {
        std::vector<Variant> items;
        {
            std::lock_guard lock(lock_);
            for (LONG k = 1; k <= nChannels_; ++k) {
                items.emplace_back(static_cast<IDispatch*>(static_cast<IChannel*>(&channel(k))));
            }
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(tq::com::CreateEnumVariant(std::move(items), static_cast<IAmplifier*>(this),
                                                 result.put()));
        *enumerator = result.detach();
        return S_OK;
    });
}

HRESULT CAmplifier::get_Port(IPort** port) {
    if (port == nullptr) {
        return E_POINTER;
    }
    *port = nullptr;
    std::lock_guard lock(lock_);
    if (port_ == nullptr) {
        return S_FALSE;
    }
    return port_->GetPort(port);
}

HRESULT CAmplifier::get_IsOnline(VARIANT_BOOL* online) {
    if (online == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(lock_);
    *online = online_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT CAmplifier::get_DaisyChainNumber(LONG* number) {
    return tq::com::CopyField(lock_, daisyNumber_, number);
}

HRESULT CAmplifier::get_TQTypeNo(BSTR* typeNo) {
    std::lock_guard lock(lock_);
    return tq::com::CopyText(tqTypeNo_, typeNo);
}

HRESULT CAmplifier::put_TQTypeNo(BSTR typeNo) {
    if (tq::com::HasNul(typeNo)) {
        return ::ReportError(E_INVALIDARG, "A type number cannot hold a NUL character",
                             IID_IAmplifier);
    }
    std::lock_guard lock(lock_);
    tqTypeNo_ = TextOf(typeNo);
    return S_OK;
}

HRESULT CAmplifier::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_IAmplifier || iid == IID_IPersistXML ? S_OK : S_FALSE;
}

// ---- The port side ----

void CAmplifier::AttachPort(AmplifierPort* port, LONG daisyNumber) {
    std::lock_guard lock(lock_);
    port_ = port;
    daisyNumber_ = daisyNumber;
    online_ = port != nullptr;
}

void CAmplifier::DetachPort() {
    std::lock_guard lock(lock_);
    port_ = nullptr;
    online_ = false;
}

void CAmplifier::SetIdentity(LONG serial, std::u16string tqTypeNo) {
    std::lock_guard lock(lock_);
    serial_ = serial;
    tqTypeNo_ = std::move(tqTypeNo);
}

void CAmplifier::ApplyConfiguration(const tq::zelka::tConfiguration& configuration) {
    std::lock_guard lock(lock_);
    version1_ = TextOf(configuration.version1);
    version2_ = TextOf(configuration.version2);
    nChannels_ = std::clamp<LONG>(configuration.channelCount, 0, tq::zelka::kMaxChannels);
    for (LONG k = 1; k <= nChannels_; ++k) {
        const tq::zelka::tChannelConfiguration& record = configuration.channels[k - 1];
        CChannel& target = channel(k);
        target.SetType(TextOf(record.channelType));
        target.auxFilter().SetType(TextOf(record.auxFilter));
        target.SetConfiguration(record.number, TextOf(record.calibrationDate));
    }
}

HRESULT CAmplifier::ApplySetAcknowledge(LONG, LONG channelNumber, BSTR keyword, BOOL ok) {
    return GuardComMethod([&] {
        Notices notices;
        {
            std::lock_guard lock(lock_);
            if (channelNumber >= 1 && channelNumber <= tq::zelka::kMaxChannels) {
                channel(channelNumber).ApplySetAcknowledge(keyword, ok != FALSE, notices);
            } else if (channelNumber == 0) {
                const std::u16string_view key = BstrView(keyword);
                for (CParameter* parameter : {static_cast<CParameter*>(&displayBackLighting_),
                                              static_cast<CParameter*>(&displayContrast_),
                                              static_cast<CParameter*>(&polarisedSupply_)}) {
                    if (parameter->kind().keyword == key) {
                        parameter->Acknowledge(ok != FALSE, notices);
                    }
                }
            }
        }
        return notices.Fire();
    });
}

HRESULT CAmplifier::ApplyPeakLevels(const tq::zelka::tPeakLevel& record) {
    return GuardComMethod([&]() -> HRESULT {
        LONG count = 0;
        {
            std::lock_guard lock(lock_);
            if (!monitoring_) {
                return S_OK;
            }
            count = nChannels_;
            for (LONG k = 1; k <= count; ++k) {
                channel(k).SetPeak(record.levels[k - 1]);
            }
        }
        for (LONG k = 1; k <= count; ++k) {
            const LONG level = record.levels[k - 1];
            HRESULT hr = channel(k).channelEvents().fire(
                [&](IChannelEvents* sink) { return sink->PeakLevelChanged(level); });
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    });
}

HRESULT CAmplifier::ApplyMeasurementStatus(LONG channelNumber, LONG status) {
    return GuardComMethod([&]() -> HRESULT {
        bool fire = false;
        {
            std::lock_guard lock(lock_);
            if (channelNumber < 1 || channelNumber > nChannels_ ||
                status == channel(channelNumber).overload()) {
                return S_OK;
            }
            if (monitoring_) {
                channel(channelNumber).SetOverload(status);
                fire = true;
            }
        }
        std::string text = "Overload [00000]";
        for (int bit = 0; bit < 5; ++bit) {
            if ((status & (1 << bit)) != 0) {
                text[static_cast<std::size_t>(14 - bit)] = '1';
            }
        }
        Log(channelNumber, text);
        if (!fire) {
            return S_OK;
        }
        return channel(channelNumber).channelEvents().fire([&](IChannelEvents* sink) {
            return sink->Overload(status);
        });
    });
}

HRESULT CAmplifier::FireAllParametersChanged() {
    return ownerEvents_.fire(
        [](IParameterOwnerEvents* sink) { return sink->AllParametersChanged(); });
}

void CAmplifier::SetType(std::u16string type) {
    std::lock_guard lock(lock_);
    type_ = std::move(type);
}

void CAmplifier::SetSerial(LONG serial) {
    std::lock_guard lock(lock_);
    serial_ = serial;
}

void CAmplifier::SetNumberOfChannels(LONG count) {
    std::lock_guard lock(lock_);
    nChannels_ = std::clamp<LONG>(count, 0, tq::zelka::kMaxChannels);
}

void CAmplifier::Log(LONG channelNumber, std::string_view text) {
    AmplifierPort* port = nullptr;
    LONG daisy = 0;
    {
        std::lock_guard lock(lock_);
        port = port_;
        daisy = daisyNumber_;
    }
    if (port != nullptr) {
        port->Log(daisy, channelNumber, 0, text);
    }
}

} // namespace tq::device_model
