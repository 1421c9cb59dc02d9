/*
 * Exercises an object that lives inside another and has no reference count of its own: references
 * taken on the part are counted by the whole, so the two end together. Part finds its owner
 * through GetOwner, which the EmbeddedObject wrapper supplies; Whole holds one part as a member
 * and can hold another on the heap. Both report their FinalRelease into the fixture's Lifetime,
 * which the tests read after dropping references. Later tests check the part's own identity in
 * QueryInterface and its connection points, whose references land on the owner too.
 */
#include "events.h"

#include "com/com.h"
#include "com/connection_point.h"
#include "com/object.h"

#include <gtest/gtest.h>

#include <memory>

using tq::com::ComObject;
using tq::com::ConnectionPointContainer;
using tq::com::EmbeddedObject;
using tq::com::FanOut;
using tq::com::InterfaceList;
using tq::com::QueryImplementation;

namespace {

struct IWhole : IUnknown {
    static constexpr IID iid = MakeGuid("5E0C2B71-9A34-4D8F-B6E1-7C3A9D2F0E15");
    virtual HRESULT get_Serial(LONG* serial) = 0;

protected:
    ~IWhole() = default;
};

struct IPart : IUnknown {
    static constexpr IID iid = MakeGuid("C8F1A3D6-2B7E-4F90-8A5C-1D6E3B9F7A24");
    virtual HRESULT get_Number(LONG* number) = 0;
    virtual HRESULT get_OwnerSerial(LONG* serial) = 0;

protected:
    ~IPart() = default;
};

struct Lifetime {
    int partsReleased = 0;
    int wholesReleased = 0;
};

class Whole;

// Lives inside a Whole, like a channel inside its amplifier.
class Part
    : public IPart,
      public ConnectionPointContainer<FanOut::StopAtFirstFailure, ITestEvents, IOtherEvents> {
public:
    using Interfaces = InterfaceList<IPart, QueryImplementation, IConnectionPointContainer>;

    Part(LONG number, Lifetime* life, HRESULT construct = S_OK)
        : number_(number), life_(life), construct_(construct) {}

    HRESULT get_Number(LONG* number) override {
        *number = number_;
        return S_OK;
    }
    HRESULT get_OwnerSerial(LONG* serial) override;

    // Returns the code given to the constructor, so a test can make the creation of a part fail
    // with a result of its choice.
    HRESULT FinalConstruct() { return construct_; }
    void FinalRelease() { ++life_->partsReleased; }

    HRESULT fire(LONG value) {
        return connectionPoint<ITestEvents>().fire(
            [&](ITestEvents* sink) { return sink->Changed(value); });
    }

protected:
    ~Part() = default;
    // Answered by the EmbeddedObject around the part; null when that was built without an owner.
    virtual Whole* GetOwner() const = 0;

private:
    LONG number_;
    Lifetime* life_;
    HRESULT construct_;
};

class Whole : public IWhole {
public:
    using Interfaces = InterfaceList<IWhole>;

    explicit Whole(Lifetime* life) : life_(life) {}

    HRESULT get_Serial(LONG* serial) override {
        *serial = 4711;
        return S_OK;
    }
    void FinalRelease() { ++life_->wholesReleased; }

    // Must stay above part: members are initialised in the order of their declaration, and the
    // initialiser of part reads life_.
    Lifetime* life_;
    EmbeddedObject<Part, Whole, IWhole> part{this, 1, life_};
    std::unique_ptr<EmbeddedObject<Part, Whole, IWhole>> extra;
};

using PartObject = EmbeddedObject<Part, Whole, IWhole>;

// Defined after Whole because the body calls into it, and Part sees only its forward declaration.
HRESULT Part::get_OwnerSerial(LONG* serial) {
    Whole* owner = GetOwner();
    // Taken by a part built with a null owner; serial is then left unwritten.
    if (owner == nullptr) {
        return E_POINTER;
    }
    return owner->get_Serial(serial);
}

// Only the owner's count moves; AddRef and Release give it back.
ULONG CountOf(IUnknown* object) {
    // With two references held, AddRef gives 3 and Release gives 2, which is returned. Somebody
    // must hold a reference already, or the Release would bring the count to 0 and end an object
    // that deletes itself.
    object->AddRef();
    return object->Release();
}

class Embedded : public ::testing::Test {
protected:
    void SetUp() override {
        ComObject<Whole>* whole = nullptr;
        ASSERT_EQ(ComObject<Whole>::CreateInstance(&whole, &life_), S_OK);
        // Takes over the reference that comes with the new object without adding one, so each test
        // starts with an owner count of 1.
        whole_.attach(whole);
    }

    // Declared before whole_ and so destroyed after it: the last release of the whole runs
    // FinalRelease, which writes here.
    Lifetime life_;
    ComPtr<ComObject<Whole>> whole_;
};

} // namespace

TEST_F(Embedded, ReferencesAreTheOwners) {
    IWhole* owner = whole_.get();
    ASSERT_EQ(CountOf(owner), 1u);
    ComPtr<IPart> part;
    ASSERT_EQ(whole_->part.QueryInterface(IPart::iid, part.putVoid()), S_OK);
    // One reference from whole_ and one from part. The AddRef through the part below moves the
    // same counter to 3.
    EXPECT_EQ(CountOf(owner), 2u);
    EXPECT_EQ(part->AddRef(), 3u);
    EXPECT_EQ(part->Release(), 2u);

    // The last client reference to the part destroys nothing.
    part.reset();
    EXPECT_EQ(CountOf(owner), 1u);
    EXPECT_EQ(life_.partsReleased, 0);

    // A part held by a client keeps its owner alive.
    ASSERT_EQ(whole_->part.QueryInterface(IPart::iid, part.putVoid()), S_OK);
    // From here on part alone keeps the whole alive, so whole_ must not be used again in this
    // test.
    whole_.reset();
    EXPECT_EQ(life_.wholesReleased, 0);
    LONG serial = 0;
    EXPECT_EQ(part->get_OwnerSerial(&serial), S_OK);
    EXPECT_EQ(serial, 4711);
    part.reset();
    EXPECT_EQ(life_.wholesReleased, 1);
    EXPECT_EQ(life_.partsReleased, 1);
}

TEST_F(Embedded, QueryInterfaceAnswersFromThePartsOwnList) {
    IPart* part = &whole_->part;
    ComPtr<IUnknown> identity;
    ASSERT_EQ(part->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
    // Sharing the owner's count does not mean sharing its identity: the part answers IID_IUnknown
    // with itself, not with the whole.
    EXPECT_EQ(identity.get(), static_cast<IUnknown*>(part));
    EXPECT_NE(identity.get(), static_cast<IUnknown*>(static_cast<IWhole*>(whole_.get())));
    identity.reset();

    // Starts as a non-null junk value, so that the null found afterwards must have been written by
    // the failing call.
    void* none = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(part->QueryInterface(IWhole::iid, &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(part->QueryInterface(IPart::iid, nullptr), E_POINTER);

    // GUID_NULL gives the object behind the interface, uncounted.
    const ULONG before = CountOf(part);
    // Since no reference comes with this pointer, it must not be released, and it is good only as
    // long as the owner lives.
    void* implementation = nullptr;
    ASSERT_EQ(part->QueryInterface(GUID_NULL, &implementation), S_OK);
    // A void pointer can only be cast back to the type it was made from, so the entry has to store
    // a Part pointer and not one of its interface bases.
    EXPECT_EQ(static_cast<Part*>(implementation), static_cast<Part*>(&whole_->part));
    EXPECT_EQ(CountOf(part), before);
    // An object without the entry refuses it.
    EXPECT_EQ(whole_->QueryInterface(GUID_NULL, &implementation), E_NOINTERFACE);
    EXPECT_EQ(implementation, nullptr);
}

TEST_F(Embedded, TheOwnerIsAnsweredAsItsClass) {
    LONG serial = 0;
    ASSERT_EQ(whole_->part.get_OwnerSerial(&serial), S_OK);
    EXPECT_EQ(serial, 4711);
    EXPECT_EQ(whole_->part.ownerInterface(), static_cast<IWhole*>(whole_.get()));

    // Made on the heap, with its FinalConstruct run; a failing one makes none.
    Whole& whole = *whole_;
    // The first two arguments are where to put the part and its owner; the rest go on to Part's
    // constructor.
    ASSERT_EQ(PartObject::New(&whole.extra, &whole, 2, &life_), S_OK);
    LONG number = 0;
    ASSERT_EQ(whole.extra->get_Number(&number), S_OK);
    EXPECT_EQ(number, 2);
    // E_ABORT travels through the constructor to FinalConstruct. The failure leaves extra empty;
    // the earlier part 2 is not kept.
    EXPECT_EQ(PartObject::New(&whole.extra, &whole, 3, &life_, E_ABORT), E_ABORT);
    EXPECT_FALSE(whole.extra);
    // Part 2 and the failed part 3 make 2. The part that is a member of the whole is still alive
    // and does not count here.
    EXPECT_EQ(life_.partsReleased, 2) << "the replaced part and the failed one";
    EXPECT_EQ(PartObject::New(nullptr, &whole, 3, &life_), E_POINTER);

    // A part without an owner answers a null owner.
    PartObject orphan(nullptr, 9, &life_);
    EXPECT_EQ(orphan.get_OwnerSerial(&serial), E_POINTER);
}

TEST_F(Embedded, SeveralConnectionPointsOnOneContainer) {
    IConnectionPointContainer& container = whole_->part;
    ComPtr<IConnectionPoint> test;
    ComPtr<IConnectionPoint> other;
    ASSERT_EQ(container.FindConnectionPoint(ITestEvents::iid, test.put()), S_OK);
    ASSERT_EQ(container.FindConnectionPoint(IOtherEvents::iid, other.put()), S_OK);
    EXPECT_NE(test.get(), other.get());
    IID iid{};
    ASSERT_EQ(other->GetConnectionInterface(&iid), S_OK);
    EXPECT_EQ(iid, IOtherEvents::iid);
    IConnectionPoint* none = reinterpret_cast<IConnectionPoint*>(0x1);
    EXPECT_EQ(container.FindConnectionPoint(IID_IUnknown, &none), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(none, nullptr);
    ComPtr<IConnectionPointContainer> back;
    ASSERT_EQ(test->GetConnectionPointContainer(back.put()), S_OK);
    EXPECT_EQ(back.get(), &container);
    // Gives back the owner reference held by back, so that the 3 below is whole_, test and other.
    back.reset();
    // The points count as the part, so as its owner.
    EXPECT_EQ(CountOf(static_cast<IWhole*>(whole_.get())), 3u);

    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(container.EnumConnectionPoints(points.put()), S_OK);
    IConnectionPoint* got[3] = {};
    ULONG fetched = 0;
    // Asks for 3 where the container has 2, so two slots are filled and the answer is S_FALSE. The
    // points come in the order of the template arguments.
    EXPECT_EQ(points->Next(3, got, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u);
    EXPECT_EQ(got[0], test.get());
    EXPECT_EQ(got[1], other.get());
    // Next added a reference for each filled slot. They sit in raw pointers and would keep the
    // owner alive past the end of the test if not released here.
    got[0]->Release();
    got[1]->Release();

    CallLog log;
    TestSink sink("a", &log);
    DWORD cookie = 0;
    ASSERT_EQ(test->Advise(&sink, &cookie), S_OK);
    EXPECT_EQ(whole_->part.fire(5), S_OK);
    EXPECT_EQ(log.entries(), (std::vector<std::string>{"a 5"}));
    // The sink implements ITestEvents only, so the point for IOtherEvents refuses it.
    EXPECT_EQ(other->Advise(&sink, &cookie), CONNECT_E_CANNOTCONNECT);
    // The points and the enumerator hold the owner as whole_ does, so all four must go before it
    // ends. The sink was never unadvised; its count reaches 0 only through the teardown of the
    // part.
    test.reset();
    other.reset();
    points.reset();
    whole_.reset();
    EXPECT_EQ(sink.refs.load(), 0u) << "the owner's end releases the part's sinks";
}

namespace {

// The edge case of a container whose list of outgoing interfaces is empty.
class Lonely : public ConnectionPointContainer<FanOut::CallAll> {
public:
    using Interfaces = InterfaceList<IConnectionPointContainer>;
};

} // namespace

TEST(ConnectionContainer, WithoutPointsEveryLookupFails) {
    ComPtr<IConnectionPointContainer> lonely;
    ASSERT_EQ(ComObject<Lonely>::Create(IConnectionPointContainer::iid, lonely.putVoid()), S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(lonely->FindConnectionPoint(ITestEvents::iid, &point), CONNECT_E_NOCONNECTION);
    ComPtr<IEnumConnectionPoints> points;
    ASSERT_EQ(lonely->EnumConnectionPoints(points.put()), S_OK);
    // Starts at 7 so that the 0 checked below must have been written by Next.
    ULONG fetched = 7;
    EXPECT_EQ(points->Next(1, &point, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 0u);
}
