// Placeholders until the setup file elements exist; their own sources
// replace this file.

#include "amplifier.h"

namespace tq::device_model {

// E_NOTIMPL is a failing HRESULT, so a caller that tests with FAILED sees a setup load or save as
// refused. The parameter is unnamed and unread here and in the bodies below, and the object keeps
// the state it had before the call.
HRESULT CAmplifier::LoadFromXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CAmplifier::SaveToXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CAmplifier::Load(BSTR) {
    return E_NOTIMPL;
}
HRESULT CAmplifier::Save(BSTR) {
    return E_NOTIMPL;
}
HRESULT CChannel::LoadFromXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CChannel::SaveToXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CTransducer::LoadFromXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CTransducer::SaveToXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CAuxFilter::LoadFromXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}
HRESULT CAuxFilter::SaveToXML(tq::xml::XmlElement*) {
    return E_NOTIMPL;
}

} // namespace tq::device_model
