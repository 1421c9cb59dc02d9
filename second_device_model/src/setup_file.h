#pragma once

#include "amplifier.h"
#include "amplifier_sink.h"
#include "dispatch_tables.h"

#include "com/error_info.h"
#include "com/object.h"
#include "com/ptr.h"

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace tq::rv40data {

class TQController;

// Setups of amplifiers kept apart from any port, one per serial, and the ".dat" file they are
// saved to and loaded from. Its amplifiers are offline, number 0, without a port; their
// references count on the file, which holds its controller.
//
// Threads: meant for one caller's thread; a lock keeps the map whole for the others.
class SetupFile : public tq::com::DispatchImpl<ISetupFile, kISetupFileTable>,
                  public ISupportErrorInfo,
                  public AmplifierSink {
public:
    using Interfaces =
        tq::com::InterfaceList<ISetupFile, IAmplifierCollection, IDispatch, ISupportErrorInfo>;

    explicit SetupFile(TQController& controller);
    SetupFile(const SetupFile&) = delete;
    SetupFile& operator=(const SetupFile&) = delete;

    void FinalRelease();

    // IAmplifierCollection, ISetupFile
    HRESULT get_Amplifier(LONG idx, IAmplifier** amplifier) override;
    HRESULT get_NumberOfAmplifiers(LONG* count) override;
    HRESULT get_EnumAmplifiers(IUnknown** enumerator) override;
    HRESULT get_IsDirty(VARIANT_BOOL* dirty) override;
    HRESULT InitNew() override;
    HRESULT AddAmplifier(IAmplifier* Amp) override;
    HRESULT AddPort(IPort* Port) override;
    HRESULT Remove(LONG Serial) override;
    HRESULT Load(BSTR fileName) override;
    HRESULT Save(BSTR fileName) override;

    // ISupportErrorInfo
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override;

    // AmplifierSink
    TQController& GetController() override { return controller_; }
    HRESULT SendCommand(LONG amp, LONG channel, BSTR keyword, const VARIANT& value) override;
    HRESULT SendQuery(LONG amp, LONG channel, BSTR keyword) override;
    void LogEvent(LONG code, std::string_view text, LONG channel, LONG amp) override;
    HRESULT GetPort(IPort** port) override;
    void SetupChanged() override;

protected:
    ~SetupFile() = default;

private:
    using Amplifiers = std::map<LONG, AmplifierRef>;

    IUnknown* Counted();
    AmplifierRef Find(LONG serial);
    // Enters amplifier under its serial; one it replaces is let go.
    void Enter(LONG serial, AmplifierRef amplifier);
    void Drop(Amplifiers amplifiers);
    void SetDirty(bool dirty);

    TQController& controller_;
    const ComPtr<IController> held_; // keeps the controller while the file lives

    std::mutex mutex_; // the two below
    Amplifiers amplifiers_;
    bool dirty_ = false;
};

// A new, empty setup file of controller.
HRESULT CreateSetupFile(TQController& controller, ISetupFile** setupFile);

} // namespace tq::rv40data
