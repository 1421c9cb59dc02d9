/*
 * Gives COM clients access to one channel's transducer: nine embedded parameters, a mode, a
 * position and the measured resonance. The parameter getters hand out the embedded objects
 * themselves, and SendChangedParameters later passes their edits on, which needs the amplifier
 * online. The resonance test only sends a query; its result arrives separately in mrMeasured_,
 * which get_MRDeviation compares with the impulse frequency parameter. Lookups of the owner go
 * through the channel to the amplifier, and the text and resonance accessors work under the model
 * lock.
 */
#include "transducer.h"

#include "amplifier.h"
#include "channel.h"
#include "com/hand_out.h"

#include <cmath>

namespace tq::device_model {

// The dispid given to a parameter here is the key Parameter() searches for. The search stops at
// the first match, so two parameters must not share a dispid.
CTransducer::CTransducer()
    : sensitivity_(this, kTransducerSensitivity), supply_(this, kSupply),
      cableLength_(this, kCableLength), inputFloating_(this, kInputFloating),
      lumivoVoltage_(this, kLumivoVoltage), correction_(this, kApplicationCorrection),
      chargeInjectionCalibrate_(this, kChargeInjectionCalibrate),
      chargeInjectionFrequency_(this, kChargeInjectionFrequency),
      impulseFrequency_(this, kMRImpulseFrequency) {}

HRESULT CTransducer::queryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    // GUID_NULL names no COM interface, so it is free to serve as a private request, answered by
    // QueryImplementation instead of the interface list.
    if (iid == GUID_NULL) {
        return QueryImplementation(out);
    }
    return tq::com::QueryInterfaces<CTransducer, ITransducer, IDispatch, ISupportErrorInfo,
                                    IPersistXML, IConnectionPointContainer>(this, iid, out);
}

// The pointer returned leads into this object and is good only while the transducer lives. A
// dispid that belongs to none of its parameters gives nullptr, which the caller has to test for.
CParameter* CTransducer::Parameter(LONG dispid) {
    for (CParameter* parameter :
         {static_cast<CParameter*>(&sensitivity_), static_cast<CParameter*>(&supply_),
          static_cast<CParameter*>(&cableLength_), static_cast<CParameter*>(&inputFloating_),
          static_cast<CParameter*>(&lumivoVoltage_), static_cast<CParameter*>(&correction_),
          static_cast<CParameter*>(&chargeInjectionCalibrate_),
          static_cast<CParameter*>(&chargeInjectionFrequency_),
          static_cast<CParameter*>(&impulseFrequency_)}) {
        if (parameter->dispid() == dispid) {
            return parameter;
        }
    }
    return nullptr;
}

HRESULT CTransducer::get_TransducerSensitivity(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(sensitivity_, parameter);
}
HRESULT CTransducer::get_Supply(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(supply_, parameter);
}
HRESULT CTransducer::get_CableLength(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(cableLength_, parameter);
}
HRESULT CTransducer::get_InputFloating(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(inputFloating_, parameter);
}
HRESULT CTransducer::get_LumivoVoltage(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(lumivoVoltage_, parameter);
}
HRESULT CTransducer::get_ApplicationCorrection(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(correction_, parameter);
}
HRESULT CTransducer::get_ChargeInjectionCalibrate(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(chargeInjectionCalibrate_, parameter);
}
HRESULT CTransducer::get_ChargeInjectionFrequency(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(chargeInjectionFrequency_, parameter);
}
HRESULT CTransducer::get_MRImpulseFrequency(IParameter** parameter) {
    return tq::com::HandOut<IParameter>(impulseFrequency_, parameter);
}

HRESULT CTransducer::get_TransducerMode(BSTR* mode) {
    std::lock_guard lock(ModelLock());
    return tq::com::CopyText(mode_, mode);
}

HRESULT CTransducer::get_Position(BSTR* position) {
    std::lock_guard lock(ModelLock());
    return tq::com::CopyText(position_, position);
}

HRESULT CTransducer::put_Position(BSTR position) {
    // The check comes before the write, so a refused text leaves the earlier position in place.
    if (tq::com::HasNul(position)) {
        return ::ReportError(E_INVALIDARG, "A position cannot hold a NUL character",
                             IID_ITransducer);
    }
    std::lock_guard lock(ModelLock());
    position_ = std::u16string(BstrView(position));
    return S_OK;
}

HRESULT CTransducer::SendChangedParameters() {
    return GuardComMethod([&]() -> HRESULT {
        VARIANT_BOOL online = VARIANT_FALSE;
        ThrowIfFailed(IsOwnerOnline(&online));
        if (online == VARIANT_FALSE) {
            return E_UNEXPECTED;
        }
        // The send order is fixed and is not the order used in Parameter(). The first failure ends
        // the loop: parameters already sent stay sent, and the later ones are not tried.
        for (CParameter* parameter :
             {static_cast<CParameter*>(&correction_), static_cast<CParameter*>(&cableLength_),
              static_cast<CParameter*>(&lumivoVoltage_), static_cast<CParameter*>(&inputFloating_),
              static_cast<CParameter*>(&supply_), static_cast<CParameter*>(&sensitivity_),
              static_cast<CParameter*>(&impulseFrequency_),
              static_cast<CParameter*>(&chargeInjectionFrequency_),
              static_cast<CParameter*>(&chargeInjectionCalibrate_)}) {
            HRESULT hr = parameter->Send();
            if (FAILED(hr)) {
                return hr;
            }
        }
        return S_OK;
    });
}

HRESULT CTransducer::PerformMRTest() {
    return GuardComMethod([&]() -> HRESULT {
        CAmplifier& amplifier = OwnerAmplifier();
        std::lock_guard lock(ModelLock());
        // The check and the query share one hold of the lock, so no other holder of it can act
        // between them. S_OK reports on the query alone; the measured value has to be read later
        // through get_MRMeasured.
        if (!amplifier.online()) {
            return E_UNEXPECTED;
        }
        return amplifier.SendQueryLocked(GetOwner()->number(), u"M_R_F");
    });
}

HRESULT CTransducer::get_MRDeviation(double* deviation) {
    if (deviation == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(ModelLock());
    // With a nominal 25000 and a measured 27500 the result is 2500 * 100 / 25000 = 10. A nominal
    // magnitude below 0.0001 gives a flat 100 instead of a division by zero or nearly zero. Before
    // a first result mrMeasured_ is 0, which also gives 100.
    const double nominal = impulseFrequency_.number();
    // A percentage of the nominal value's magnitude, also for a negative nominal value.
    *deviation = std::fabs(nominal) < 0.0001
                     ? 100.0
                     : std::fabs(mrMeasured_ - nominal) * 100.0 / std::fabs(nominal);
    return S_OK;
}

HRESULT CTransducer::get_MRMeasured(double* measured) {
    return tq::com::CopyField(ModelLock(), mrMeasured_, measured);
}

HRESULT CTransducer::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_ITransducer || iid == IID_IPersistXML ? S_OK : S_FALSE;
}

CAmplifier& CTransducer::OwnerAmplifier() const {
    return *GetOwner()->GetOwner();
}

LONG CTransducer::CommandChannel() const {
    return GetOwner()->number();
}

std::u16string CTransducer::OwnerType() const {
    return GetOwner()->type();
}

} // namespace tq::device_model
