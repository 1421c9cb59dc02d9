#pragma once

// A fake setup file object, registered under the setup file's class identifier while the
// registration lives: amplifiers by serial (made as fake amplifiers of two channels), and a
// "disk" of the serials saved under each address. Calls go to the script's log as
// "file <method> <argument>"; a method named in the failing set answers E_FAIL.

#include "fake_model.h"

#include "com/enum_variant.h"

#include <map>
#include <string>
#include <vector>

namespace tq::setup_program::testing {

// What the setup files wrote, by address.
using FakeDisk = std::map<std::string, std::vector<LONG>>;

class FakeSetupFile : public FakeDispatch<ISetupFile> {
public:
    using Interfaces = InterfaceList<ISetupFile, IDispatch>;
    FakeSetupFile(Script& script, FakeDisk& disk) : script_(script), disk_(disk) {}

    HRESULT get_Amplifier(LONG serial, IAmplifier** out) override {
        *out = nullptr;
        const auto found = amplifiers.find(serial);
        return found == amplifiers.end() ? S_FALSE : HandOut(found->second, out);
    }
    HRESULT get_NumberOfAmplifiers(LONG* count) override {
        *count = static_cast<LONG>(amplifiers.size());
        return S_OK;
    }
    HRESULT get_EnumAmplifiers(IUnknown** out) override {
        std::vector<Variant> items;
        for (const auto& [serial, amplifier] : amplifiers) {
            items.emplace_back(static_cast<IDispatch*>(amplifier.get()));
        }
        IEnumVARIANT* enumerator = nullptr;
        const HRESULT hr = tq::com::CreateEnumVariant(std::move(items), nullptr, &enumerator);
        *out = enumerator;
        return hr;
    }
    HRESULT get_IsDirty(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT InitNew() override {
        amplifiers.clear();
        return S_OK;
    }
    HRESULT LoadFromURL(BSTR url) override {
        const std::string address = Utf8FromBstr(url);
        if (const HRESULT hr = script_.Call("file", "LoadFromURL", address); FAILED(hr)) {
            return hr;
        }
        const auto found = disk_.find(address);
        if (found == disk_.end()) {
            return E_POINTER;
        }
        amplifiers.clear();
        for (const LONG serial : found->second) {
            Add(serial);
        }
        return S_OK;
    }
    HRESULT SaveToURL(BSTR url) override {
        const std::string address = Utf8FromBstr(url);
        if (const HRESULT hr = script_.Call("file", "SaveToURL", address); FAILED(hr)) {
            return hr;
        }
        std::vector<LONG>& serials = disk_[address];
        serials.clear();
        for (const auto& [serial, amplifier] : amplifiers) {
            serials.push_back(serial);
        }
        return S_OK;
    }
    HRESULT AddAmplifier(IAmplifier* amplifier) override {
        LONG serial = 0;
        amplifier->get_Serial(&serial);
        if (const HRESULT hr = script_.Call("file", "AddAmplifier", std::to_string(serial));
            FAILED(hr)) {
            return hr;
        }
        if (amplifiers.count(serial) == 0) {
            Add(serial);
        }
        return S_OK;
    }
    HRESULT AddPort(IPort*) override { return E_NOTIMPL; }
    HRESULT AddRC(ICondAmpRC*) override { return E_NOTIMPL; }
    HRESULT Remove(LONG serial) override {
        if (const HRESULT hr = script_.Call("file", "Remove", std::to_string(serial)); FAILED(hr)) {
            return hr;
        }
        return amplifiers.erase(serial) != 0 ? S_OK : E_INVALIDARG;
    }

    // Puts an amplifier of that serial into the file.
    void Add(LONG serial) { amplifiers[serial] = MakeFake<FakeAmplifier>(script_, serial, 0, 2); }

    std::map<LONG, Fake<FakeAmplifier>> amplifiers;

private:
    Script& script_;
    FakeDisk& disk_;
};

// Registers the setup file class for the lifetime of the object; every creation is kept.
class FakeSetupFileRegistration {
public:
    explicit FakeSetupFileRegistration(Script& script) {
        Current() = this;
        script_ = &script;
        static tq::com::ClassFactory factory(&Create);
        CoRegisterClassObject(CLSID_SetupFile, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &cookie_);
    }
    ~FakeSetupFileRegistration() {
        CoRevokeClassObject(cookie_);
        Current() = nullptr;
    }
    FakeSetupFileRegistration(const FakeSetupFileRegistration&) = delete;
    FakeSetupFileRegistration& operator=(const FakeSetupFileRegistration&) = delete;

    std::vector<Fake<FakeSetupFile>> created;
    FakeDisk disk;
    // While set, creations fail.
    bool refuse = false;

private:
    static FakeSetupFileRegistration*& Current() {
        static FakeSetupFileRegistration* current = nullptr;
        return current;
    }
    static HRESULT Create(IUnknown*, REFIID iid, void** out) {
        FakeSetupFileRegistration* self = Current();
        if (self == nullptr || self->refuse) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        self->created.push_back(MakeFake<FakeSetupFile>(*self->script_, self->disk));
        return self->created.back()->QueryInterface(iid, out);
    }
    Script* script_ = nullptr;
    DWORD cookie_ = 0;
};

} // namespace tq::setup_program::testing
