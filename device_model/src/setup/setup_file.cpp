/*
 * Keeps stored amplifiers in a map by serial number and moves their setups to and from XML and
 * other amplifiers. Loading goes from XML to plain records to new amplifiers and swaps these into
 * the map at the end, so a failed load leaves the old contents. Saving gathers records from a copy
 * of the map. AddRC goes through AddPort to AddAmplifier, which copies one amplifier's setup in.
 * mutex_ guards the map and is not held while files are read or setups copied.
 */
#include "setup_file.h"

#include "amplifier_setup.h"
#include "com/hand_out.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_batches.h"
#include "com/enum_variant.h"

#include <string>

namespace tq::device_model {

namespace {

// What a user calls the file in a message: the path of a "file://" URL.
std::string FileName(BSTR url) {
    std::string text = Utf8FromBstr(url);
    constexpr std::string_view kScheme = "file://";
    return text.starts_with(kScheme) ? text.substr(kScheme.size()) : text;
}

} // namespace

HRESULT CSetupFile::queryInterface(REFIID iid, void** out) {
    if (out == nullptr) {
        return E_POINTER;
    }
    if (iid == GUID_NULL) {
        return QueryImplementation(out);
    }
    return tq::com::QueryInterfaces<CSetupFile, ISetupFile, IDispatch, ISupportErrorInfo,
                                    IPersistXML>(this, iid, out);
}

HRESULT CSetupFile::ReportError(HRESULT hr, std::string_view text) {
    return ::ReportError(hr, text, IID_ISetupFile, kSetupFileProgId);
}

// Copies the map so that callers can work through the amplifiers without holding the lock. Entries
// added or removed meanwhile do not show in the copy.
CSetupFile::Setups CSetupFile::Snapshot() {
    std::lock_guard lock(mutex_);
    return setups_;
}

std::vector<AmplifierSetup> CSetupFile::Gather() {
    std::vector<AmplifierSetup> setups;
    for (const auto& [serial, amplifier] : Snapshot()) {
        setups.push_back(GatherSetup(*amplifier));
    }
    return setups;
}

// A failure leaves built partly filled. Both callers pass a local map and drop it then, which
// keeps setups_ untouched.
HRESULT CSetupFile::Build(const std::vector<AmplifierSetup>& setups, Setups* built) {
    for (const AmplifierSetup& setup : setups) {
        AmplifierRef amplifier;
        if (const HRESULT hr = CreateStoredAmplifier(setup, &amplifier); FAILED(hr)) {
            return hr;
        }
        // A later amplifier of the same serial replaces an earlier one.
        (*built)[setup.serial] = std::move(amplifier);
    }
    return S_OK;
}

HRESULT CSetupFile::get_Amplifier(LONG serial, IAmplifier** amplifier) {
    if (amplifier == nullptr) {
        return E_POINTER;
    }
    *amplifier = nullptr;
    std::lock_guard lock(mutex_);
    auto found = setups_.find(serial);
    if (found == setups_.end()) {
        // An unknown serial gives a success code with a null pointer, so testing with FAILED alone
        // does not reveal it.
        return S_FALSE;
    }
    return found->second->QueryInterface(IID_IAmplifier, reinterpret_cast<void**>(amplifier));
}

HRESULT CSetupFile::get_NumberOfAmplifiers(LONG* count) {
    if (count == nullptr) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(setups_.size());
    return S_OK;
}

HRESULT CSetupFile::get_EnumAmplifiers(IUnknown** enumerator) {
    return GuardComMethod([&]() -> HRESULT {
        if (enumerator == nullptr) {
            return E_POINTER;
        }
        *enumerator = nullptr;
        std::vector<Variant> items;
        // The items come from a snapshot, so amplifiers added or removed later do not change what
        // the enumerator lists.
        for (const auto& [serial, amplifier] : Snapshot()) {
            ComPtr<IDispatch> dispatch;
            ThrowIfFailed(amplifier->QueryInterface(IID_IDispatch, dispatch.putVoid()));
            items.emplace_back(dispatch.get());
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(tq::com::CreateEnumVariant(std::move(items), static_cast<ISetupFile*>(this),
                                                 result.put()));
        *enumerator = result.detach();
        return S_OK;
    });
}

HRESULT CSetupFile::get_IsDirty(VARIANT_BOOL* dirty) {
    if (dirty != nullptr) {
        *dirty = VARIANT_FALSE;
    }
    return E_NOTIMPL;
}

HRESULT CSetupFile::InitNew() {
    // The old amplifiers move into a local that outlives the lock, so their release does not run
    // under the mutex.
    Setups released;
    {
        std::lock_guard lock(mutex_);
        released.swap(setups_);
    }
    return S_OK;
}

HRESULT CSetupFile::LoadFromURL(BSTR url) {
    return GuardComMethod([&]() -> HRESULT {
        // A BSTR carries its own length and can hold a NUL, at which code working with C strings
        // would cut the name short.
        if (tq::com::HasNul(url)) {
            return ReportError(E_INVALIDARG, "A file name cannot hold a NUL character");
        }
        const std::string file = FileName(url);
        xml::XmlDocument document;
        if (const HRESULT hr = document.Load(Utf8FromBstr(url)); FAILED(hr)) {
            return ReportError(hr, "Cannot load " + file + ": " + document.ErrorText());
        }
        std::vector<AmplifierSetup> setups;
        if (SetupError e = ReadSetupDocument(document, &setups); FAILED(e.hr)) {
            return ReportError(e.hr, "Cannot load " + file + ": " + e.text);
        }
        Setups built;
        if (const HRESULT hr = Build(setups, &built); FAILED(hr)) {
            // The parameter that refused a value said why.
            ComPtr<IErrorInfo> info;
            // GetErrorInfo takes the thread's error object and clears it, so this has to come
            // before ReportError sets a new one. The description taken from it ends the new
            // message.
            GetErrorInfo(0, info.put());
            return ReportError(hr, "Cannot load " + file + ": " + ComError(hr, info).description());
        }
        Setups replaced;
        {
            // After the first swap replaced holds the old amplifiers and setups_ is empty; the
            // second puts the new ones in. One lock covers both, so no other method that takes it
            // sees the empty map.
            std::lock_guard lock(mutex_);
            replaced.swap(setups_);
            setups_.swap(built);
        }
        return S_OK;
    });
}

HRESULT CSetupFile::SaveToURL(BSTR url) {
    return GuardComMethod([&]() -> HRESULT {
        if (tq::com::HasNul(url)) {
            return ReportError(E_INVALIDARG, "A file name cannot hold a NUL character");
        }
        xml::XmlDocument document;
        // The document is built in memory before Save is called, so a failure while writing the
        // elements does not touch the file.
        ThrowIfFailed(WriteSetupDocument(document, Gather()));
        if (const HRESULT hr = document.Save(Utf8FromBstr(url)); FAILED(hr)) {
            return ReportError(hr, "Cannot save " + FileName(url) + ": " + document.ErrorText());
        }
        return S_OK;
    });
}

HRESULT CSetupFile::LoadFromXML(xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        if (pElem == nullptr) {
            return E_POINTER;
        }
        std::vector<AmplifierSetup> setups;
        // Expects the setup element itself, without the document around it that LoadFromURL reads.
        // A failure without text returns its bare code and reports no message.
        if (SetupError e = ReadSetupElement(*pElem, &setups); FAILED(e.hr)) {
            return e.text.empty() ? e.hr : ReportError(e.hr, e.text);
        }
        Setups built;
        ThrowIfFailed(Build(setups, &built));
        // Declared before the lock and so destroyed after it: the old amplifiers are released once
        // the mutex is free.
        Setups replaced;
        std::lock_guard lock(mutex_);
        replaced.swap(setups_);
        setups_.swap(built);
        return S_OK;
    });
}

HRESULT CSetupFile::SaveToXML(xml::XmlElement* pElem) {
    return GuardComMethod([&]() -> HRESULT {
        if (pElem == nullptr) {
            return E_POINTER;
        }
        return WriteSetupElement(*pElem, Gather());
    });
}

HRESULT CSetupFile::AddAmplifier(IAmplifier* amplifier) {
    return GuardComMethod([&]() -> HRESULT {
        if (amplifier == nullptr) {
            return E_POINTER;
        }
        LONG serial = 0;
        ThrowIfFailed(amplifier->get_Serial(&serial), amplifier, IID_IAmplifier);
        CAmplifier* source = tq::com::ImplementationOf<CAmplifier>(amplifier);
        if (source == nullptr) {
            return ReportError(0, "Amplifier reference is invalid.");
        }
        AmplifierRef stored;
        bool created = false;
        {
            std::lock_guard lock(mutex_);
            if (auto found = setups_.find(serial); found != setups_.end()) {
                stored = found->second;
            }
        }
        if (!stored) {
            // The stored amplifier takes the source's structure and type number; its values
            // come with the copy below.
            AmplifierSetup structure = GatherSetup(*source);
            ThrowIfFailed(CreateStoredAmplifier(StructureOf(structure), &stored));
            created = true;
        }
        // An entry that already exists takes the new values in place and stays the same object.
        const HRESULT hr = stored->CopySetupFromAmplifier(amplifier);
        if (FAILED(hr)) {
            return hr; // a new entry that failed its copy was never added
        }
        if (created) {
            std::lock_guard lock(mutex_);
            setups_.emplace(serial, stored);
        }
        return S_OK;
    });
}

HRESULT CSetupFile::AddPort(IPort* port) {
    return GuardComMethod([&]() -> HRESULT {
        if (port == nullptr) {
            return E_POINTER;
        }
        ComPtr<IUnknown> enumerator;
        ThrowIfFailed(port->get_EnumAmplifiers(enumerator.put()), port, IID_IPort);
        // Items that are not dispatch pointers or do not offer IAmplifier are passed over with
        // S_OK.
        return tq::com::ForEachItem(enumerator.get(), [&](const VARIANT& item) -> HRESULT {
            ComPtr<IAmplifier> amplifier =
                item.vt == VT_DISPATCH ? ComPtr<IAmplifier>::query(item.pdispVal) : nullptr;
            return amplifier ? AddAmplifier(amplifier.get()) : S_OK;
        });
    });
}

// Each amplifier enters the map as soon as its own copy succeeds. There is no rollback, so after a
// failure the ones added before it stay.
HRESULT CSetupFile::AddRC(ICondAmpRC* root) {
    return GuardComMethod([&]() -> HRESULT {
        if (root == nullptr) {
            return E_POINTER;
        }
        ComPtr<IUnknown> enumerator;
        ThrowIfFailed(root->get_EnumPorts(enumerator.put()), root, IID_ICondAmpRC);
        return tq::com::ForEachItem(enumerator.get(), [&](const VARIANT& item) -> HRESULT {
            ComPtr<IPort> port =
                item.vt == VT_DISPATCH ? ComPtr<IPort>::query(item.pdispVal) : nullptr;
            return port ? AddPort(port.get()) : S_OK;
        });
    });
}

HRESULT CSetupFile::Remove(LONG serial) {
    // Holds the reference past the erase and, being declared before the lock, past the unlock, so
    // a last release does not run under the mutex.
    AmplifierRef released;
    std::lock_guard lock(mutex_);
    auto found = setups_.find(serial);
    if (found == setups_.end()) {
        return ReportError(E_INVALIDARG, "Cannot find specified amplifier");
    }
    released = found->second;
    setups_.erase(found);
    return S_OK;
}

HRESULT CSetupFile::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_ISetupFile || iid == IID_IPersistXML ? S_OK : S_FALSE;
}

} // namespace tq::device_model
