/*
 * Keeps amplifier setups in a map by serial, filled from single amplifiers, whole ports or an XML
 * file, and writes them back out as XML. A new serial gets its own entry; for a known one, Load
 * replaces the amplifier held while AddAmplifier copies the setup into it. The map and the dirty
 * flag share one mutex, held just long enough to read, copy or swap them, and amplifiers are
 * called after it is released. The amplifiers use the file as their sink, where SetupChanged marks
 * it dirty, while commands and queries succeed without going anywhere.
 */
#include "setup_file.h"

#include "controller.h"
#include "method_guard.h"

#include "com/bstr.h"
#include "com/com_error.h"
#include "com/enum_variant.h"
#include "com/hand_out.h"
#include "xml/attribute_readers.h"
#include "xml/xml_document.h"

#include <utility>

namespace tq::rv40data {

namespace {

MethodName Method(const char* source) {
    return {source, IID_ISetupFile};
}

constexpr std::string_view kRootTag = "SetupFile";
constexpr std::string_view kDataTypes = "urn:schemas-microsoft-com:datatypes";

// The file a client names, taken as a plain path whatever it holds ("#", "%", a scheme-like
// start): the document reads anything after "file://" literally.
std::string FileName(BSTR fileName) {
    // A BSTR carries its own length and so can hold a NUL in its middle, where a path handled as a
    // C string would end early and name another file.
    if (tq::com::HasNul(fileName)) {
        throw ModelError("A file name cannot hold a NUL character", E_INVALIDARG);
    }
    return Utf8FromBstr(fileName);
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

} // namespace

HRESULT CreateSetupFile(TQController& controller, ISetupFile** setupFile) {
    return tq::com::ComObject<SetupFile>::Create(IID_ISetupFile,
                                                 reinterpret_cast<void**>(setupFile), controller);
}

SetupFile::SetupFile(TQController& controller)
    : controller_(controller), held_(static_cast<IController*>(&controller)) {}

// Swapping empties the map under the lock, so that the amplifiers can be detached from a local
// copy once the lock is gone.
void SetupFile::FinalRelease() {
    Amplifiers all;
    {
        std::lock_guard lock(mutex_);
        all.swap(amplifiers_);
    }
    Drop(std::move(all));
}

IUnknown* SetupFile::Counted() {
    // IUnknown is inherited through more than one interface, so the cast has to name the base it
    // goes through.
    return static_cast<ISetupFile*>(this);
}

// Returns a reference of its own, taken under the lock, so the caller can go on using the
// amplifier if another thread removes the entry. An unknown serial gives an empty reference.
AmplifierRef SetupFile::Find(LONG serial) {
    std::lock_guard lock(mutex_);
    const auto found = amplifiers_.find(serial);
    return found == amplifiers_.end() ? AmplifierRef() : found->second;
}

void SetupFile::Enter(LONG serial, AmplifierRef amplifier) {
    AmplifierRef replaced;
    {
        std::lock_guard lock(mutex_);
        // For a new serial this creates an empty entry, so the exchange yields an empty reference
        // and nothing is detached below.
        AmplifierRef& place = amplifiers_[serial];
        replaced = std::exchange(place, std::move(amplifier));
        dirty_ = true;
    }
    if (replaced) {
        replaced->Detach();
    }
}

void SetupFile::Drop(Amplifiers amplifiers) {
    // With no lock held: a detach hands the clients' references on this file back.
    for (auto& [serial, amplifier] : amplifiers) {
        amplifier->Detach();
    }
}

void SetupFile::SetDirty(bool dirty) {
    std::lock_guard lock(mutex_);
    dirty_ = dirty;
}

// ---- IAmplifierCollection ----

HRESULT SetupFile::get_Amplifier(LONG idx, IAmplifier** amplifier) {
    if (AnyNull(amplifier)) {
        return E_POINTER;
    }
    *amplifier = nullptr;
    // The index is a serial, not a position. A serial that is not held is no error: the caller
    // gets S_OK and a null amplifier.
    const AmplifierRef found = Find(idx);
    return found ? tq::com::HandOut<IAmplifier>(*found, amplifier) : S_OK;
}

HRESULT SetupFile::get_NumberOfAmplifiers(LONG* count) {
    if (AnyNull(count)) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    *count = static_cast<LONG>(amplifiers_.size());
    return S_OK;
}

HRESULT SetupFile::get_EnumAmplifiers(IUnknown** enumerator) {
    if (AnyNull(enumerator)) {
        return E_POINTER;
    }
    *enumerator = nullptr;
    return RunMethod(Method("SetupFile.GetEnumAmplifiers"), [&] {
        Amplifiers all;
        {
            // The enumerator works on a snapshot, so later additions and removals do not disturb
            // it. The map's order makes it run by ascending serial.
            std::lock_guard lock(mutex_);
            all = amplifiers_;
        }
        std::vector<Variant> items;
        for (const auto& [serial, amplifier] : all) {
            items.emplace_back(
                static_cast<IDispatch*>(static_cast<IRv40Amplifier*>(amplifier.get())));
        }
        ComPtr<IEnumVARIANT> result;
        ThrowIfFailed(tq::com::CreateEnumVariant(std::move(items), Counted(), result.put()));
        *enumerator = result.detach();
    });
}

// ---- ISetupFile ----

HRESULT SetupFile::get_IsDirty(VARIANT_BOOL* dirty) {
    if (AnyNull(dirty)) {
        return E_POINTER;
    }
    std::lock_guard lock(mutex_);
    *dirty = dirty_ ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT SetupFile::InitNew() {
    Amplifiers all;
    {
        // Entries and flag are reset under one lock, so no other thread sees an empty file that
        // still counts as changed.
        std::lock_guard lock(mutex_);
        all.swap(amplifiers_);
        dirty_ = false;
    }
    Drop(std::move(all));
    return S_OK;
}

HRESULT SetupFile::AddAmplifier(IAmplifier* Amp) {
    return RunMethod(Method("SetupFile.AddAmplifier"), [&] {
        // A null pointer and an amplifier without IRv40Amplifier both leave source empty and end
        // in E_NOINTERFACE.
        auto source =
            Amp == nullptr ? ComPtr<IRv40Amplifier>() : ComPtr<IRv40Amplifier>::query(Amp);
        if (!source) {
            throw ComError(E_NOINTERFACE);
        }
        LONG serial = 0;
        ThrowIfFailed(source->get_Serial(&serial));
        // With the serial already present, the amplifier object stays and takes over the new
        // setup, so references clients hold to it remain good. The flag is set first, so a copy
        // that fails partway still counts as a change.
        if (const AmplifierRef present = Find(serial)) {
            SetDirty(true);
            ThrowIfFailed(present->CopySetupFromAmplifier(Amp));
            return;
        }
        Enter(serial, AmplifierRv40::ForFile(*this, Counted(), *source));
    });
}

// Goes through AddAmplifier for each amplifier, so the same rules for known serials apply. The
// first failure ends the loop, and the amplifiers added before it stay.
HRESULT SetupFile::AddPort(IPort* Port) {
    return RunMethod(Method("SetupFile.AddPort"), [&] {
        if (Port == nullptr) {
            throw ModelError("No port to add", E_INVALIDARG);
        }
        LONG count = 0;
        ThrowIfFailed(Port->get_NumberOfAmplifiers(&count));
        // In chain order, as the port lists them.
        for (LONG i = 1; i <= count; ++i) {
            ComPtr<IAmplifier> amplifier;
            ThrowIfFailed(Port->get_Amplifier(i, amplifier.put()));
            // A number without an amplifier object yields null and is passed over.
            if (amplifier) {
                ThrowIfFailed(AddAmplifier(amplifier.get()));
            }
        }
    });
}

HRESULT SetupFile::Remove(LONG Serial) {
    return RunMethod(Method("SetupFile.Remove"), [&] {
        AmplifierRef removed;
        {
            std::lock_guard lock(mutex_);
            const auto found = amplifiers_.find(Serial);
            if (found == amplifiers_.end()) {
                // Throwing here is fine with the lock held: unwinding releases it, and neither map
                // nor flag has been touched.
                throw ModelError("No amplifier match the specified serial");
            }
            removed = std::move(found->second);
            amplifiers_.erase(found);
            dirty_ = true;
        }
        removed->Detach();
    });
}

// Merges the document into the map instead of clearing it first. With 101 and 102 held and a
// document of 102 and 103, the result is 101 as it was, 102 replaced and 103 added. Call InitNew
// before it to start from an empty file.
HRESULT SetupFile::Load(BSTR fileName) {
    return RunMethod(Method("SetupFile.Load"), [&] {
        const std::string name = FileName(fileName);
        tq::xml::XmlDocument document;
        if (FAILED(document.Load("file://" + name))) {
            throw ModelError("Failed to open file " + Quoted(name) + ": " + document.ErrorText());
        }
        // The document's element, not its first node: a declaration or a comment before it is
        // no reason to take the file as empty (and a foreign file is never taken at all).
        const tq::xml::XmlElement root = document.DocumentElement();
        if (!root || root.TagName() != kRootTag) {
            throw ModelError("Cannot load " + Quoted(name) +
                             ": Unexpected XML tag. Expecting <SetupFile>");
        }
        bool entered = false;
        for (const tq::xml::XmlElement& element : tq::xml::ChildElements(root)) {
            // Other elements under the root are skipped without an error.
            if (element.TagName() != "amplifier") {
                continue;
            }
            AmplifierRef amplifier;
            try {
                amplifier = AmplifierRv40::FromXml(*this, Counted(), element);
            } catch (const ModelError& e) {
                // What was read before stays, and tells a caller the file changed.
                SetDirty(entered);
                throw ModelError("Cannot load " + Quoted(name) + ": " + e.what(), e.hr());
            }
            LONG serial = 0;
            ThrowIfFailed(amplifier->get_Serial(&serial));
            // Enter marks the file dirty each time; the flag is cleared once the whole document
            // has been read. Of two elements with one serial, the later wins.
            Enter(serial, std::move(amplifier));
            entered = true;
        }
        SetDirty(false);
    });
}

HRESULT SetupFile::Save(BSTR fileName) {
    return RunMethod(Method("SetupFile.Save"), [&] {
        const std::string name = FileName(fileName);
        if (name.empty()) {
            throw ModelError("No file name to save to", E_INVALIDARG);
        }
        Amplifiers all;
        {
            // Copies the references so that the lock is not held while the amplifiers write
            // themselves and the document goes to disk.
            std::lock_guard lock(mutex_);
            all = amplifiers_;
        }
        tq::xml::XmlDocument document;
        tq::xml::XmlElement root = document.CreateElement(kRootTag);
        // Declares the dt prefix once on the root, which puts it in scope for the elements below.
        ThrowIfFailed(root.SetAttribute("xmlns:dt", kDataTypes));
        ThrowIfFailed(document.AppendChild(root));
        for (const auto& [serial, amplifier] : all) {
            ThrowIfFailed(amplifier->SaveToXML(&root));
        }
        if (const HRESULT hr = document.Save("file://" + name); FAILED(hr)) {
            throw ModelError("Cannot save " + Quoted(name) + ": " + document.ErrorText(), hr);
        }
        // Reached only when the write succeeded; after a failed save the flag keeps its value.
        SetDirty(false);
    });
}

HRESULT SetupFile::InterfaceSupportsErrorInfo(REFIID iid) {
    return iid == IID_ISetupFile || iid == IID_IAmplifierCollection ? S_OK : S_FALSE;
}

// ---- AmplifierSink ----

HRESULT SetupFile::SendCommand(LONG, LONG, BSTR, const VARIANT&) {
    return S_OK;
}

HRESULT SetupFile::SendQuery(LONG, LONG, BSTR) {
    return S_OK;
}

void SetupFile::LogEvent(LONG code, std::string_view text, LONG channel, LONG amp) {
    // Channel and amp change places here: the sink takes the channel first, the controller's log
    // the amplifier.
    controller_.AddLogEvent(0, amp, channel, code, text);
}

// Success with a null port is the regular answer, so callers must test the pointer and not just
// the result.
HRESULT SetupFile::GetPort(IPort** port) {
    *port = nullptr;
    return S_OK;
}

void SetupFile::SetupChanged() {
    SetDirty(true);
}

} // namespace tq::rv40data
