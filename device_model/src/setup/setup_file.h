#pragma once

#include "amplifier_object.h"
#include "com/live_objects.h"
#include "dispatch_tables.h"
#include "setup_elements.h"

#include "com/dispatch.h"
#include "com/error_info.h"
#include "com/ptr.h"

#include <map>
#include <mutex>
#include <string_view>

namespace tq::device_model {

// A set of amplifier setups kept apart from the hardware, by serial number, and the
// ".zlk" file it is saved to and loaded from. A load builds every amplifier first and
// takes them only when the whole file was good; a save replaces the file whole or not at
// all.
class CSetupFile : public tq::com::DispatchImpl<ISetupFile, kISetupFileTable>,
                   public ISupportErrorInfo,
                   public IPersistXML,
                   public tq::com::LiveObjects<CSetupFile> {
public:
    CSetupFile() = default;
    CSetupFile(const CSetupFile&) = delete;
    CSetupFile& operator=(const CSetupFile&) = delete;

    HRESULT queryInterface(REFIID iid, void** out);

    // ISetupFile
    HRESULT get_Amplifier(LONG serial, IAmplifier** amplifier) override;
    HRESULT get_NumberOfAmplifiers(LONG* count) override;
    HRESULT get_EnumAmplifiers(IUnknown** enumerator) override;
    HRESULT get_IsDirty(VARIANT_BOOL* dirty) override;
    HRESULT InitNew() override;
    HRESULT LoadFromURL(BSTR url) override;
    HRESULT SaveToURL(BSTR url) override;
    HRESULT AddAmplifier(IAmplifier* amplifier) override;
    HRESULT AddPort(IPort* port) override;
    HRESULT AddRC(ICondAmpRC* root) override;
    HRESULT Remove(LONG serial) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // IPersistXML: the "setup" element
    HRESULT LoadFromXML(tq::xml::XmlElement* pElem) override;
    HRESULT SaveToXML(tq::xml::XmlElement* pElem) override;

protected:
    ~CSetupFile() = default;

private:
    using Setups = std::map<LONG, AmplifierRef>;

    Setups Snapshot();
    std::vector<AmplifierSetup> Gather();
    // New amplifiers for the setups read; the file's own amplifiers stay untouched.
    HRESULT Build(const std::vector<AmplifierSetup>& setups, Setups* built);
    HRESULT ReportError(HRESULT hr, std::string_view text);

    std::mutex mutex_; // setups_
    Setups setups_;
};

} // namespace tq::device_model
