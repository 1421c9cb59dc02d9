#pragma once

#include "second_device_model/tqrv40data_if.h"

namespace tq::rv40data {

// What a parameter needs of the amplifier that holds it. Called without any lock of the
// parameter held.
class ParameterOwner {
public:
    virtual bool IsOnline() = 0;
    // Hands a command for the parameter's channel to the amplifier's port (the amplifier adds
    // its number in the daisy chain); a failure is the port's refusal.
    virtual HRESULT SendCommand(LONG channel, BSTR keyword, const VARIANT& value) = 0;
    // OnParameterChanged to the clients; a sink's failure is the owner's to report.
    virtual void ParameterChanged(IParameter* parameter) = 0;
    virtual HRESULT GetAmplifier(IAmplifier** amplifier) = 0;

protected:
    ~ParameterOwner() = default;
};

} // namespace tq::rv40data
