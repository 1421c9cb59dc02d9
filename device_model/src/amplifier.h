#pragma once

#include "amplifier_port.h"
#include "channel.h"
#include "com/live_objects.h"
#include "dispatch_tables.h"
#include "parameter_owner.h"

#include "serial_link/zelka_records.h"

#include "com/dispatch.h"
#include "com/error_info.h"

#include <array>
#include <memory>
#include <mutex>
#include <string>

namespace tq::device_model {

// One amplifier of the first family: live on a port (made by a probe) or
// stored in a setup file. A counted object of its own
// (tq::com::ComObject<CAmplifier>::CreateInstance); it always holds four
// channels. One lock guards it and everything inside it; it is never held
// while events go to clients.
class CAmplifier : public tq::com::DispatchImpl<IAmplifier, kIAmplifierTable>,
                   public ISupportErrorInfo,
                   public IPersistXML,
                   public IPersistURL,
                   public ParameterOwner,
                   public tq::com::LiveObjects<CAmplifier> {
public:
    CAmplifier();
    ~CAmplifier();
    HRESULT FinalConstruct();
    HRESULT queryInterface(REFIID iid, void** out);

    // IAmplifier
    HRESULT get_PolarisedSupply(IParameter** parameter) override;
    HRESULT get_DisplayContrast(IParameter** parameter) override;
    HRESULT get_DisplayBackLighting(IParameter** parameter) override;
    HRESULT get_Type(BSTR* type) override;
    HRESULT get_Channel(LONG idx, IChannel** channel) override;
    HRESULT get_Serial(LONG* serial) override;
    HRESULT get_NumberOfChannels(LONG* count) override;
    HRESULT SendChangedParameters() override;
    HRESULT ApplyTranducerID() override;
    HRESULT SwitchToZelkaPeakMeter() override;
    HRESULT RecallWork() override;
    HRESULT get_Monitoring(VARIANT_BOOL* on) override;
    HRESULT put_Monitoring(VARIANT_BOOL on) override;
    HRESULT StoreSetup(LONG setup) override;
    HRESULT RecallSetup(LONG setup, VARIANT_BOOL includingTrans) override;
    HRESULT RecallFactorySetup(VARIANT_BOOL includingTrans) override;
    HRESULT CopySetupFromAmplifier(IAmplifier* amplifier) override;
    HRESULT CopySetupFromSetupFile(ISetupFile* setupFile) override;
    HRESULT get_EnumChannels(IUnknown** enumerator) override;
    HRESULT get_Port(IPort** port) override;
    HRESULT get_IsOnline(VARIANT_BOOL* online) override;
    HRESULT get_DaisyChainNumber(LONG* number) override;
    HRESULT get_TQTypeNo(BSTR* typeNo) override;
    HRESULT put_TQTypeNo(BSTR typeNo) override;

    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML and IPersistURL (the setup file elements)
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;
    HRESULT Load(BSTR url) override;
    HRESULT Save(BSTR url) override;

    CChannel* OwningChannel() override { return nullptr; }

    // ---- The port side (see amplifier_port.h) ----
    // The probe: the port that found it, at which daisy-chain position; online from then on.
    void AttachPort(AmplifierPort* port, LONG daisyNumber);
    // Lost (next probe, error 910, the port going): no port, offline.
    void DetachPort();
    void SetIdentity(LONG serial, std::u16string tqTypeNo);
    // The configuration record of the probe: channel count, channel and aux
    // module types, channel numbers and calibration dates, version texts.
    void ApplyConfiguration(const tq::zelka::tConfiguration& configuration);
    // The engine's CommandCompleted for this amplifier.
    HRESULT ApplySetAcknowledge(LONG amp, LONG channel, BSTR keyword, BOOL ok);
    // The answers of one completed query; the block becomes the amplifier's
    // and is freed here. Values the model cannot understand are skipped and
    // logged through the port.
    HRESULT ApplyQueryAnswers(tq::zelka::tQueryAnswer* records, LONG count);
    HRESULT ApplyPeakLevels(const tq::zelka::tPeakLevel& record);
    // The engine's MeasurementStatus of one channel: logged when the flags
    // change; stored and fired as IChannelEvents::Overload while monitoring.
    HRESULT ApplyMeasurementStatus(LONG channel, LONG status);
    HRESULT FireAllParametersChanged();

    // ---- For setup files ----
    // Under the lock (take ModelLock() for more than one call).
    void SetType(std::u16string type);
    void SetSerial(LONG serial);
    void SetNumberOfChannels(LONG count);
    LONG serial() const { return serial_; }
    LONG numberOfChannels() const { return nChannels_; }
    const std::u16string& type() const { return type_; }
    const std::u16string& tqTypeNo() const { return tqTypeNo_; }
    const std::u16string& version1() const { return version1_; }
    const std::u16string& version2() const { return version2_; }
    bool online() const { return online_; }
    LONG daisyNumber() const { return daisyNumber_; }
    // Channel 1 to 4 (whatever the channel count says).
    CChannel& channel(LONG number) { return *channels_[static_cast<std::size_t>(number - 1)]; }
    CParameter* Parameter(LONG dispid);

    // A set command for this amplifier (booleans go as "O" / "OF"); called
    // with the lock held. E_UNEXPECTED without a port.
    HRESULT SendParameter(const VARIANT& value, BSTR keyword, LONG channel, BSTR extra = nullptr);
    // A query for this amplifier; called with the lock held.
    HRESULT SendQueryLocked(LONG channel, std::u16string_view keyword);
    std::recursive_mutex& lock() const { return lock_; }

protected:
    CAmplifier& OwnerAmplifier() const override { return const_cast<CAmplifier&>(*this); }
    LONG CommandChannel() const override { return 0; }
    RangeSection Section() const override { return RangeSection::Amplifier; }
    std::u16string OwnerType() const override { return type_; }

private:
    using EmbeddedChannel = tq::com::CComEmbeddedObject<CChannel, CAmplifier, IAmplifier>;

    // Commands of the amplifier itself: E_UNEXPECTED while offline.
    HRESULT Command(std::u16string_view keyword, const VARIANT& value);
    HRESULT RequireOnline() const;
    void Log(LONG channel, std::string_view text);

    mutable std::recursive_mutex lock_;
    std::u16string type_ = u"Zelka";
    std::u16string tqTypeNo_;
    LONG serial_ = 0;
    LONG nChannels_ = 0;
    LONG daisyNumber_ = 0;
    bool online_ = false;
    bool monitoring_ = false;
    AmplifierPort* port_ = nullptr; // not counted: the port detaches before it goes
    std::u16string version1_;
    std::u16string version2_;
    std::array<std::unique_ptr<EmbeddedChannel>, tq::zelka::kMaxChannels> channels_;
    EmbeddedParameter polarisedSupply_;
    EmbeddedParameter displayContrast_;
    EmbeddedParameter displayBackLighting_;
};

} // namespace tq::device_model
