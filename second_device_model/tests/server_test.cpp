// The server library registered with regsvr in a registry store of the test's own, beside
// the message log server it creates, and reached through the platform as a client reaches it.

#include "second_device_model/tqrv40data_if.h"

#include "message_log/message_log_if.h"

#include "com/class_factory.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/error_info.h"
#include "com/ptr.h"
#include "com/taskmem.h"
#include "registry/registry.h"
#include "test_objects.h"
#include "test_support/server_registration.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <string>

namespace tq::rv40data {
namespace {

using tq::registry::Hive;

// Runs the built server library end to end: it registers it, creates its controller through the
// platform's COM calls and checks what a client would see. The fixture registers both servers
// before each of its tests and opens the library by hand only when a test needs an exported entry
// point. The handle then refers to the copy the platform loaded, so object counts and locks are
// shared between the two ways in. The last test stands apart from the fixture, because it needs a
// store in which nothing has been registered yet.
constexpr const char* kServerPath = TQ_SERVER_PATH_TQRV40DATA;
constexpr const char* kLogServerPath = TQ_SERVER_PATH_TQMESSAGELOG;

// The registry path of the class, used by the registration checks and by the failure test at the
// end.
const std::string kClassKey = "CLSID\\" + GuidToString(CLSID_TQController);

class Rv40ServerTest : public ::testing::Test {
protected:
    // The ASSERT calls end the set-up at the first server that does not register, and GoogleTest
    // then skips the test body.
    void SetUp() override {
        ASSERT_EQ(tq::com::testing::RunRegsvr(kLogServerPath), 0);
        ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath), 0);
    }
    // The entry points of the library as the platform loaded it.
    template <class F>
    F Entry(const char* name) {
        // Opened on first use and kept for the rest of the test. Opening a library that is already
        // loaded gives the same instance and only raises its reference count.
        if (library_ == nullptr) {
            library_ = ::dlopen(kServerPath, RTLD_NOW | RTLD_LOCAL);
        }
        // Null comes back both when the library does not open and when it has no such symbol, so
        // the caller checks the pointer before calling through it.
        return library_ == nullptr ? nullptr : reinterpret_cast<F>(::dlsym(library_, name));
    }
    // The test body's smart pointers are gone by now, so the objects they held are released before
    // the handle is closed.
    void TearDown() override {
        if (library_ != nullptr) {
            ::dlclose(library_);
        }
    }

    // As a member it exists before SetUp registers the servers and outlasts TearDown, so both work
    // on the test's own store.
    tq::com::testing::RegistrySandbox store;
    void* library_ = nullptr;
};

// A missing value reads as "(none)", which makes a comparison fail with a readable text instead of
// needing a check of its own.
std::string Read(const std::string& key, const char* name = "") {
    return tq::registry::ReadString(Hive::ClassesRoot, key, name).value_or("(none)");
}

TEST_F(Rv40ServerTest, RegistersItsSevenKeysAndRemovesThemAgain) {
    // Both paths are made canonical, so a symbolic link or a relative part in either does not make
    // the same file look different.
    const std::string modulePath = std::filesystem::canonical(kServerPath).string();
    const std::string clsid = GuidToString(CLSID_TQController);
    EXPECT_EQ(Read(kClassKey), "TQController");
    EXPECT_EQ(std::filesystem::canonical(Read(kClassKey + "\\InprocServer32")).string(),
              modulePath);
    EXPECT_EQ(Read(kClassKey + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(Read(kClassKey + "\\TypeLib"), GuidToString(LIBID_TQRv40DATALib));
    EXPECT_EQ(Read(kClassKey + "\\ProgID"), "TQRv40Data.TQController");
    EXPECT_EQ(Read("TQRv40Data.TQController"), "TQController");
    EXPECT_EQ(Read("TQRv40Data.TQController\\CLSID"), clsid);
    // Nothing more: no version-independent program identifier, no Programmable key.
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, kClassKey + "\\Programmable"));
    EXPECT_FALSE(
        tq::registry::KeyExists(Hive::ClassesRoot, kClassKey + "\\VersionIndependentProgID"));
    // The count of three stands for InprocServer32, TypeLib and ProgID, read above; a further
    // subkey would fail here even if no check names it.
    std::vector<std::string> subkeys;
    tq::registry::Key key;
    ASSERT_EQ(key.Open(Hive::ClassesRoot, kClassKey, tq::registry::Access::Read),
              tq::registry::Status::Success);
    key.SubKeyNames(subkeys);
    key.Close();
    EXPECT_EQ(subkeys.size(), 3u);
    // The type library's entry.
    const std::string typeLib = "TypeLib\\" + GuidToString(LIBID_TQRv40DATALib) + "\\1.0";
    EXPECT_TRUE(tq::registry::KeyExists(Hive::ClassesRoot, typeLib));
    EXPECT_EQ(std::filesystem::canonical(Read(typeLib + "\\0\\linux")).string(), modulePath);

    // The platform allocates the string and the caller owns it, hence the CoTaskMemFree after the
    // comparison.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(CLSID_TQController, &progId), S_OK);
    EXPECT_EQ(std::u16string(progId), u"TQRv40Data.TQController");
    CoTaskMemFree(progId);

    // With true as second argument the library is unregistered, and the same keys that were read
    // above must now be gone.
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServerPath, true), 0);
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, kClassKey));
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, "TQRv40Data.TQController"));
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, typeLib));
    CLSID clsid2 = GUID_NULL;
    EXPECT_EQ(CLSIDFromProgID(u"TQRv40Data.TQController", &clsid2), CO_E_CLASSSTRING);
    // The message log's keys are its own.
    EXPECT_TRUE(
        tq::registry::KeyExists(Hive::ClassesRoot, "CLSID\\" + GuidToString(CLSID_MessageLog)));
}

// Asks for both the success code and a pointer that is set. The reference gained by the query is
// released on return, so asking leaves the object's count as it was.
template <class I>
bool Answers(IUnknown* object) {
    ComPtr<I> found;
    return object->QueryInterface(uuidof<I>(), found.putVoid()) == S_OK && found;
}

TEST_F(Rv40ServerTest, CreatedByProgIdAndByClassIdentifier) {
    CLSID clsid = GUID_NULL;
    ASSERT_EQ(CLSIDFromProgID(u"TQRv40Data.TQController", &clsid), S_OK);
    EXPECT_EQ(clsid, CLSID_TQController);
    // Each pass creates an object of its own: first with the identifier looked up from the program
    // identifier, then with the constant.
    for (const CLSID& id : {clsid, CLSID_TQController}) {
        ComPtr<IUnknown> object;
        ASSERT_EQ(
            CoCreateInstance(id, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, object.putVoid()),
            S_OK);
        EXPECT_TRUE(Answers<IController>(object.get()));
        EXPECT_TRUE(Answers<IDispatch>(object.get()));
        EXPECT_TRUE(Answers<ISupportErrorInfo>(object.get()));
        EXPECT_TRUE(Answers<IProvideClassInfo>(object.get()));
        EXPECT_FALSE(Answers<IPort>(object.get()));
        // GUID_NULL names no interface, and a port is an object of its own that the controller
        // hands out, so both queries are refused.
        void* raw = nullptr;
        EXPECT_EQ(object->QueryInterface(GUID_NULL, &raw), E_NOINTERFACE);
        auto points = ComPtr<IConnectionPointContainer>::query(object.get());
        ASSERT_TRUE(points);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(points->FindConnectionPoint(IID_IControllerEvents, point.put()), S_OK);
        auto controller = ComPtr<IController>::query(object.get());
        Bstr text;
        ASSERT_EQ(controller->TranslateID(Variant("MODE_DI"), text.put()), S_OK);
        EXPECT_EQ(text.utf8(), "Disabled");
        // The message log came with the controller; without a Qt application it keeps its rows.
        EXPECT_EQ(controller->ShowMessageLog(), S_OK);
        // The port opens on the engine the server loads beside itself; a number that names
        // no serial port fails, and nothing is kept.
        ComPtr<IPort> port;
        EXPECT_TRUE(FAILED(controller->ConnectPort(255, port.put())));
        EXPECT_FALSE(port);
        // Starts at -1, so the 0 expected below can only have been written by the call.
        LONG ports = -1;
        EXPECT_EQ(controller->get_NumberOfPorts(&ports), S_OK);
        EXPECT_EQ(ports, 0);
    }
}

// An aggregating object that counts the references it is asked for.
class Outer final : public testing::CountingOwner {};

TEST_F(Rv40ServerTest, TheClassObjectRefusesAggregationAndOtherClasses) {
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    // Calling the entry point directly leaves the registry lookup out, so the codes below are the
    // library's own answers.
    auto getClassObject = Entry<GetClassObject>("DllGetClassObject");
    ASSERT_NE(getClassObject, nullptr);
    void* object = nullptr;
    // This class is registered in the same store but belongs to the other server. The next call
    // passes an interface identifier where a class is expected.
    EXPECT_EQ(getClassObject(CLSID_MessageLog, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(IID_IController, IID_IClassFactory, &object),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(CLSID_TQController, IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(CLSID_TQController, IID_IController, &object), E_NOINTERFACE);
    // The pointer was null from the start and no refused call has put anything into it.
    EXPECT_EQ(object, nullptr);
    ComPtr<IUnknown> unknown;
    EXPECT_EQ(getClassObject(CLSID_TQController, IID_IUnknown, unknown.putVoid()), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(CLSID_TQController, IID_IClassFactory, factory.putVoid()), S_OK);

    Outer outer;
    // Set to something other than null on purpose: the null expected below shows that the factory
    // clears the result when it refuses.
    void* refused = &outer;
    EXPECT_EQ(factory->CreateInstance(&outer, IID_IUnknown, &refused), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(refused, nullptr);
    // Still one reference: the refused creation kept none to the owner, which lives on the stack
    // and ends with the test.
    EXPECT_EQ(outer.references, 1u);
    EXPECT_EQ(
        CoCreateInstance(CLSID_TQController, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &refused),
        CLASS_E_NOAGGREGATION);
    ComPtr<IController> controller;
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IController, controller.putVoid()), S_OK);
    EXPECT_TRUE(controller);
    ComPtr<IPort> none;
    // The class can be created, but the new object does not answer for this interface, so the
    // caller gets the code of the query.
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IPort, none.putVoid()), E_NOINTERFACE);
}

TEST_F(Rv40ServerTest, CanUnloadOnlyWithoutObjectsAndLocks) {
    using CanUnloadNow = HRESULT (*)();
    using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
    auto canUnload = Entry<CanUnloadNow>("DllCanUnloadNow");
    auto getClassObject = Entry<GetClassObject>("DllGetClassObject");
    ASSERT_NE(canUnload, nullptr);
    // S_OK means that the library may be unloaded and S_FALSE that something still holds it. This
    // first call gives the state before any object exists.
    EXPECT_EQ(canUnload(), S_OK);
    ComPtr<IController> controller;
    ASSERT_EQ(CoCreateInstance(CLSID_TQController, nullptr, CLSCTX_INPROC_SERVER, IID_IController,
                               controller.putVoid()),
              S_OK);
    EXPECT_EQ(canUnload(), S_FALSE);
    // Drops the only reference, so the controller is destroyed here and no longer counts.
    controller.reset();
    EXPECT_EQ(canUnload(), S_OK);

    // A raw pointer, because the test releases the factory at a chosen point between the checks.
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        getClassObject(CLSID_TQController, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(canUnload(), S_FALSE); // the class object held
    // The lock is taken while the class object is still held, so the S_FALSE after the release is
    // due to the lock alone.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE); // locked
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    EXPECT_EQ(canUnload(), S_OK);
}

// A store that cannot be written: the type library is the first to fail, and nothing is left.
TEST(Rv40ServerRegistration, AStoreThatCannotBeWrittenFailsWithTheTypeLibrarysCode) {
    tq::com::testing::RegistrySandbox store;
    const std::filesystem::path hive =
        std::filesystem::path(store.path()) / "HKEY_CLASSES_ROOT.reg";
    // A link to a folder stands where the hive's file belongs, so the hive can be neither read nor
    // written as a file. This stops the superuser too, which a read-only mode would not.
    std::filesystem::create_directory_symlink(store.path(), hive);
    void* library = ::dlopen(kServerPath, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    using Entry = HRESULT (*)();
    // Called directly and not through regsvr, because the test compares the exact HRESULT.
    auto registerServer = reinterpret_cast<Entry>(::dlsym(library, "DllRegisterServer"));
    ASSERT_NE(registerServer, nullptr);
    EXPECT_EQ(registerServer(), SELFREG_E_TYPELIB);
    // Removes the link and not the folder it points to. Only then can the store be read again to
    // see that no key was left.
    std::filesystem::remove(hive);
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, kClassKey));
    EXPECT_FALSE(tq::registry::KeyExists(Hive::ClassesRoot, "TQRv40Data.TQController"));
    ::dlclose(library);
}

} // namespace
} // namespace tq::rv40data
