// IPersistXML of the amplifier, channel, transducer and aux filter objects, and the
// amplifier's one-amplifier documents (IPersistURL).

#include "amplifier.h"
#include "amplifier_setup.h"
#include "setup_elements.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/hand_out.h"
#include "xml/attribute_readers.h"

namespace tq::device_model {

namespace {

// Without a text the bare code is returned; with one, the text also becomes the thread's error
// information for IPersistXML.
HRESULT Failed(const SetupError& error) {
    return error.text.empty() ? error.hr : ::ReportError(error.hr, error.text, IID_IPersistXML);
}

// Reads the whole element into setup before apply touches the object, so an element that cannot be
// read leaves the object as it was. A failure inside apply can leave it partly changed, since
// there is no way back from values already written.
template <class Read, class Setup, class Apply>
HRESULT LoadElement(tq::xml::XmlElement* element, Read read, Setup& setup, Apply apply) {
    return GuardComMethod([&]() -> HRESULT {
        if (element == nullptr) {
            return E_POINTER;
        }
        if (SetupError e = read(*element, &setup); FAILED(e.hr)) {
            return Failed(e);
        }
        return apply(setup);
    });
}

std::string Path(BSTR url) {
    return Utf8FromBstr(url);
}

} // namespace

HRESULT CAmplifier::SaveToXML(tq::xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        // GatherSetup releases the model lock when it returns, so the element is written from a
        // copy without holding up other threads.
        return pElem == nullptr ? E_POINTER : WriteAmplifierElement(*pElem, GatherSetup(*this));
    });
}

HRESULT CAmplifier::LoadFromXML(tq::xml::XmlElement* pElem) {
    AmplifierSetup setup;
    return LoadElement(pElem, ReadAmplifierElement, setup,
                       [&](const AmplifierSetup& read) { return ApplySetup(*this, read); });
}

HRESULT CAmplifier::Save(BSTR url) {
    return GuardComMethod([&]() -> HRESULT {
        // A BSTR carries its length and can hold a NUL, but a path ends at the first one: "a",
        // NUL, "b" would name the file "a".
        if (tq::com::HasNul(url)) {
            return ::ReportError(E_INVALIDARG, "A file name cannot hold a NUL character",
                                 IID_IPersistURL);
        }
        tq::xml::XmlDocument document;
        tq::xml::XmlElement root = document.CreateElement("xml");
        // A failure while filling the document is thrown and becomes the result of GuardComMethod;
        // the file is not touched until document.Save.
        ThrowIfFailed(SaveToXML(&root));
        ThrowIfFailed(document.AppendChild(root));
        if (const HRESULT hr = document.Save(Path(url)); FAILED(hr)) {
            return ::ReportError(hr, document.ErrorText(), IID_IPersistURL);
        }
        return S_OK;
    });
}

HRESULT CAmplifier::Load(BSTR url) {
    return GuardComMethod([&]() -> HRESULT {
        if (tq::com::HasNul(url)) {
            return ::ReportError(E_INVALIDARG, "A file name cannot hold a NUL character",
                                 IID_IPersistURL);
        }
        tq::xml::XmlDocument document;
        if (const HRESULT hr = document.Load(Path(url)); FAILED(hr)) {
            return ::ReportError(hr, document.ErrorText(), IID_IPersistURL);
        }
        const tq::xml::XmlElement root = document.DocumentElement();
        // The amplifier is looked for in the root's first child element, not in the root itself. A
        // document without a root, or with a root that has no child element, ends in E_POINTER,
        // the code LoadFromXML gives for a null element.
        if (tq::xml::XmlElement element =
                root ? tq::xml::FirstChildElement(root) : tq::xml::XmlElement()) {
            return LoadFromXML(&element);
        }
        return E_POINTER;
    });
}

HRESULT CChannel::SaveToXML(tq::xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        return pElem == nullptr ? E_POINTER
                                : WriteChannelElement(*pElem, GatherChannelSetup(*this));
    });
}

// The channel number in the element does not choose the target: ApplyChannelSetup ignores it, so
// an element saved from channel 2 can be loaded into channel 1.
HRESULT CChannel::LoadFromXML(tq::xml::XmlElement* pElem) {
    ChannelSetup setup;
    return LoadElement(pElem, ReadChannelElement, setup,
                       [&](const ChannelSetup& read) { return ApplyChannelSetup(*this, read); });
}

HRESULT CTransducer::SaveToXML(tq::xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        if (pElem == nullptr) {
            return E_POINTER;
        }
        // The writer also wants the type of the owning channel, which a TransducerSetup does not
        // carry. It is copied under the lock because SetType can replace it from another thread.
        std::string channelType;
        {
            std::lock_guard lock(ModelLock());
            channelType = Utf8FromUtf16(GetOwner()->type());
        }
        return WriteTransducerElement(*pElem, GatherTransducerSetup(*this), channelType);
    });
}

HRESULT CTransducer::LoadFromXML(tq::xml::XmlElement* pElem) {
    TransducerSetup setup;
    return LoadElement(pElem, ReadTransducerElement, setup, [&](const TransducerSetup& read) {
        return ApplyTransducerSetup(*this, read);
    });
}

HRESULT CAuxFilter::SaveToXML(tq::xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        return pElem == nullptr ? E_POINTER
                                : WriteAuxFilterElement(*pElem, GatherAuxFilterSetup(*this));
    });
}

// Goes through ApplyAuxFilterSetup, which sets the filter type, if given, before the setting, so
// that the setting is checked against the new type.
HRESULT CAuxFilter::LoadFromXML(tq::xml::XmlElement* pElem) {
    AuxFilterSetup setup;
    return LoadElement(pElem, ReadAuxFilterElement, setup, [&](const AuxFilterSetup& read) {
        return ApplyAuxFilterSetup(*this, read);
    });
}

} // namespace tq::device_model
