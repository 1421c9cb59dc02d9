/*
 * Defines a dual interface, the table describing its members to IDispatch callers, and an
 * in-memory object behind both. A table row ties a name and dispatch id to a thunk for one virtual
 * method, so a late-bound call and a direct vtable call end in the same override. The overrides
 * keep their state in plain fields, and some also append a line of text to a log that shows which
 * argument values arrived.
 */
#pragma once

// A small dual interface with its dispatch table, as a type library's
// header declares them, and an object implementing it.

#include "com/com.h"
#include "com/dispatch.h"
#include "com/object.h"

#include <string>
#include <vector>

struct ISample : IDispatch {
    static constexpr IID iid = MakeGuid("6A1C0E52-3B7D-4C59-9D0A-2F1E8B7C4D31");
    virtual HRESULT get_Value(VARIANT* value) = 0;
    virtual HRESULT put_Value(VARIANT value) = 0;
    virtual HRESULT get_Count(LONG* count) = 0;
    virtual HRESULT get_Enabled(VARIANT_BOOL* enabled) = 0;
    virtual HRESULT put_Enabled(VARIANT_BOOL enabled) = 0;
    virtual HRESULT Add(LONG a, LONG b, LONG* sum) = 0;
    virtual HRESULT Probe(VARIANT_BOOL wait) = 0;
    virtual HRESULT PowerOn(SHORT maxAmplifiers) = 0;
    virtual HRESULT get_Name(LONG index, BSTR* name) = 0;
    virtual HRESULT put_Name(LONG index, BSTR name) = 0;
    virtual HRESULT Fail(LONG code) = 0;
    virtual HRESULT get_Self(ISample** self) = 0;
    virtual HRESULT Adopt(ISample* other, LONG* count) = 0;
    virtual HRESULT Scale(double factor, BSTR unit, double* scaled) = 0;
    virtual HRESULT Describe(VARIANT value, BSTR* text) = 0;

protected:
    // Protected and non-virtual, so nobody can delete through an interface pointer; lifetime goes
    // through Release.
    ~ISample() = default;
};

using tq::com::MakeThunk;
using tq::com::MemberKind;

// A readable and writable property takes two rows with the same name and id, told apart by
// MemberKind. VT_BOOL is spelled out for Enabled and Probe because VARIANT_BOOL is a plain 16-bit
// integer type, which the signature alone cannot tell from SHORT.
inline constexpr tq::com::DispatchMember kSampleMembers[] = {
    {"Value", DISPID_VALUE, MemberKind::PropertyGet, MakeThunk<&ISample::get_Value>(),
     "property Value"},
    {"Value", DISPID_VALUE, MemberKind::PropertyPut, MakeThunk<&ISample::put_Value>(),
     "property Value"},
    {"Count", 1, MemberKind::PropertyGet, MakeThunk<&ISample::get_Count>(), "property Count"},
    {"Enabled", 2, MemberKind::PropertyGet, MakeThunk<&ISample::get_Enabled, VT_BOOL>(),
     "property Enabled"},
    {"Enabled", 2, MemberKind::PropertyPut, MakeThunk<&ISample::put_Enabled, VT_BOOL>(),
     "property Enabled"},
    {"Add", 3, MemberKind::Method, MakeThunk<&ISample::Add>(), "method Add"},
    {"Probe", 4, MemberKind::Method, MakeThunk<&ISample::Probe, VT_BOOL>(), "method Probe",
     tq::com::Optional("0")},
    {"PowerOn", 5, MemberKind::Method, MakeThunk<&ISample::PowerOn>(), "method PowerOn",
     tq::com::Optional("16")},
    {"Name", 6, MemberKind::PropertyGet, MakeThunk<&ISample::get_Name>(), "property Name"},
    {"Name", 6, MemberKind::PropertyPut, MakeThunk<&ISample::put_Name>(), "property Name"},
    {"Fail", 7, MemberKind::Method, MakeThunk<&ISample::Fail>(), nullptr},
    {"Self", 8, MemberKind::PropertyGet, MakeThunk<&ISample::get_Self>(), "property Self"},
    {"Adopt", 9, MemberKind::Method, MakeThunk<&ISample::Adopt>(), "method Adopt"},
    {"Scale", 0x60020000, MemberKind::Method, MakeThunk<&ISample::Scale>(), "method Scale",
     tq::com::Optional("m")},
    {"Describe", 0x60020001, MemberKind::Method, MakeThunk<&ISample::Describe>(), "method Describe",
     tq::com::Optional(nullptr)},
};

inline constexpr tq::com::DispatchTable kSampleTable{"ISample", "ISample Interface",
                                                     kSampleMembers};

class Sample : public tq::com::DispatchImpl<ISample, kSampleTable>, public ISupportErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<ISample, IDispatch, ISupportErrorInfo>;

    // VariantCopy releases what the destination held, so the caller must pass an initialised
    // VARIANT.
    HRESULT get_Value(VARIANT* value) override { return VariantCopy(value, &value_); }
    // Stores a copy, because the argument and any text in it stay the caller's.
    HRESULT put_Value(VARIANT value) override { return VariantCopy(&value_, &value); }
    HRESULT get_Count(LONG* count) override {
        *count = count_;
        return S_OK;
    }
    HRESULT get_Enabled(VARIANT_BOOL* enabled) override {
        *enabled = enabled_;
        return S_OK;
    }
    HRESULT put_Enabled(VARIANT_BOOL enabled) override {
        enabled_ = enabled;
        return S_OK;
    }
    HRESULT Add(LONG a, LONG b, LONG* sum) override {
        *sum = a + b;
        return S_OK;
    }
    // VARIANT_TRUE is -1, so a true argument is logged as "Probe -1".
    HRESULT Probe(VARIANT_BOOL wait) override {
        calls.push_back("Probe " + std::to_string(wait));
        return S_OK;
    }
    HRESULT PowerOn(SHORT maxAmplifiers) override {
        calls.push_back("PowerOn " + std::to_string(maxAmplifiers));
        return S_OK;
    }
    // The mask keeps the index within the four slots: 5 reads slot 1 and -1 reads slot 3. The
    // caller frees the returned text.
    HRESULT get_Name(LONG index, BSTR* name) override {
        *name = SysAllocStringUtf8(names_[index & 3]);
        return S_OK;
    }
    HRESULT put_Name(LONG index, BSTR name) override {
        names_[index & 3] = Utf8FromBstr(name);
        return S_OK;
    }
    // The interface id given here must be one that InterfaceSupportsErrorInfo confirms, or callers
    // ignore the description.
    HRESULT Fail(LONG code) override {
        return ReportError(code, "Invalid port", ISample::iid, "Sample.Fail");
    }
    // The caller gets its own reference and must release it.
    HRESULT get_Self(ISample** self) override {
        *self = this;
        (*self)->AddRef();
        return S_OK;
    }
    // Borrows the other object for the call without keeping a reference.
    HRESULT Adopt(ISample* other, LONG* count) override {
        // A null object is a valid argument and yields -1 with S_OK, distinct from the initial
        // count of 7.
        if (other == nullptr) {
            *count = -1;
            return S_OK;
        }
        return other->get_Count(count);
    }
    HRESULT Scale(double factor, BSTR unit, double* scaled) override {
        calls.push_back("Scale " + Utf8FromBstr(unit));
        *scaled = factor * 2;
        return S_OK;
    }
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an omitted argument. Other values
    // give their type number, so a VT_I4 yields "3".
    HRESULT Describe(VARIANT value, BSTR* text) override {
        *text = SysAllocStringUtf8(value.vt == VT_ERROR && value.scode == DISP_E_PARAMNOTFOUND
                                       ? "missing"
                                       : std::to_string(value.vt));
        return S_OK;
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID iid) override {
        return iid == ISample::iid ? S_OK : S_FALSE;
    }

    LONG count_ = 7;
    // Filled in call order by Probe, PowerOn and Scale.
    std::vector<std::string> calls;

private:
    Variant value_;
    VARIANT_BOOL enabled_ = VARIANT_FALSE;
    std::string names_[4];
};
