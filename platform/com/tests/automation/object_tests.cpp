/*
 * Checks how an implementation class becomes a living COM object: by itself through ComObject,
 * inside an outer object through AggregatedObject, or from a ClassFactory that may or may not
 * allow aggregation. The tests watch the object's references and the count of ThisModule, which is
 * expected to rise with a creation and fall back when the object ends. Counted reports its
 * FinalRelease into a Lifetime, while Outer plays the aggregating side: it holds the inner
 * object's own unknown and passes queries on to it.
 */
#include "com/class_factory.h"
#include "com/com.h"
#include "com/object.h"

#include "sample.h"

#include <gtest/gtest.h>

using tq::com::AggregatedObject;
using tq::com::ComObject;
using tq::com::ThisModule;

namespace {

struct Lifetime {
    int finalReleases = 0;
};

class Counted : public ISupportErrorInfo {
public:
    using Interfaces = tq::com::InterfaceList<ISupportErrorInfo>;
    explicit Counted(Lifetime* life, HRESULT construct = S_OK)
        : life_(life), construct_(construct) {}
    // Hands back the constructor's second argument, which lets a test fail the creation after the
    // object has been constructed.
    HRESULT FinalConstruct() { return construct_; }
    void FinalRelease() { ++life_->finalReleases; }
    HRESULT InterfaceSupportsErrorInfo(REFIID) override { return S_OK; }

private:
    Lifetime* life_;
    HRESULT construct_;
};

// An outer object that aggregates a Sample and hands out its interfaces.
class Outer final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // The outer object answers for the identity of the whole aggregate. Every other query goes
        // to the inner object, so inner must be set by then.
        if (iid == IID_IUnknown) {
            *out = this;
            AddRef();
            return S_OK;
        }
        return inner->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    // Starts at 1 for the test that owns the object on its stack; Release never deletes it.
    ULONG refs = 1;
    ComPtr<IUnknown> inner;
};

} // namespace

TEST(Objects, CountsAndTheModuleLock) {
    Lifetime life;
    // The count belongs to the whole process, so the tests compare with a starting value instead
    // of expecting 0.
    long before = ThisModule().count();
    ComPtr<ISupportErrorInfo> object;
    ASSERT_EQ(ComObject<Counted>::Create(ISupportErrorInfo::iid, object.putVoid(), &life), S_OK);
    EXPECT_EQ(ThisModule().count(), before + 1);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(object.queryInterface(&unknown), S_OK);
    EXPECT_EQ(unknown.get(), static_cast<IUnknown*>(object.get()));
    // object and unknown already hold one reference each.
    EXPECT_EQ(object->AddRef(), 3u);
    EXPECT_EQ(object->Release(), 2u);
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(IDispatch::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    unknown.reset();
    object.reset();
    EXPECT_EQ(life.finalReleases, 1);
    EXPECT_EQ(ThisModule().count(), before);
}

TEST(Objects, AFailingFinalConstructEndsTheCreation) {
    Lifetime life;
    long before = ThisModule().count();
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(ComObject<Counted>::Create(ISupportErrorInfo::iid, &out, &life, E_UNEXPECTED),
              E_UNEXPECTED);
    EXPECT_EQ(out, nullptr);
    // FinalRelease runs even after FinalConstruct has failed, so it has to cope with an object
    // that was not fully set up.
    EXPECT_EQ(life.finalReleases, 1);
    EXPECT_EQ(ThisModule().count(), before);
    // This time FinalConstruct succeeds and the query fails, as IDispatch is not in the list. The
    // new object is dropped again, which makes the second FinalRelease.
    EXPECT_EQ(ComObject<Counted>::Create(IDispatch::iid, &out, &life), E_NOINTERFACE);
    EXPECT_EQ(life.finalReleases, 2);
}

TEST(Objects, QueryInterfaceFollowsTheList) {
    ComPtr<ISample> sample;
    ASSERT_EQ(ComObject<Sample>::Create(ISample::iid, sample.putVoid()), S_OK);
    ComPtr<IDispatch> dispatch;
    ComPtr<ISupportErrorInfo> errors;
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(sample.queryInterface(&dispatch), S_OK);
    ASSERT_EQ(sample.queryInterface(&errors), S_OK);
    ASSERT_EQ(sample.queryInterface(&unknown), S_OK);
    // Compared as void pointers, so that no conversion to a base hides a difference in address.
    EXPECT_EQ(static_cast<void*>(dispatch.get()), static_cast<void*>(sample.get()));
    EXPECT_EQ(static_cast<void*>(unknown.get()), static_cast<void*>(sample.get()));
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(ISample::iid), S_OK);
    // S_FALSE is a success code, so a caller has to compare with S_OK to tell the two answers
    // apart.
    EXPECT_EQ(errors->InterfaceSupportsErrorInfo(IDispatch::iid), S_FALSE);
}

TEST(Objects, AggregatedObjectsDelegateToTheOuterOne) {
    Outer outer;
    long before = ThisModule().count();
    // inner receives the one unknown that does not delegate to the outer object. It controls the
    // inner object's life, which is why outer.refs stays at 1.
    ASSERT_EQ(AggregatedObject<Sample>::Create(&outer, IID_IUnknown, outer.inner.putVoid()), S_OK);
    EXPECT_EQ(ThisModule().count(), before + 1);
    EXPECT_EQ(outer.refs, 1u) << "creating the inner object leaves the outer count alone";

    ComPtr<ISample> sample;
    ASSERT_EQ(outer.QueryInterface(ISample::iid, sample.putVoid()), S_OK);
    // The reference belongs to sample but is counted on outer, 1 + 1.
    EXPECT_EQ(outer.refs, 2u);
    // Through any of its interfaces the inner object answers as the outer one.
    ComPtr<IUnknown> identity;
    ASSERT_EQ(sample->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(&outer));
    identity.reset();
    LONG count = 0;
    EXPECT_EQ(sample->get_Count(&count), S_OK);
    EXPECT_EQ(count, 7);
    // Goes before inner does: sample points into the inner object but keeps only the outer count
    // up.
    sample.reset();
    EXPECT_EQ(outer.refs, 1u);

    // Only the inner unknown can be asked for when aggregating.
    void* out = nullptr;
    EXPECT_EQ(AggregatedObject<Sample>::Create(&outer, ISample::iid, &out), CLASS_E_NOAGGREGATION);
    // Reset by hand, so that the end of the inner object shows in the module count while outer
    // still exists.
    outer.inner.reset();
    EXPECT_EQ(ThisModule().count(), before);
}

TEST(Objects, FactoriesCreatePlainlyOrAggregatedAsTheClassAllows) {
    tq::com::ClassFactory plain(&tq::com::CreatePlain<Sample>);
    tq::com::ClassFactory both(&tq::com::CreateAggregatable<Sample>);
    Outer outer;
    void* out = reinterpret_cast<void*>(0x1);
    // The creation function given to the factory decides: the plain one refuses an outer object,
    // and the refusal also clears out.
    EXPECT_EQ(plain.CreateInstance(&outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    ASSERT_EQ(both.CreateInstance(&outer, IID_IUnknown, outer.inner.putVoid()), S_OK);
    ComPtr<ISample> sample;
    ASSERT_EQ(plain.CreateInstance(nullptr, ISample::iid, sample.putVoid()), S_OK);
    outer.inner.reset();

    // Read while sample is still alive, so its object is contained in before and in all the
    // comparisons below.
    long before = ThisModule().count();
    EXPECT_EQ(plain.LockServer(TRUE), S_OK);
    EXPECT_EQ(ThisModule().count(), before + 1);
    EXPECT_EQ(plain.LockServer(FALSE), S_OK);
    ComPtr<IClassFactory> counted;
    ASSERT_EQ(plain.QueryInterface(IID_IClassFactory, counted.putVoid()), S_OK);
    // The lock was undone just above, so this one comes from counted alone: a reference to the
    // factory holds the module as LockServer does.
    EXPECT_EQ(ThisModule().count(), before + 1);
    counted.reset();
    EXPECT_EQ(ThisModule().count(), before);
}
