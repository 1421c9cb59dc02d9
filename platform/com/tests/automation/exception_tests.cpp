/*
 * Checks how C++ exceptions become HRESULTs where code is called through COM: in GuardComMethod,
 * in the creation of an object, and in IDispatch::Invoke. Every entry of kCases runs through all
 * three tests, with Throw turning its Raise value into a real exception. Invoke differs from the
 * other two: it answers DISP_E_EXCEPTION and reports the mapped code in the EXCEPINFO.
 */
#include "com/com.h"
#include "com/dispatch.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

using tq::com::ComObject;

namespace {

enum class Raise { ComFailure, OutOfMemory, RuntimeError, NotAnException };

[[noreturn]] void Throw(Raise what) {
    switch (what) {
    case Raise::ComFailure:
        throw ComError(E_ACCESSDENIED);
    case Raise::OutOfMemory:
        throw std::bad_alloc();
    case Raise::RuntimeError:
        throw std::runtime_error("broken");
    case Raise::NotAnException:
        // An int matches no handler for std::exception, so only a catch-all can map it.
        throw 42;
    }
    // Reached by a value outside the enumeration, which the cast in Thrower could produce. A
    // [[noreturn]] function must not run off its end.
    throw 0;
}

struct Case {
    const char* name;
    Raise raise;
    HRESULT expected;
};

constexpr Case kCases[] = {
    {"ComErrorGivesItsCode", Raise::ComFailure, E_ACCESSDENIED},
    {"BadAllocIsOutOfMemory", Raise::OutOfMemory, E_OUTOFMEMORY},
    {"OtherExceptionsAreUnexpected", Raise::RuntimeError, E_UNEXPECTED},
    {"ANonExceptionIsUnexpected", Raise::NotAnException, E_UNEXPECTED},
};

// googletest finds this through the argument's namespace and prints the name instead of the raw
// bytes of the case.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class ExceptionResults : public ::testing::TestWithParam<Case> {};

struct IThrower : IDispatch {
    static constexpr IID iid = MakeGuid("3A7D5E19-C46B-4F28-9E0D-B81C2F6A4D97");
    virtual HRESULT Throw(LONG what) = 0;

protected:
    ~IThrower() = default;
};

inline constexpr tq::com::DispatchMember kThrowerMembers[] = {
    {"Throw", 1, tq::com::MemberKind::Method, tq::com::MakeThunk<&IThrower::Throw>()},
};
inline constexpr tq::com::DispatchTable kThrowerTable{"IThrower", "IThrower Interface",
                                                      kThrowerMembers};

// A member that lets its exceptions out, as a careless server might.
class Thrower : public tq::com::DispatchImpl<IThrower, kThrowerTable> {
public:
    using Interfaces = tq::com::InterfaceList<IThrower, IDispatch>;
    // The leading :: is needed because inside the class Throw means this member. No return is
    // needed, as the free function does not come back.
    HRESULT Throw(LONG what) override { ::Throw(static_cast<Raise>(what)); }
};

// Its constructor fails as the case says.
class Unbuildable : public IUnknown {
public:
    using Interfaces = tq::com::InterfaceList<IUnknown>;
    // The exception leaves the constructor, so there is no object to release; Create can only
    // clear its out pointer and report the code.
    explicit Unbuildable(Raise what) { ::Throw(what); }
};

} // namespace

TEST_P(ExceptionResults, GuardComMethod) {
    EXPECT_EQ(GuardComMethod([&] { Throw(GetParam().raise); }), GetParam().expected);
}

TEST_P(ExceptionResults, ObjectConstruction) {
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(ComObject<Unbuildable>::Create(IID_IUnknown, &out, GetParam().raise),
              GetParam().expected);
    EXPECT_EQ(out, nullptr);
}

TEST_P(ExceptionResults, DispatchInvoke) {
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(ComObject<Thrower>::Create(IDispatch::iid, dispatch.putVoid()), S_OK);
    // The enumerator crosses as a 32-bit integer: RuntimeError travels as 2 and is cast back in
    // Thrower::Throw.
    Variant what(static_cast<std::int32_t>(GetParam().raise));
    // One positional argument and no named ones.
    DISPPARAMS params{&what, nullptr, 1, 0};
    EXCEPINFO excep{};
    EXPECT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, &excep, nullptr),
              DISP_E_EXCEPTION);
    EXPECT_EQ(excep.scode, GetParam().expected);
    // The strings in a filled EXCEPINFO belong to the caller.
    tq::com::ClearExcepInfo(&excep);
}

// The names become parts of test names, so they must be unique and contain no blanks or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Raised, ExceptionResults, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });
