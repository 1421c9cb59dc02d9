#pragma once

#include "com/bstr.h"
#include "com/export.h"
#include "com/result.h"
#include "com/types.h"
#include "com/unknown.h"
#include "com/variant.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

// Late binding of the dual interfaces. There is no type library: each dual
// interface has one table (names, DISPIDs, kinds, help strings, and a thunk
// per member that calls the vtable member), and Invoke works from it.
//
//     inline constexpr tq::com::DispatchMember kPortMembers[] = {
//         {"Amplifier", 0, MemberKind::PropertyGet, MakeThunk<&IPort::get_Amplifier>(),
//          "property Amplifier"},
//         {"Probe", 3, MemberKind::Method, MakeThunk<&IPort::Probe, VT_BOOL>(), "method Probe",
//          Optional("0")},
//         {"Monitoring", 8, MemberKind::PropertyGet,
//          MakeThunk<&IPort::get_Monitoring, VT_BOOL>(), "property Monitoring"},
//         {"Monitoring", 8, MemberKind::PropertyPut,
//          MakeThunk<&IPort::put_Monitoring, VT_BOOL>(), "property Monitoring"},
//     };
//     inline constexpr tq::com::DispatchTable kPortTable{"IPort", "IPort Interface",
//                                                       kPortMembers};
//     class CPort : public tq::com::DispatchImpl<IPort, kPortTable>, ... {};
//
// and in a test of the server, for every table:
//
//     EXPECT_THAT(tq::com::CheckDispatchTable(kPortTable), ::testing::IsEmpty());
//
// or for all the tables of a server at once:
//
//     EXPECT_THAT(tq::com::CheckDispatchTables({&kRootTable, &kPortTable}), IsEmpty());
//
// Argument forms of the members (C++ type: automation type):
//   [in]   LONG, SHORT, double, BSTR, VARIANT, an enum (VT_I4), I* (VT_DISPATCH for a
//          dual interface, else VT_UNKNOWN; the argument is asked for I), SAFEARRAY*
//          (VT_ARRAY | VT_VARIANT, a copy the member may read and must not keep).
//   [out]  any pointer form below before the last argument: LONG*, SHORT*, double*,
//          BSTR*, an enum*, I**, SAFEARRAY**, and VARIANT* (a variant by reference,
//          read and written in place). The caller passes VT_BYREF | the type, whose
//          pointer reaches the member as it is, or VT_BYREF | VT_VARIANT, which gets
//          the value (typed) after a successful call; the member then starts from
//          zero or null. A missing [out] argument is written to a place discarded.
//   result the last argument when it is one of those pointer forms ([out, retval]);
//          an override with VT_BYREF for it makes it an [out] argument instead.
// A member may have any number of arguments up to kMaxDispatchArgs.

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

inline constexpr std::size_t kMaxDispatchArgs = 32;
inline constexpr std::size_t kMaxOptionalArgs = 8;

// One argument of a member as Invoke coerces it: the variant type (with
// VT_BYREF for an [out] argument), and for an interface pointer the interface
// to ask the argument for.
struct ArgType {
    VARTYPE vt = VT_EMPTY;
    const IID* iid = nullptr;
};

// The call of one vtable member with arguments already coerced to their
// types, in declaration order ([out] ones as VT_BYREF variants pointing where
// the member writes); the result goes to *result.
struct Thunk {
    HRESULT (*call)(IDispatch* self, VARIANT* args, VARIANT* result) = nullptr;
    std::span<const ArgType> args{};
    VARTYPE result = VT_EMPTY; // VT_EMPTY: the member returns nothing
};

// Defaults of trailing optional arguments, as texts converted to the
// argument's type ("16", "-1", "0", ""). A null text passes the argument as
// missing (VT_ERROR, DISP_E_PARAMNOTFOUND), for VARIANT arguments.
struct Optional {
    constexpr Optional() = default;
    template <class... T>
    requires(sizeof...(T) <= kMaxOptionalArgs) constexpr Optional(T... defaults)
        : values{defaults...}, count(sizeof...(T)) {}
    std::array<const char*, kMaxOptionalArgs> values{};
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

// What is wrong with a table, one line per fault naming the interface and the
// member; empty for a sound table. Faults: a member without a name or a thunk,
// DISPID_UNKNOWN as a member id; two members of one kind with the same DISPID
// or the same name (names compare case-insensitively); one name on two
// DISPIDs, or one DISPID on two names or on a method and a property; a
// property get without a result; a put without a value argument, with a
// result, or with an [out] value; a put-ref whose value is not an interface;
// a get and a put of one property whose index arguments or value types
// differ; more defaults than arguments, a default for an [out] argument, or a
// default text that does not convert to its argument's type.
TQ_COM_API std::vector<std::string> CheckDispatchTable(const DispatchTable& table);
// The faults of all the tables of a server, in the order given.
TQ_COM_API std::vector<std::string>
CheckDispatchTables(std::initializer_list<const DispatchTable*> tables);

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
template <>
struct InArg<SAFEARRAY*> {
    static constexpr ArgType type{VARTYPE{VT_ARRAY | VT_VARIANT}};
    static SAFEARRAY* get(VARIANT& v) { return v.parray; }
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

// The pointer forms: an [out] argument, or the result when last.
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

template <class T>
using Plain = std::remove_cvref_t<T>;

template <std::size_t I, VARTYPE... Overrides>
constexpr VARTYPE OverrideAt() {
    constexpr VARTYPE values[] = {Overrides..., VT_EMPTY};
    return I < sizeof...(Overrides) ? values[I] : VARTYPE{VT_EMPTY};
}

// The automation type of a pointer form, with a VT_BOOL override for a
// 16-bit one (the VT_BYREF flag of an override is not part of the type).
template <VARTYPE Override, class T>
constexpr VARTYPE OutType() {
    constexpr VARTYPE base = Override & ~VT_BYREF;
    if constexpr (base != VT_EMPTY) {
        static_assert(base == VT_BOOL && std::is_same_v<T, std::int16_t*>,
                      "only a 16-bit result or [out] argument can be declared VT_BOOL");
        return base;
    } else {
        return OutArg<T>::vt;
    }
}

// An argument: [out] for a pointer form, else [in].
template <VARTYPE Override, class T>
constexpr ArgType ParamType() {
    if constexpr (OutArg<T>::kIs) {
        return ArgType{static_cast<VARTYPE>(VT_BYREF | OutType<Override, T>())};
    } else {
        static_assert((Override & VT_BYREF) == 0, "VT_BYREF marks pointer arguments only");
        ArgType type = InArg<Plain<T>>::type;
        if constexpr (Override != VT_EMPTY) {
            static_assert(Override == VT_BOOL && std::is_same_v<Plain<T>, std::int16_t>,
                          "only a 16-bit argument can be declared VT_BOOL");
            type.vt = Override;
        }
        return type;
    }
}

template <class T>
T ParamValue(VARIANT& v) {
    if constexpr (OutArg<T>::kIs) {
        return static_cast<T>(v.byref);
    } else {
        return InArg<Plain<T>>::get(v);
    }
}

template <auto Member, VARTYPE... Overrides>
struct MakeThunk {
    using Traits = MemberTraits<Member>;
    using Class = typename Traits::Class;
    using Args = typename Traits::Args;
    static constexpr std::size_t kCount = std::tuple_size_v<Args>;
    static constexpr bool kResult = [] {
        if constexpr (kCount == 0) {
            return false;
        } else {
            return OutArg<std::tuple_element_t<kCount - 1, Args>>::kIs &&
                   (OverrideAt<kCount - 1, Overrides...>() & VT_BYREF) == 0;
        }
    }();
    // The arguments a caller passes, [in] and [out].
    static constexpr std::size_t kParams = kCount - (kResult ? 1 : 0);
    static_assert(kParams <= kMaxDispatchArgs, "too many arguments for a dispatch thunk");
    static_assert(sizeof...(Overrides) <= kCount, "more overrides than arguments and result");
    static_assert(std::is_base_of_v<IDispatch, Class>, "thunks call members of dual interfaces");

    template <std::size_t... Is>
    static constexpr std::array<ArgType, kParams> types(std::index_sequence<Is...>) {
        return {ParamType<OverrideAt<Is, Overrides...>(), std::tuple_element_t<Is, Args>>()...};
    }
    static constexpr std::array<ArgType, kParams> kTypes =
        types(std::make_index_sequence<kParams>());

    template <std::size_t... Is>
    static HRESULT callWith(IDispatch* self, VARIANT* args, VARIANT* result,
                            std::index_sequence<Is...>) {
        Class* object = static_cast<Class*>(self);
        (void)args;
        if constexpr (!kResult) {
            (void)result;
            return (object->*Member)(ParamValue<std::tuple_element_t<Is, Args>>(args[Is])...);
        } else {
            using Out = std::tuple_element_t<kParams, Args>;
            if constexpr (std::is_same_v<Out, VARIANT*>) {
                return (object->*Member)(ParamValue<std::tuple_element_t<Is, Args>>(args[Is])...,
                                         result);
            } else {
                typename OutArg<Out>::Storage value{};
                HRESULT hr = (object->*Member)(
                    ParamValue<std::tuple_element_t<Is, Args>>(args[Is])..., &value);
                if (SUCCEEDED(hr)) {
                    result->vt = OutType<OverrideAt<kParams, Overrides...>(), Out>();
                    OutArg<Out>::put(result, value);
                }
                return hr;
            }
        }
    }

    static HRESULT call(IDispatch* self, VARIANT* args, VARIANT* result) {
        return callWith(self, args, result, std::make_index_sequence<kParams>());
    }

    static constexpr Thunk make() {
        Thunk thunk;
        thunk.call = &call;
        thunk.args = kTypes;
        if constexpr (kResult) {
            thunk.result =
                OutType<OverrideAt<kParams, Overrides...>(), std::tuple_element_t<kParams, Args>>();
        }
        return thunk;
    }
};

} // namespace detail

// The thunk of a vtable member. Argument and result types come from the
// member's signature (the forms listed at the top of this file); the optional
// Overrides, one per argument and then the result, say VT_BOOL where a 16-bit
// value is a VARIANT_BOOL and VT_BYREF (or VT_BYREF | VT_BOOL) where a last
// pointer argument is an [out] argument, not the result; VT_EMPTY: as the
// signature says.
//
//     MakeThunk<&IKit::Bounds>()                 // (SAFEARRAY*, double*, double*, LONG*)
//     MakeThunk<&IKit::Split, VT_EMPTY, VT_EMPTY, VT_BYREF>()  // (BSTR, BSTR*, BSTR*)
template <auto Member, VARTYPE... Overrides>
constexpr Thunk MakeThunk() {
    return detail::MakeThunk<Member, Overrides...>::make();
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
