#pragma once

// A client's hold on an automation object, reached by member names through IDispatch as a
// script reaches it: every call looks its member up by name and turns a failure into an
// exception carrying the object's own error text.

#include "com/bstr.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/dispatch.h"
#include "com/ptr.h"
#include "com/variant.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace tq::com {

// An automation object reached by member names.
class Automation {
public:
    Automation() = default;
    explicit Automation(ComPtr<IDispatch> object) : object_(std::move(object)) {}
    explicit Automation(const VARIANT& value) {
        if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) {
            throw std::runtime_error("not an object");
        }
        object_ = value.pdispVal;
    }

    Variant Get(const char* name, std::vector<Variant> args = {}) const {
        return Invoke(name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, std::move(args));
    }
    Automation Object(const char* name, std::vector<Variant> args = {}) const {
        return Automation(Get(name, std::move(args)));
    }
    std::string Text(const char* name) const { return TextOf(Get(name)); }
    long Number(const char* name) const {
        Variant value = Get(name);
        Check(value.changeType(VT_I4), name);
        return value.lVal;
    }
    Variant Call(const char* name, std::vector<Variant> args = {}) const {
        return Invoke(name, DISPATCH_METHOD, std::move(args));
    }
    void Put(const char* name, Variant value) const {
        Invoke(name, DISPATCH_PROPERTYPUT, {std::move(value)});
    }
    IDispatch* get() const { return object_.get(); }

    static std::string TextOf(const VARIANT& value) {
        Variant text;
        if (FAILED(VariantChangeType(text.put(), &value, VARIANT_ALPHABOOL, VT_BSTR))) {
            return "?";
        }
        return Utf8FromBstr(text.bstrVal);
    }

private:
    static void Check(HRESULT hr, const std::string& what) {
        if (FAILED(hr)) {
            char code[16];
            std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(hr));
            throw std::runtime_error(what + " failed (" + code + ")");
        }
    }

    Variant Invoke(const char* name, WORD flags, std::vector<Variant> args) const {
        Bstr member(name);
        LPOLESTR names[] = {member.get()};
        DISPID id = DISPID_UNKNOWN;
        Check(object_->GetIDsOfNames(IID_NULL, names, 1, 0, &id), std::string("no member ") + name);
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPID put = DISPID_PROPERTYPUT;
        DISPPARAMS params{reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
        if ((flags & DISPATCH_PROPERTYPUT) != 0) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        Variant result;
        EXCEPINFO exception{};
        UINT argError = 0;
        const HRESULT hr =
            object_->Invoke(id, IID_NULL, 0, flags, &params, result.put(), &exception, &argError);
        if (hr == DISP_E_EXCEPTION) {
            std::string text = Utf8FromBstr(exception.bstrDescription);
            ClearExcepInfo(&exception);
            throw std::runtime_error(std::string(name) + ": " + text);
        }
        Check(hr, name);
        return result;
    }

    ComPtr<IDispatch> object_;
};

// A new object of the class registered under progId, held by name; raises notRegistered when
// the class cannot be made.
inline Automation CreateByProgId(const char* progId, const char* notRegistered) {
    CLSID clsid{};
    Bstr name(progId);
    ComPtr<IDispatch> object;
    if (FAILED(CLSIDFromProgID(name.get(), &clsid)) ||
        FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                object.putVoid()))) {
        throw std::runtime_error(notRegistered);
    }
    return Automation(std::move(object));
}

// A sink advised on an object's connection point of iid while this lives (not at all when the
// object has none).
class Advised {
public:
    Advised(const Automation& source, REFIID iid, IUnknown* sink) {
        ComPtr<IConnectionPointContainer> container =
            ComPtr<IConnectionPointContainer>::query(source.get());
        if (container) {
            container->FindConnectionPoint(iid, point_.put());
        }
        if (point_ && FAILED(point_->Advise(sink, &cookie_))) {
            cookie_ = 0;
        }
    }
    Advised(const Advised&) = delete;
    Advised& operator=(const Advised&) = delete;
    ~Advised() {
        if (point_ && cookie_ != 0) {
            point_->Unadvise(cookie_);
        }
    }

private:
    ComPtr<IConnectionPoint> point_;
    DWORD cookie_ = 0;
};

} // namespace tq::com
