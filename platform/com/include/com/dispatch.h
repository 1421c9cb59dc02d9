#pragma once

#include "com/bstr.h"
#include "com/export.h"
#include "com/result.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>
#include <utility>

// Late binding of the dual interfaces. There is no type library: each dual
// interface has one table (names, DISPIDs, kinds, help strings, and a thunk
// per member that calls the vtable member), and Invoke works from it.

inline constexpr DISPID DISPID_UNKNOWN = -1;
inline constexpr DISPID DISPID_VALUE = 0;
inline constexpr DISPID DISPID_PROPERTYPUT = -3;
inline constexpr DISPID DISPID_NEWENUM = -4;
inline constexpr MEMBERID MEMBERID_NIL = DISPID_UNKNOWN;

inline constexpr WORD DISPATCH_METHOD = 0x1;
inline constexpr WORD DISPATCH_PROPERTYGET = 0x2;
inline constexpr WORD DISPATCH_PROPERTYPUT = 0x4;
inline constexpr WORD DISPATCH_PROPERTYPUTREF = 0x8;

inline constexpr IID IID_NULL = GUID_NULL;

struct DISPPARAMS {
    VARIANTARG* rgvarg;
    DISPID* rgdispidNamedArgs;
    UINT cArgs;
    UINT cNamedArgs;
};

struct EXCEPINFO {
    WORD wCode;
    WORD wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    DWORD dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};

// What a client may ask of an interface's description: member identifiers by
// name and the help strings.
struct ITypeInfo : IUnknown {
    static constexpr IID iid = MakeGuid("00020401-0000-0000-C000-000000000046");
    virtual HRESULT GetIDsOfNames(LPOLESTR* names, UINT count, MEMBERID* ids) = 0;
    // MEMBERID_NIL describes the interface itself. Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* docString, DWORD* helpContext,
                                     BSTR* helpFile) = 0;

protected:
    ~ITypeInfo() = default;
};

struct IDispatch : IUnknown {
    static constexpr IID iid = IID_IDispatch;
    virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
    virtual HRESULT GetTypeInfo(UINT index, LCID lcid, ITypeInfo** info) = 0;
    virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) = 0;

protected:
    ~IDispatch() = default;
};

// The description of a class's coclass, answered by a creatable object.
struct IProvideClassInfo : IUnknown {
    static constexpr IID iid = MakeGuid("B196B283-BAB4-101A-B69C-00AA00341D07");
    virtual HRESULT GetClassInfo(ITypeInfo** info) = 0;

protected:
    ~IProvideClassInfo() = default;
};

namespace tq::com {

enum class MemberKind { Method, PropertyGet, PropertyPut, PropertyPutRef };

inline constexpr std::size_t kMaxDispatchArgs = 8;

// One argument of a member as Invoke coerces it: the variant type, and for an
// interface pointer the interface to ask the argument for.
struct ArgType {
    VARTYPE vt = VT_EMPTY;
    const IID* iid = nullptr;
};

// The call of one vtable member with arguments already coerced to their
// types, in declaration order; the result goes to *result.
struct Thunk {
    HRESULT (*call)(IDispatch* self, VARIANT* args, VARIANT* result) = nullptr;
    std::array<ArgType, kMaxDispatchArgs> args{};
    std::size_t argCount = 0;
    VARTYPE result = VT_EMPTY; // VT_EMPTY: the member returns nothing
};

// Defaults of trailing optional arguments, as texts converted to the
// argument's type ("16", "-1", "0", ""). A null text passes the argument as
// missing (VT_ERROR, DISP_E_PARAMNOTFOUND), for VARIANT arguments.
struct Optional {
    constexpr Optional() = default;
    template <class... T>
    requires(sizeof...(T) <= kMaxDispatchArgs) constexpr Optional(T... defaults)
        : values{defaults...}, count(sizeof...(T)) {}
    std::array<const char*, kMaxDispatchArgs> values{};
    std::size_t count = 0;
};

struct DispatchMember {
    const char* name;
    DISPID dispid;
    MemberKind kind;
    Thunk thunk;
    const char* help = nullptr;
    Optional optional = {};
};

// The table that stands in for an interface's type information.
struct DispatchTable {
    const char* name; // the interface's name, e.g. "IPort"
    const char* help; // its help string, e.g. "IPort Interface"
    std::span<const DispatchMember> members;
};

// GetIDsOfNames over a table: the member name case-insensitively; argument
// names are not known (DISP_E_UNKNOWNNAME, their ids DISPID_UNKNOWN).
TQ_COM_API HRESULT DispatchGetIDsOfNames(const DispatchTable& table, REFIID riid, LPOLESTR* names,
                                         UINT count, DISPID* ids);
// Invoke over a table. A member's failure becomes DISP_E_EXCEPTION with
// excepInfo filled from the thread's error information.
TQ_COM_API HRESULT DispatchInvoke(const DispatchTable& table, IDispatch* self, DISPID id,
                                  REFIID riid, WORD flags, DISPPARAMS* params, VARIANT* result,
                                  EXCEPINFO* excepInfo, UINT* argErr);
// GetTypeInfo over a table: index 0 only.
TQ_COM_API HRESULT DispatchGetTypeInfo(const DispatchTable& table, UINT index, ITypeInfo** info);

// Releases the texts of an EXCEPINFO and zeroes it.
TQ_COM_API void ClearExcepInfo(EXCEPINFO* info);

namespace detail {

template <class T>
inline constexpr bool kIsInterface = std::is_class_v<T>&& std::is_base_of_v<IUnknown, T>;

template <class T>
struct InArg {
    static_assert(!std::is_same_v<T, T>, "argument type without an automation form");
};
template <>
struct InArg<std::int32_t> {
    static constexpr ArgType type{VT_I4};
    static std::int32_t get(VARIANT& v) { return v.lVal; }
};
// 16-bit arguments are VT_I2 unless the thunk says VT_BOOL (VARIANT_BOOL).
template <>
struct InArg<std::int16_t> {
    static constexpr ArgType type{VT_I2};
    static std::int16_t get(VARIANT& v) { return v.iVal; }
};
template <>
struct InArg<double> {
    static constexpr ArgType type{VT_R8};
    static double get(VARIANT& v) { return v.dblVal; }
};
template <>
struct InArg<BSTR> {
    static constexpr ArgType type{VT_BSTR};
    static BSTR get(VARIANT& v) { return v.bstrVal; }
};
template <>
struct InArg<VARIANT> {
    static constexpr ArgType type{VT_VARIANT};
    static VARIANT& get(VARIANT& v) { return v; }
};
template <class E>
requires std::is_enum_v<E>
struct InArg<E> {
    static constexpr ArgType type{VT_I4};
    static E get(VARIANT& v) { return static_cast<E>(v.lVal); }
};
template <class I>
requires kIsInterface<I>
struct InArg<I*> {
    static constexpr ArgType type{
        std::is_base_of_v<IDispatch, I> ? VARTYPE{VT_DISPATCH} : VARTYPE{VT_UNKNOWN}, &I::iid};
    // Invoke has already asked the argument for I.
    static I* get(VARIANT& v) { return static_cast<I*>(v.punkVal); }
};

template <class T>
struct OutArg {
    static constexpr bool kIs = false;
};
template <class T, VARTYPE Vt>
struct ScalarOut {
    static constexpr bool kIs = true;
    static constexpr VARTYPE vt = Vt;
    using Storage = T;
};
template <>
struct OutArg<std::int32_t*> : ScalarOut<std::int32_t, VT_I4> {
    static void put(VARIANT* r, std::int32_t x) { r->lVal = x; }
};
template <>
struct OutArg<std::int16_t*> : ScalarOut<std::int16_t, VT_I2> {
    static void put(VARIANT* r, std::int16_t x) { r->iVal = x; }
};
template <>
struct OutArg<double*> : ScalarOut<double, VT_R8> {
    static void put(VARIANT* r, double x) { r->dblVal = x; }
};
template <>
struct OutArg<BSTR*> : ScalarOut<BSTR, VT_BSTR> {
    static void put(VARIANT* r, BSTR x) { r->bstrVal = x; }
};
template <>
struct OutArg<SAFEARRAY**> : ScalarOut<SAFEARRAY*, VARTYPE{VT_ARRAY | VT_VARIANT}> {
    static void put(VARIANT* r, SAFEARRAY* x) { r->parray = x; }
};
template <class E>
requires std::is_enum_v<E>
struct OutArg<E*> : ScalarOut<E, VT_I4> {
    static void put(VARIANT* r, E x) { r->lVal = static_cast<std::int32_t>(x); }
};
template <class I>
requires kIsInterface<I>
struct OutArg<I**>
    : ScalarOut<I*, std::is_base_of_v<IDispatch, I> ? VARTYPE{VT_DISPATCH} : VARTYPE{VT_UNKNOWN}> {
    static void put(VARIANT* r, I* x) { r->punkVal = x; }
};
// A VARIANT result is written in place.
template <>
struct OutArg<VARIANT*> {
    static constexpr bool kIs = true;
    static constexpr VARTYPE vt = VT_VARIANT;
};

template <auto Member>
struct MemberTraits;
template <class C, class... A, HRESULT (C::*Member)(A...)>
struct MemberTraits<Member> {
    using Class = C;
    using Args = std::tuple<A...>;
};

// The last argument is the result when its type is one of the out forms.
template <class Tuple>
constexpr bool HasResult() {
    constexpr std::size_t n = std::tuple_size_v<Tuple>;
    if constexpr (n == 0) {
        return false;
    } else {
        return OutArg<std::tuple_element_t<n - 1, Tuple>>::kIs;
    }
}

template <class T>
using Plain = std::remove_cvref_t<T>;

template <VARTYPE Override, class T>
constexpr ArgType InType() {
    ArgType type = InArg<Plain<T>>::type;
    if constexpr (Override != VT_EMPTY) {
        static_assert(Override == VT_BOOL && std::is_same_v<Plain<T>, std::int16_t>,
                      "only a 16-bit argument can be declared VT_BOOL");
        type.vt = Override;
    }
    return type;
}

template <VARTYPE Override, class T>
constexpr VARTYPE OutType() {
    if constexpr (Override != VT_EMPTY) {
        static_assert(Override == VT_BOOL && std::is_same_v<T, std::int16_t*>,
                      "only a 16-bit result can be declared VT_BOOL");
        return Override;
    } else {
        return OutArg<T>::vt;
    }
}

template <std::size_t I, VARTYPE... Overrides>
constexpr VARTYPE OverrideAt() {
    constexpr VARTYPE values[] = {Overrides..., VT_EMPTY};
    return I < sizeof...(Overrides) ? values[I] : VARTYPE{VT_EMPTY};
}

template <auto Member, VARTYPE... Overrides>
struct MakeThunk {
    using Traits = MemberTraits<Member>;
    using Class = typename Traits::Class;
    using Args = typename Traits::Args;
    static constexpr bool kResult = HasResult<Args>();
    static constexpr std::size_t kIns = std::tuple_size_v<Args> - (kResult ? 1 : 0);
    static_assert(kIns <= kMaxDispatchArgs, "too many arguments for a dispatch thunk");
    static_assert(std::is_base_of_v<IDispatch, Class>, "thunks call members of dual interfaces");

    template <std::size_t... Is>
    static HRESULT callWith(IDispatch* self, VARIANT* args, VARIANT* result,
                            std::index_sequence<Is...>) {
        Class* object = static_cast<Class*>(self);
        if constexpr (!kResult) {
            (void)result;
            return (object->*Member)(
                InArg<Plain<std::tuple_element_t<Is, Args>>>::get(args[Is])...);
        } else {
            using Out = std::tuple_element_t<kIns, Args>;
            if constexpr (std::is_same_v<Out, VARIANT*>) {
                return (object->*Member)(
                    InArg<Plain<std::tuple_element_t<Is, Args>>>::get(args[Is])..., result);
            } else {
                typename OutArg<Out>::Storage value{};
                HRESULT hr = (object->*Member)(
                    InArg<Plain<std::tuple_element_t<Is, Args>>>::get(args[Is])..., &value);
                if (SUCCEEDED(hr)) {
                    result->vt = OutType<OverrideAt<kIns, Overrides...>(), Out>();
                    OutArg<Out>::put(result, value);
                }
                return hr;
            }
        }
    }

    static HRESULT call(IDispatch* self, VARIANT* args, VARIANT* result) {
        return callWith(self, args, result, std::make_index_sequence<kIns>());
    }

    template <std::size_t... Is>
    static constexpr Thunk make(std::index_sequence<Is...>) {
        Thunk thunk;
        thunk.call = &call;
        thunk.args = {InType<OverrideAt<Is, Overrides...>(), std::tuple_element_t<Is, Args>>()...};
        thunk.argCount = kIns;
        if constexpr (kResult) {
            thunk.result =
                OutType<OverrideAt<kIns, Overrides...>(), std::tuple_element_t<kIns, Args>>();
        }
        return thunk;
    }
};

} // namespace detail

// The thunk of a vtable member. Argument and result types come from the
// member's signature; the optional Overrides, one per argument and then the
// result, say VT_BOOL where a 16-bit value is a VARIANT_BOOL (VT_EMPTY: as
// the signature says). The last argument is the result when it is an out
// pointer (long*, short*, double*, BSTR*, VARIANT*, SAFEARRAY**, an enum* or
// an interface**).
template <auto Member, VARTYPE... Overrides>
constexpr Thunk MakeThunk() {
    using M = detail::MakeThunk<Member, Overrides...>;
    return M::make(std::make_index_sequence<M::kIns>());
}

// The IDispatch part of an object implementing the dual interface I from its
// table: derive from DispatchImpl<I, kTable> instead of I.
template <class I, const DispatchTable& Table>
class DispatchImpl : public I {
public:
    HRESULT GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) {
            return E_POINTER;
        }
        *count = 1;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        return DispatchGetTypeInfo(Table, index, info);
    }
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return DispatchGetIDsOfNames(Table, riid, names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        return DispatchInvoke(Table, static_cast<IDispatch*>(static_cast<I*>(this)), id, riid,
                              flags, params, result, excepInfo, argErr);
    }

protected:
    ~DispatchImpl() = default;
};

} // namespace tq::com
