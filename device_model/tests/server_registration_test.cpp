// The server library registered with regsvr in a registry store of the test's
// own, and reached through the platform as a client reaches it.

#include "device_model/tqzelkad_if.h"

#include "com/class_factory.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/error_info.h"
#include "com/ptr.h"
#include "com/taskmem.h"
#include "registry/registry.h"
#include "test_support/server_registration.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace tq::device_model {
namespace {

using tq::registry::Hive;

// Expands to a path that must exist when the test runs, because std::filesystem::canonical throws
// for a missing file.
constexpr const char* kServerPath = TQ_SERVER_PATH_TQZELKAD;

// What registration must write for one class. The description is narrow because it is compared
// directly with what ReadString gives, while the ProgIDs are UTF-16 because CLSIDFromProgID takes
// them so; Utf8FromUtf16 bridges the two when a ProgID is part of a key or an expected value.
struct ClassKeys {
    CLSID clsid;
    const char* description;
    const char16_t* progId;
    const char16_t* versionIndependentProgId;
};

// Both tests loop over this table, so a class added here gets all the checks. The creation test
// holds any class other than TQCondAmpRC to the interfaces of SetupFile, so a third entry needs a
// branch of its own there.
const ClassKeys kClasses[] = {
    {CLSID_TQCondAmpRC, "TQCondAmpRC Class", u"TQZelkaD.TQCondAmpRC.1", u"TQZelkaD.TQCondAmpRC"},
    {CLSID_SetupFile, "SetupFile Class", u"TQZelkaD.SetupFile.1", u"TQZelkaD.SetupFile"},
};

// The key is relative to Hive::ClassesRoot, and callers append subkeys such as "\\ProgID" to it.
std::string ClsidKey(const CLSID& clsid) {
    return "CLSID\\" + GuidToString(clsid);
}

TEST(ServerRegistration, RoundTripInAPrivateStore) {
    // Declared before regsvr runs and kept to the end of the test, so that the registration and
    // each lookup below work on the same store.
    tq::com::testing::RegistrySandbox store;
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath), 0);

    // Both this path and the registered one go through canonical, so a symbolic link or a relative
    // part in either does not make equal files look different.
    const std::string modulePath = std::filesystem::canonical(kServerPath).string();
    for (const ClassKeys& entry : kClasses) {
        SCOPED_TRACE(entry.description);
        const std::string key = ClsidKey(entry.clsid);
        EXPECT_EQ(tq::registry::ReadString(Hive::ClassesRoot, key, ""), entry.description);
        EXPECT_EQ(tq::registry::ReadString(Hive::ClassesRoot, key, ""), entry.description);
        EXPECT_EQ(tq::registry::ReadString(Hive::ClassesRoot, key + "\\ProgID", ""),
                  Utf8FromUtf16(entry.progId));
        EXPECT_EQ(
            tq::registry::ReadString(Hive::ClassesRoot, key + "\\VersionIndependentProgID", ""),
            Utf8FromUtf16(entry.versionIndependentProgId));
        EXPECT_TRUE(tq::registry::KeyExists(Hive::ClassesRoot, key + "\\Programmable"));
        // The result is optional: it must hold a value before it is dereferenced for canonical,
        // hence the ASSERT.
        auto server = tq::registry::ReadString(Hive::ClassesRoot, key + "\\InprocServer32", "");
        ASSERT_TRUE(server);
        EXPECT_EQ(std::filesystem::canonical(*server).string(), modulePath);
        EXPECT_EQ(
            tq::registry::ReadString(Hive::ClassesRoot, key + "\\InprocServer32", "ThreadingModel"),
            "Free");
        EXPECT_EQ(tq::registry::ReadString(Hive::ClassesRoot, key + "\\TypeLib", ""),
                  GuidToString(LIBID_TQZELKADLib));
        // CurVer leads from the name without a version to the current one, for example from
        // TQZelkaD.SetupFile to TQZelkaD.SetupFile.1.
        EXPECT_EQ(
            tq::registry::ReadString(
                Hive::ClassesRoot, Utf8FromUtf16(entry.versionIndependentProgId) + "\\CurVer", ""),
            Utf8FromUtf16(entry.progId));

        for (const char16_t* progId : {entry.progId, entry.versionIndependentProgId}) {
            // Reset on each pass, so that an id left from the previous ProgID cannot satisfy the
            // comparison.
            CLSID clsid = GUID_NULL;
            EXPECT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
            EXPECT_EQ(clsid, entry.clsid);
        }
        // The platform answers with the versioned ProgID and allocates the string, which the
        // caller must give back with CoTaskMemFree.
        LPOLESTR progId = nullptr;
        ASSERT_EQ(ProgIDFromCLSID(entry.clsid, &progId), S_OK);
        EXPECT_EQ(std::u16string(progId), entry.progId);
        CoTaskMemFree(progId);

        // The class object comes from the library the store names.
        ComPtr<IClassFactory> factory;
        EXPECT_EQ(CoGetClassObject(entry.clsid, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory,
                                   factory.putVoid()),
                  S_OK);
        EXPECT_TRUE(factory);
    }
    EXPECT_EQ(tq::registry::ReadString(Hive::ClassesRoot,
                                       "TypeLib\\" + GuidToString(LIBID_TQZELKADLib) + "\\1.0", ""),
              "TQZelkaD 1.0 Type Library");
    // The classes that only the server makes are not registered.
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, ClsidKey(CLSID_Amplifier)));

    // With true as the second argument regsvr unregisters. The checks after it are the reverse of
    // those above: the class key and both ProgID keys must be gone.
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath, true), 0);
    for (const ClassKeys& entry : kClasses) {
        EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, ClsidKey(entry.clsid)));
        EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, Utf8FromUtf16(entry.progId)));
        EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot,
                                             Utf8FromUtf16(entry.versionIndependentProgId)));
        CLSID clsid = GUID_NULL;
        // The same lookup gave S_OK while the class was registered, so this result comes from the
        // removal and not from a misspelt name.
        EXPECT_EQ(CLSIDFromProgID(entry.progId, &clsid), CO_E_CLASSSTRING);
    }
}

// Wants both S_OK and a pointer, so an object that reports success but hands out null does not
// pass. The reference that QueryInterface adds is released when the local pointer goes.
template <class I>
bool Answers(IUnknown* object) {
    ComPtr<I> found;
    return object->QueryInterface(uuidof<I>(), found.putVoid()) == S_OK && found;
}

// Counts the references an aggregating object is asked for.
class Outer final : public IUnknown {
public:
    // Offers no interface at all, and clears the result as COM asks of a failed query.
    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++count; }
    // Deletes nothing at zero, since the object lives on the test's stack.
    ULONG Release() override { return --count; }
    // Starts at 1 for the test's own hold, so a value of 1 later means that additions and releases
    // balance.
    ULONG count = 1;
};

TEST(ServerRegistration, BothClassesAreCreatedByProgIdAndByClsid) {
    tq::com::testing::RegistrySandbox store;
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath), 0);
    for (const ClassKeys& entry : kClasses) {
        SCOPED_TRACE(entry.description);
        CLSID clsid = GUID_NULL;
        ASSERT_EQ(CLSIDFromProgID(entry.versionIndependentProgId, &clsid), S_OK);
        // Creates the object once with the id looked up from the ProgID and once with the listed
        // id, so each route is tried through to a live object.
        for (const CLSID& id : {clsid, entry.clsid}) {
            ComPtr<IUnknown> object;
            ASSERT_EQ(
                CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid()),
                S_OK);
            EXPECT_TRUE(Answers<IDispatch>(object.get()));
            EXPECT_TRUE(Answers<ISupportErrorInfo>(object.get()));
            EXPECT_FALSE(Answers<IAmplifier>(object.get()));
            if (entry.clsid == CLSID_TQCondAmpRC) {
                EXPECT_TRUE(Answers<ICondAmpRC>(object.get()));
                ComPtr<IConnectionPointContainer> points =
                    ComPtr<IConnectionPointContainer>::query(object.get());
                ASSERT_TRUE(points);
                ComPtr<IConnectionPoint> point;
                // The container is there but has no connection point for IPortEvents;
                // CONNECT_E_NOCONNECTION is the standard answer for an unsupported event
                // interface.
                EXPECT_EQ(points->FindConnectionPoint(IID_IPortEvents, point.put()),
                          CONNECT_E_NOCONNECTION);
                void* raw = nullptr;
                EXPECT_EQ(object->QueryInterface(GUID_NULL, &raw), E_NOINTERFACE);
            } else {
                EXPECT_TRUE(Answers<ISetupFile>(object.get()));
                EXPECT_TRUE(Answers<IPersistXML>(object.get()));
                EXPECT_FALSE(Answers<IConnectionPointContainer>(object.get()));
            }
            // IUnknown is the dual interface's own.
            ComPtr<IDispatch> dispatch = ComPtr<IDispatch>::query(object.get());
            ComPtr<IUnknown> identity;
            // COM identity: a query for IUnknown through whichever interface must return the same
            // pointer, since clients compare those pointers to tell whether they hold one object.
            ASSERT_EQ(dispatch->QueryInterface(IID_IUnknown, identity.putVoid()), S_OK);
            EXPECT_EQ(identity.get(), object.get());
        }
        // Aggregated: only the inner unknown is handed out, and the outer one is not counted.
        Outer outer;
        // Declared after outer and so destroyed before it, which keeps the outer object alive for
        // as long as the inner one may use it.
        ComPtr<IUnknown> inner;
        ASSERT_EQ(CoCreateInstance(entry.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                   inner.putVoid()),
                  S_OK);
        EXPECT_TRUE(Answers<IDispatch>(inner.get()));
        // Released before the count is read, so that a reference still held on the outer object
        // after the inner one has gone shows as a count above 1.
        inner.reset();
        EXPECT_EQ(outer.count, 1u);
        // When aggregating, COM allows only IUnknown to be asked for at creation, because the
        // outer object needs the inner's own unknown. IDispatch is therefore refused, and no
        // reference comes back that would need releasing.
        void* refused = nullptr;
        EXPECT_EQ(
            CoCreateInstance(entry.clsid, &outer, CLSCTX_INPROC_SERVER, IID_IDispatch, &refused),
            CLASS_E_NOAGGREGATION);
    }
}

} // namespace
} // namespace tq::device_model
