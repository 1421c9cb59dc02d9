/*
 * Checks the way from a registered server library to a live object. Most tests first run the
 * registration command on a test server, then create its classes through CoCreateInstance or call
 * the library's entry points directly. Others compare the registry keys written and removed, or
 * give broken registrations and expect a particular error for each. The last two need no
 * registered server: one puts a factory into the process's own class table, the other counts
 * initialisation calls.
 */
#include "sample.h"
#include "test_server.h"

#include "com/create.h"
#include "com/registration.h"
#include "com/taskmem.h"

#include "test_support/server_registration.h"
#include <registry/registry.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>

using tq::registry::Hive;
using tq::registry::Key;
using tq::registry::Status;

namespace {

const std::string kServer = TQ_SERVER_PATH_TQ_TEST_SERVER;

std::string ReadDefault(const std::string& path, const std::string& name = "") {
    Key key;
    std::string text;
    if (key.Open(Hive::ClassesRoot, path, tq::registry::Access::Read) != Status::Success ||
        key.QueryString(name, text) != Status::Success) {
        return "<none>";
    }
    return text;
}

// Goes depth first and writes a value as path[name]=text and a key as its path alone. The walk
// starts with an empty path, so a top-level key appears as "\TestServer.Widget" and its default
// value as "\TestServer.Widget[]=...". Entries come in the order the registry lists them, so they
// must be sorted before two walks are compared.
void Walk(const Key& key, const std::string& path, std::vector<std::string>* out) {
    std::vector<std::string> values;
    key.ValueNames(values);
    for (const std::string& name : values) {
        std::string text;
        key.QueryString(name, text);
        out->push_back(path + "[" + name + "]=" + text);
    }
    std::vector<std::string> subkeys;
    key.SubKeyNames(subkeys);
    for (const std::string& name : subkeys) {
        Key child;
        if (child.Open(key, name, tq::registry::Access::Read) == Status::Success) {
            out->push_back(path + "\\" + name);
            Walk(child, path + "\\" + name, out);
        }
    }
}

std::vector<std::string> ClassesRoot() {
    std::vector<std::string> all;
    Walk(Key::Root(Hive::ClassesRoot, tq::registry::Access::Read), "", &all);
    return all;
}

// A failed assertion marks the test as failed but leaves only this helper; the calling test goes
// on.
void WriteKey(const std::string& path, const std::string& value, const std::string& name = "") {
    Key key;
    ASSERT_EQ(key.Create(Hive::ClassesRoot, path), Status::Success);
    ASSERT_EQ(key.SetString(name, value), Status::Success);
}

// The sandbox is a member, so it is constructed before SetUp runs the registration command and
// destroyed after the test body is over.
class Creation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(tq::com::testing::RunRegsvr(kServer), 0); }
    tq::com::testing::RegistrySandbox sandbox_;
};

// Plays the outer object of an aggregation. It lives on the stack, so its reference counts are
// fixed numbers and Release never destroys it.
class Outer final : public IUnknown {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override {
        // The outer object must answer IUnknown itself, because that pointer is the identity of
        // the whole aggregate. Other interfaces come from the inner object, so inner has to be set
        // before they are asked for.
        if (iid == IID_IUnknown) {
            *out = this;
            return S_OK;
        }
        return inner->QueryInterface(iid, out);
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    ComPtr<IUnknown> inner;
};

} // namespace

TEST_F(Creation, ByClassAndProgramIdentifier) {
    ComPtr<IWidget> widget;
    ASSERT_EQ(CoCreateInstance(kWidgetClsid, nullptr, CLSCTX_INPROC_SERVER, IWidget::iid,
                               widget.putVoid()),
              S_OK);
    LONG number = 0;
    ASSERT_EQ(widget->get_Number(&number), S_OK);
    // The number tells the classes apart: 1 comes from the widget class and 2 from the gadget
    // class below.
    EXPECT_EQ(number, 1);

    // The versioned and the version-independent name must lead to the same class.
    for (const char16_t* progId : {u"TestServer.Widget.1", u"TestServer.Widget"}) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(progId, &clsid), S_OK);
        EXPECT_EQ(clsid, kWidgetClsid);
    }
    CLSID gadget{};
    ASSERT_EQ(CLSIDFromProgID(u"TestServer.Gadget", &gadget), S_OK);
    EXPECT_EQ(gadget, kGadgetClsid);
    ComPtr<IWidget> second;
    ASSERT_EQ(CoCreateInstance(gadget, nullptr, CLSCTX_ALL, IWidget::iid, second.putVoid()), S_OK);
    ASSERT_EQ(second->get_Number(&number), S_OK);
    EXPECT_EQ(number, 2);

    // The text is allocated for the caller, who frees it with CoTaskMemFree. Of the two names of
    // the class, the versioned one is returned.
    LPOLESTR progId = nullptr;
    ASSERT_EQ(ProgIDFromCLSID(kWidgetClsid, &progId), S_OK);
    EXPECT_EQ(Utf8FromUtf16(progId), "TestServer.Widget.1");
    CoTaskMemFree(progId);

    // Late binding works across the library boundary.
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(widget.queryInterface(&dispatch), S_OK);
    // An empty argument list is enough to read a property; the member with dispatch id 1 gives the
    // same value that get_Number returned.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    Variant result;
    ASSERT_EQ(dispatch->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, result.put(), nullptr,
                               nullptr),
              S_OK);
    EXPECT_EQ(result.lVal, 1);
}

TEST_F(Creation, RegistrationWritesTheClassKeys) {
    // The registered path is compared as text, so the expected one must have its links and
    // relative parts resolved first.
    const std::string path = std::filesystem::canonical(kServer).string();
    const std::string widget = "CLSID\\" + GuidToString(kWidgetClsid);
    const std::string lib = GuidToString(kTestLibid);
    EXPECT_EQ(ReadDefault("TestServer.Widget.1"), "Widget Class");
    EXPECT_EQ(ReadDefault("TestServer.Widget.1\\CLSID"), GuidToString(kWidgetClsid));
    EXPECT_EQ(ReadDefault("TestServer.Widget"), "Widget Class");
    EXPECT_EQ(ReadDefault("TestServer.Widget\\CurVer"), "TestServer.Widget.1");
    EXPECT_EQ(ReadDefault(widget), "Widget Class");
    EXPECT_EQ(ReadDefault(widget + "\\ProgID"), "TestServer.Widget.1");
    EXPECT_EQ(ReadDefault(widget + "\\VersionIndependentProgID"), "TestServer.Widget");
    // Opened directly instead of read, because the presence of this key is what counts, whatever
    // value it may hold.
    Key programmable;
    EXPECT_EQ(programmable.Open(Hive::ClassesRoot, widget + "\\Programmable"), Status::Success);
    EXPECT_EQ(ReadDefault(widget + "\\InprocServer32"), path);
    EXPECT_EQ(ReadDefault(widget + "\\InprocServer32", "ThreadingModel"), "Free");
    EXPECT_EQ(ReadDefault(widget + "\\TypeLib"), lib);
    EXPECT_EQ(ReadDefault("TypeLib\\" + lib + "\\1.0"), "TestServer 1.0 Type Library");
    EXPECT_EQ(ReadDefault("TypeLib\\" + lib + "\\1.0\\0\\linux"), path);
    EXPECT_EQ(ReadDefault("TypeLib\\" + lib + "\\1.0\\FLAGS"), "0");

    // The class without them gets no version-independent keys.
    const std::string gadget = "CLSID\\" + GuidToString(kGadgetClsid);
    EXPECT_EQ(ReadDefault(gadget), "Gadget");
    EXPECT_EQ(ReadDefault(gadget + "\\VersionIndependentProgID"), "<none>");
    Key none;
    EXPECT_EQ(none.Open(Hive::ClassesRoot, gadget + "\\Programmable"), Status::NotFound);
}

TEST_F(Creation, UnregistrationRemovesExactlyItsKeys) {
    // SetUp has already registered the server, so it is taken out first; otherwise the snapshot
    // would contain the very keys that must disappear.
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServer, true), 0);
    std::vector<std::string> before;
    // Keys of others, among them one inside a program identifier of ours.
    WriteKey("Unrelated.Thing", "x");
    WriteKey("CLSID\\{00000000-1111-2222-3333-444444444444}\\InprocServer32", "/x.so");
    // Another version under the same library identifier. Unregistering version 1.0 may not remove
    // the parent key that both share.
    WriteKey("TypeLib\\" + GuidToString(kTestLibid) + "\\2.0", "another version");
    before = ClassesRoot();
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServer), 0);
    WriteKey("TestServer.Widget\\Shell", "someone else's");
    ASSERT_EQ(tq::com::testing::RunRegsvr(kServer, true), 0);

    std::vector<std::string> after = ClassesRoot();
    std::vector<std::string> expected = before;
    // The key stays because it now holds a subkey of someone else, but its own default value is
    // gone: no "\TestServer.Widget[]=" entry is expected, nor CurVer or CLSID below it.
    expected.push_back("\\TestServer.Widget");
    expected.push_back("\\TestServer.Widget\\Shell");
    expected.push_back("\\TestServer.Widget\\Shell[]=someone else's");
    std::sort(after.begin(), after.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(after, expected);

    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(kWidgetClsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               object.putVoid()),
              REGDB_E_CLASSNOTREG);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"TestServer.Widget.1", &clsid), CO_E_CLASSSTRING);
}

TEST_F(Creation, UnknownClassesAndBrokenRegistrations) {
    constexpr CLSID unknown = MakeGuid("11111111-2222-3333-4444-555555555555");
    ComPtr<IUnknown> object;
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid()),
              REGDB_E_CLASSNOTREG);
    // Starts as a valid class, so the comparison with GUID_NULL shows that a failed lookup clears
    // the output.
    CLSID clsid = kWidgetClsid;
    EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(clsid, GUID_NULL);
    // CLSID is a real key under the classes root, but a text with a backslash is a path and not a
    // program identifier.
    EXPECT_EQ(CLSIDFromProgID(u"CLSID\\x", &clsid), CO_E_CLASSSTRING);
    LPOLESTR progId = nullptr;
    EXPECT_EQ(ProgIDFromCLSID(unknown, &progId), REGDB_E_CLASSNOTREG);

    const std::string key = "CLSID\\" + GuidToString(unknown) + "\\InprocServer32";
    // The class is now registered, so the error moves from "not registered" to "library not
    // found".
    WriteKey(key, sandbox_.path() + "/missing.so");
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid()),
              CO_E_DLLNOTFOUND);
    // A library that is no server.
    WriteKey(key, tq::com::ModulePathOf(reinterpret_cast<const void*>(&CoCreateInstance)));
    // The library that holds CoCreateInstance itself exists and can be loaded, but it does not
    // serve classes, which gives a third, separate error.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, CLSCTX_ALL, IID_IUnknown, object.putVoid()),
              CO_E_ERRORINDLL);
    // A context of 0 allows no kind of server at all and is refused as a bad argument, although
    // the class has a registration.
    EXPECT_EQ(CoCreateInstance(unknown, nullptr, 0, IID_IUnknown, object.putVoid()), E_INVALIDARG);
}

TEST_F(Creation, AggregationWhereTheClassAllowsIt) {
    Outer outer;
    void* out = reinterpret_cast<void*>(0x1);
    // The gadget class refuses an outer object, and the output, preset to a non-null value, must
    // be cleared.
    EXPECT_EQ(CoCreateInstance(kGadgetClsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    // When an outer object is passed, IUnknown is the only interface that may be asked for: it is
    // the inner object's own, with which the outer one controls its lifetime.
    ASSERT_EQ(CoCreateInstance(kWidgetClsid, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               outer.inner.putVoid()),
              S_OK);
    ComPtr<IWidget> widget;
    ASSERT_EQ(outer.QueryInterface(IWidget::iid, widget.putVoid()), S_OK);
    LONG number = 0;
    EXPECT_EQ(widget->get_Number(&number), S_OK);
    EXPECT_EQ(number, 1);
    // The widget pointer goes first. Its AddRef and Release go to the outer object, whose counts
    // are fixed, so only the reference in inner keeps the object alive.
    widget.reset();
    outer.inner.reset();
}

TEST_F(Creation, TheServerEntryPoints) {
    void* library = ::dlopen(kServer.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr);
    auto getClassObject = reinterpret_cast<HRESULT (*)(REFCLSID, REFIID, void**)>(
        ::dlsym(library, "DllGetClassObject"));
    auto canUnloadNow = reinterpret_cast<HRESULT (*)()>(::dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(getClassObject, nullptr);
    ASSERT_NE(canUnloadNow, nullptr);
    EXPECT_NE(::dlsym(library, "DllRegisterServer"), nullptr);
    EXPECT_NE(::dlsym(library, "DllUnregisterServer"), nullptr);

    void* out = reinterpret_cast<void*>(0x1);
    // A library identifier is not a class, so no factory exists for it. The next call names a real
    // class but asks its factory for an interface that only the objects have.
    EXPECT_EQ(getClassObject(kTestLibid, IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(getClassObject(kWidgetClsid, IWidget::iid, &out), E_NOINTERFACE);
    EXPECT_EQ(getClassObject(kWidgetClsid, IID_IClassFactory, nullptr), E_POINTER);

    EXPECT_EQ(canUnloadNow(), S_OK);
    ComPtr<IClassFactory> factory;
    ASSERT_EQ(getClassObject(kWidgetClsid, IID_IClassFactory, factory.putVoid()), S_OK);
    // A factory that is held keeps the library busy. The widget made from it does so too after the
    // factory is released, and only releasing both brings S_OK back.
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ComPtr<IWidget> widget;
    ASSERT_EQ(factory->CreateInstance(nullptr, IWidget::iid, widget.putVoid()), S_OK);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    widget.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
    ASSERT_EQ(getClassObject(kWidgetClsid, IID_IClassFactory, factory.putVoid()), S_OK);
    // The lock belongs to the library and not to this factory: it outlasts the factory's release
    // and is undone through another factory. Each TRUE needs a matching FALSE.
    EXPECT_EQ(factory->LockServer(TRUE), S_OK);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_FALSE);
    ASSERT_EQ(getClassObject(kWidgetClsid, IID_IClassFactory, factory.putVoid()), S_OK);
    EXPECT_EQ(factory->LockServer(FALSE), S_OK);
    factory.reset();
    EXPECT_EQ(canUnloadNow(), S_OK);
}

TEST_F(Creation, TheRegistrationCommandReportsFailures) {
    using tq::com::testing::RunRegsvr;
    // Exit code 1 means that the library could not be registered, whether it is missing or is no
    // server; 2 means that the command line itself was not accepted.
    EXPECT_EQ(RunRegsvr(sandbox_.path() + "/missing.so"), 1);
    EXPECT_EQ(RunRegsvr(tq::com::ModulePathOf(reinterpret_cast<const void*>(&CoCreateInstance))),
              1);
    EXPECT_EQ(RunRegsvr("-x"), 2);
}

TEST(ClassTable, FactoriesRegisteredInTheProcessNeedNoRegistry) {
    tq::com::testing::RegistrySandbox sandbox;
    constexpr CLSID clsid = MakeGuid("0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0");
    // Static, so that the factory outlives its entry in the class table, which refers to it by
    // address.
    static tq::com::ClassFactory factory(&tq::com::CreatePlain<Sample>);
    DWORD cookie = 0;
    ASSERT_EQ(
        CoRegisterClassObject(clsid, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
        S_OK);
    ComPtr<ISample> sample;
    ASSERT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ISample::iid, sample.putVoid()),
        S_OK);
    sample.reset();
    // The cookie is good for one revocation. After it the class is unknown again, since nothing
    // about it was ever written to the registry.
    ASSERT_EQ(CoRevokeClassObject(cookie), S_OK);
    EXPECT_EQ(CoRevokeClassObject(cookie), E_INVALIDARG);
    EXPECT_EQ(
        CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, ISample::iid, sample.putVoid()),
        REGDB_E_CLASSNOTREG);
}

TEST(ClassTable, InitialisationIsCountedPerThread) {
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    // A nested call answers S_FALSE, even though it does not ask for the multithreaded model as
    // the first one did. It still counts as a success and needs its own CoUninitialize.
    EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
    CoUninitialize();
    CoUninitialize();
    // S_OK again shows that the two calls above brought the thread's count back to 0.
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    CoUninitialize();
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
}
