/*
 * Serves late-bound calls from a DispatchTable. DispatchGetIDsOfNames turns a member name into its
 * DISPID; DispatchInvoke picks the member by DISPID and kind, converts the caller's VARIANTs into
 * a local array in declaration order and runs the member's thunk on it. By-reference arguments
 * either use the caller's pointer directly or pass through an OutSlot, whose value is handed on
 * only after success. A failed or throwing thunk is reported as DISP_E_EXCEPTION, with the details
 * taken from the thread's error info.
 */
#include "com/dispatch.h"
#include "com/com_error.h"
#include "com/object.h"

#include "com/error_info.h"
#include "com/ptr.h"

#include "dispatch_defaults.h"

namespace tq::com {

namespace {

static_assert(sizeof(Variant) == sizeof(VARIANT), "coerced arguments are passed as an array");

// Folds only the ASCII letters; other characters have to match exactly.
char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

bool NameEquals(const OLECHAR* given, const char* name) {
    for (; *given != 0 && *name != 0; ++given, ++name) {
        // The cast through unsigned char keeps a byte such as 0xE9 at 0x00E9; a signed char would
        // widen to 0xFFE9.
        if (Lower(*given) != Lower(static_cast<char16_t>(static_cast<unsigned char>(*name)))) {
            return false;
        }
    }
    return *given == 0 && *name == 0;
}

// Only names[0] can be a member. With count 2 and a known member, ids becomes its DISPID followed
// by DISPID_UNKNOWN, and the call still returns DISP_E_UNKNOWNNAME.
HRESULT LookUp(const DispatchTable& table, LPOLESTR* names, UINT count, DISPID* ids) {
    if (names == nullptr || ids == nullptr) {
        return E_POINTER;
    }
    if (count == 0) {
        return E_INVALIDARG;
    }
    HRESULT hr = DISP_E_UNKNOWNNAME;
    ids[0] = DISPID_UNKNOWN;
    for (const DispatchMember& member : table.members) {
        if (names[0] != nullptr && NameEquals(names[0], member.name)) {
            ids[0] = member.dispid;
            hr = S_OK;
            break;
        }
    }
    // Arguments are passed by position only: their names are never known.
    for (UINT i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

bool KindMatches(MemberKind kind, WORD flags) {
    switch (kind) {
    case MemberKind::Method:
        return (flags & DISPATCH_METHOD) != 0;
    case MemberKind::PropertyGet:
        return (flags & DISPATCH_PROPERTYGET) != 0;
    case MemberKind::PropertyPut:
        return (flags & DISPATCH_PROPERTYPUT) != 0;
    case MemberKind::PropertyPutRef:
        return (flags & DISPATCH_PROPERTYPUTREF) != 0;
    }
    return false;
}

// The accessors of one property share a DISPID, so the kind has to match as well. Flags may hold
// several bits: with DISPATCH_METHOD and DISPATCH_PROPERTYGET together either kind matches, and
// the first such member in table order is taken.
const DispatchMember* FindMember(const DispatchTable& table, DISPID id, WORD flags) {
    for (const DispatchMember& member : table.members) {
        if (member.dispid == id && KindMatches(member.kind, flags)) {
            return &member;
        }
    }
    return nullptr;
}

// Automation callers mark an argument left out in the middle of a list with this error value.
bool IsMissing(const VARIANT& arg) {
    return arg.vt == VT_ERROR && arg.scode == DISP_E_PARAMNOTFOUND;
}

// Empty, Null and a null pointer all give a null interface and success. Otherwise the reference
// obtained from QueryInterface passes to out, which is tagged VT_UNKNOWN whatever the requested
// interface is.
HRESULT AskForInterface(const Variant& value, const IID& iid, VARIANT* out) {
    out->vt = VT_UNKNOWN;
    out->punkVal = nullptr;
    if (value.vt == VT_EMPTY || value.vt == VT_NULL) {
        return S_OK;
    }
    if (value.vt != VT_UNKNOWN && value.vt != VT_DISPATCH) {
        return DISP_E_TYPEMISMATCH;
    }
    IUnknown* object = value.punkVal;
    if (object == nullptr) {
        return S_OK;
    }
    void* found = nullptr;
    if (FAILED(object->QueryInterface(iid, &found)) || found == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    // Every interface begins with IUnknown at the same address.
    out->punkVal = static_cast<IUnknown*>(found);
    return S_OK;
}

// Turns one caller argument into the type the thunk expects. References are followed first, so the
// later steps see a plain value; out is filled by exactly one of the branches below.
HRESULT Coerce(const VARIANT& arg, const ArgType& type, Variant* out) {
    Variant value;
    HRESULT hr = VariantCopyInd(value.put(), &arg);
    if (FAILED(hr)) {
        return hr;
    }
    if (type.vt == VT_VARIANT) {
        return value.detach(out->put());
    }
    // Arrays are not converted element by element: the type has to match exactly.
    if ((type.vt & VT_ARRAY) != 0) {
        return value.vt == type.vt ? value.detach(out->put()) : DISP_E_TYPEMISMATCH;
    }
    if (type.iid != nullptr) {
        return AskForInterface(value, *type.iid, out->put());
    }
    hr = VariantChangeType(out->put(), &value, 0, type.vt);
    // A conversion refused as an invalid argument is reported to the caller as a type mismatch.
    return hr == E_INVALIDARG ? DISP_E_TYPEMISMATCH : hr;
}

// Where an [out] argument goes: through the caller's own pointer, or into
// scratch first and, after the call, into the variant the caller referred to
// (target; none for a missing argument, whose value is dropped).
struct OutSlot {
    VARIANT scratch{};
    VARIANT* target = nullptr;
    bool used = false;
};

// Chooses where the callee writes. For a parameter of type VT_BYREF | VT_I4, an argument of that
// same type lends its own pointer; a VT_BYREF | VT_VARIANT argument gets scratch now and its
// variant filled later; a missing argument gets scratch without a target. Anything else is a type
// mismatch.
HRESULT BindOut(const VARIANT* arg, const ArgType& type, OutSlot* slot, Variant* out) {
    const auto base = static_cast<VARTYPE>(type.vt & ~VT_BYREF);
    VARIANT* bound = out->put();
    if (arg != nullptr && !IsMissing(*arg)) {
        if (arg->byref == nullptr || (arg->vt & VT_BYREF) == 0) {
            return DISP_E_TYPEMISMATCH;
        }
        if (arg->vt == type.vt) {
            bound->vt = type.vt;
            bound->byref = arg->byref;
            return S_OK;
        }
        if (arg->vt != (VT_BYREF | VT_VARIANT)) {
            return DISP_E_TYPEMISMATCH;
        }
        slot->target = arg->pvarVal;
    }
    slot->used = true;
    bound->vt = type.vt;
    // For a VARIANT parameter the callee fills the whole scratch variant, tag included. For other
    // types it gets the address of the value union and writes only the value, so the tag is still
    // unset after the call.
    bound->byref = base == VT_VARIANT ? static_cast<void*>(&slot->scratch)
                                      : static_cast<void*>(&slot->scratch.llVal);
    return S_OK;
}

// Hands a value written to scratch on to its target after a successful call,
// and frees whatever is left.
void FinishOut(OutSlot* slot, const ArgType& type, bool succeeded) {
    const auto base = static_cast<VARTYPE>(type.vt & ~VT_BYREF);
    // The callee wrote the bare value, so the tag is supplied here. Without it VariantClear would
    // take scratch for empty and leak a returned string or interface.
    if (base != VT_VARIANT) {
        slot->scratch.vt = base;
    }
    // The target's old value is released before it is overwritten. The copy is bitwise and moves
    // ownership, hence the VariantInit: it keeps the final VariantClear from freeing what the
    // target now holds.
    if (succeeded && slot->target != nullptr && VariantClear(slot->target) == S_OK) {
        *slot->target = slot->scratch;
        VariantInit(&slot->scratch);
    }
    VariantClear(&slot->scratch);
}

} // namespace

namespace detail {

// Default text takes the same path as a caller's argument, so "5" for a VT_I4 parameter arrives as
// the number 5. Null text means the missing marker for a VARIANT parameter and a converted empty
// variant for other types, which gives 0 for VT_I4.
HRESULT DefaultArgument(const char* text, const ArgType& type, Variant* out) {
    if (text == nullptr) {
        if (type.vt == VT_VARIANT) {
            VARIANT* missing = out->put();
            missing->vt = VT_ERROR;
            missing->scode = DISP_E_PARAMNOTFOUND;
            return S_OK;
        }
        return Coerce(Variant(), type, out);
    }
    return Coerce(Variant(std::string_view(text)), type, out);
}

} // namespace detail

namespace {

// GetErrorInfo empties the thread's slot, so the details are reported once. The strings become the
// caller's, to be freed with ClearExcepInfo. Without an error object only scode is set.
void FillExcepInfo(HRESULT hr, EXCEPINFO* info) {
    *info = EXCEPINFO{};
    info->scode = hr;
    ComPtr<IErrorInfo> error;
    if (GetErrorInfo(0, error.put()) == S_OK && error) {
        error->GetSource(&info->bstrSource);
        error->GetDescription(&info->bstrDescription);
        error->GetHelpFile(&info->bstrHelpFile);
        error->GetHelpContext(&info->dwHelpContext);
    }
}

// Describes a table by reference and holds no copy, so the table must outlive every object made
// from it.
class TableTypeInfo : public ITypeInfo {
public:
    using Interfaces = InterfaceList<ITypeInfo>;

    explicit TableTypeInfo(const DispatchTable& table) : table_(table) {}

    HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) override {
        return LookUp(table_, names, count, ids);
    }
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                             BSTR* helpFile) override {
        const char* foundName = table_.name;
        const char* foundHelp = table_.help;
        // MEMBERID_NIL asks about the table itself. When a get and a put share the id, the first
        // of them in table order supplies the name and help.
        if (id != MEMBERID_NIL) {
            const DispatchMember* member = nullptr;
            for (const DispatchMember& m : table_.members) {
                if (m.dispid == id) {
                    member = &m;
                    break;
                }
            }
            if (member == nullptr) {
                return DISP_E_MEMBERNOTFOUND;
            }
            foundName = member->name;
            foundHelp = member->help;
        }
        auto text = [](const char* s) { return s == nullptr ? nullptr : SysAllocStringUtf8(s); };
        if (name != nullptr) {
            *name = text(foundName);
        }
        if (docString != nullptr) {
            *docString = text(foundHelp);
        }
        if (helpContext != nullptr) {
            *helpContext = 0;
        }
        if (helpFile != nullptr) {
            *helpFile = nullptr;
        }
        return S_OK;
    }

protected:
    ~TableTypeInfo() = default;

private:
    const DispatchTable& table_;
};

} // namespace

HRESULT DispatchGetIDsOfNames(const DispatchTable& table, REFIID riid, LPOLESTR* names, UINT count,
                              DISPID* ids) {
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    return LookUp(table, names, count, ids);
}

HRESULT DispatchGetTypeInfo(const DispatchTable& table, UINT index, ITypeInfo** info) {
    if (info == nullptr) {
        return E_POINTER;
    }
    *info = nullptr;
    if (index != 0) {
        return DISP_E_BADINDEX;
    }
    return ComObject<TableTypeInfo>::Create(ITypeInfo::iid, reinterpret_cast<void**>(info), table);
}

HRESULT DispatchInvoke(const DispatchTable& table, IDispatch* self, DISPID id, REFIID riid,
                       WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                       UINT* argErr) {
    if (riid != IID_NULL) {
        return DISP_E_UNKNOWNINTERFACE;
    }
    if (params == nullptr || (params->cArgs > 0 && params->rgvarg == nullptr)) {
        return E_INVALIDARG;
    }
    const DispatchMember* member = FindMember(table, id, flags);
    if (member == nullptr) {
        return DISP_E_MEMBERNOTFOUND;
    }
    bool put =
        member->kind == MemberKind::PropertyPut || member->kind == MemberKind::PropertyPutRef;
    // The value is in rgvarg[0], so reversing the order makes it the last argument, after any
    // index arguments.
    if (params->cNamedArgs > 0) {
        // The value of a property put is the one named argument there is.
        bool valueOfPut = put && params->cNamedArgs == 1 && params->rgdispidNamedArgs != nullptr &&
                          params->rgdispidNamedArgs[0] == DISPID_PROPERTYPUT;
        if (!valueOfPut) {
            return DISP_E_NONAMEDARGS;
        }
    }
    const Thunk& thunk = member->thunk;
    const std::size_t count = thunk.args.size();
    const std::size_t given = params->cArgs;
    // With four parameters and one default, three are required. The min keeps the unsigned
    // subtraction from wrapping if a table lists more defaults than parameters.
    const std::size_t required = count - std::min(member->optional.count, count);
    if (given > count || given < required || count > kMaxDispatchArgs) {
        return DISP_E_BADPARAMCOUNT;
    }
    // Bound arguments may point into the scratch of outs, so both arrays have to stay in place
    // until the thunk has returned and finishOuts has run.
    std::array<Variant, kMaxDispatchArgs> args;
    std::array<OutSlot, kMaxDispatchArgs> outs;
    auto finishOuts = [&](bool succeeded) {
        for (std::size_t i = 0; i < count; ++i) {
            if (outs[i].used) {
                FinishOut(&outs[i], thunk.args[i], succeeded);
            }
        }
    };
    for (std::size_t i = 0; i < count; ++i) {
        // Arguments arrive last first.
        const std::size_t position = given - 1 - i;
        // With three arguments given, parameter 0 reads rgvarg[2] and parameter 2 reads rgvarg[0].
        // Once i reaches given the subtraction wraps, so position may be used only when arg is not
        // null.
        const VARIANT* arg = i < given ? &params->rgvarg[position] : nullptr;
        HRESULT hr = S_OK;
        if ((thunk.args[i].vt & VT_BYREF) != 0) {
            hr = BindOut(arg, thunk.args[i], &outs[i], &args[i]);
        } else if (arg == nullptr || IsMissing(*arg)) {
            // Reached both for arguments past the end of the list and for ones marked missing
            // inside it. Defaults belong to the last parameters: with four parameters and one
            // default, parameter 3 takes values[0].
            if (i < required) {
                hr = DISP_E_PARAMNOTOPTIONAL;
            } else {
                hr = detail::DefaultArgument(member->optional.values[i - required], thunk.args[i],
                                             &args[i]);
            }
        } else {
            hr = Coerce(*arg, thunk.args[i], &args[i]);
        }
        if (FAILED(hr)) {
            // Reports the index in the caller's reversed array, and only when the faulty argument
            // has an element there.
            if (argErr != nullptr && arg != nullptr) {
                *argErr = static_cast<UINT>(position);
            }
            // Parameters bound before the failing one may already own scratch, which is cleaned up
            // without touching the targets.
            finishOuts(false);
            return hr;
        }
    }
    Variant value;
    HRESULT hr = E_UNEXPECTED;
    // No C++ exception may cross the interface to the caller, so whatever is thrown becomes an
    // HRESULT.
    try {
        hr = thunk.call(self, args.data(), &value);
    } catch (...) {
        hr = ResultOfCurrentException();
    }
    finishOuts(SUCCEEDED(hr));
    if (FAILED(hr)) {
        if (excepInfo != nullptr) {
            FillExcepInfo(hr, excepInfo);
        }
        return DISP_E_EXCEPTION;
    }
    // The value moves out bitwise, so the local is reset to keep its destructor from freeing it
    // too. A put leaves result untouched.
    if (result != nullptr && !put) {
        *result = static_cast<VARIANT&>(value);
        VariantInit(&value);
    }
    return hr;
}

// The structure is zeroed after freeing, so clearing it twice frees only null strings the second
// time.
void ClearExcepInfo(EXCEPINFO* info) {
    if (info == nullptr) {
        return;
    }
    SysFreeString(info->bstrSource);
    SysFreeString(info->bstrDescription);
    SysFreeString(info->bstrHelpFile);
    *info = EXCEPINFO{};
}

} // namespace tq::com
