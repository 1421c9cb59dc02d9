// The controller with recording ports behind a fake port factory and a recording message log
// registered in the process by the log's class identifier.

#include "controller.h"
#include "recording_objects.h"
#include "test_objects.h"

#include "com/bstr.h"
#include "com/class_factory.h"
#include "com/connection_point.h"
#include "com/create.h"
#include "com/enum_variant.h"
#include "com/error_info.h"
#include "com/object.h"
#include "test_support/comma_locale.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace tq::rv40data {
namespace {

using testing::LastError;

// Holds the text as a UTF-8 copy, so a row stays valid after the caller frees its BSTR.
struct LogRow {
    LONG port;
    LONG amp;
    LONG channel;
    LONG code;
    std::string text;
};

// What the recording logs of the process were told.
struct LogBook {
    std::mutex mutex;
    std::vector<LogRow> rows;
    int created = 0;
    int shown = 0;
};
LogBook g_log;

class RecordingLog : public IMessageLog {
public:
    using Interfaces = tq::com::InterfaceList<IMessageLog>;
    // Counting in the constructor shows when a controller creates its log, even if it writes
    // nothing to it.
    RecordingLog() {
        std::lock_guard lock(g_log.mutex);
        ++g_log.created;
    }
    HRESULT MakeVisible() override {
        std::lock_guard lock(g_log.mutex);
        ++g_log.shown;
        return S_OK;
    }
    HRESULT AddEvent(LONG port, LONG amp, LONG chan, LONG errorCode, BSTR text) override {
        std::lock_guard lock(g_log.mutex);
        g_log.rows.push_back({port, amp, chan, errorCode, Utf8FromBstr(text)});
        return S_OK;
    }
};

tq::com::ClassFactory g_logFactory(&tq::com::CreatePlain<RecordingLog>);

// Records every event it gets, under its name, in one list shared by the sinks.
class Sink : public IControllerEvents {
public:
    using Interfaces = tq::com::InterfaceList<IControllerEvents>;
    // The list belongs to the test and has to outlive the sink. The result is what every callback
    // of this sink returns, which lets a test make one sink fail among others.
    Sink(std::vector<std::string>* calls, std::string name, HRESULT result)
        : calls_(calls), name_(std::move(name)), result_(result) {}

    HRESULT OnParameterChanged(IParameter*) override { return Got("OnParameterChanged"); }
    HRESULT OnAllParametersChanged(IAmplifier*) override { return Got("OnAllParametersChanged"); }
    HRESULT OnOverload(IAmplifier*, LONG, OVERLOAD_T) override { return Got("OnOverload"); }
    HRESULT OnAmplifierChanged(IAmplifier*, LONG, AMPLIFIER_CHANGE_T) override {
        return Got("OnAmplifierChanged");
    }
    // Reads the number through the port it is given, so the port must already answer calls when
    // the event fires. The other callbacks leave their pointers alone, and tests may fire those
    // with null.
    HRESULT OnPortHasConnected(IPort* port) override {
        LONG number = 0;
        port->get_PortNumber(&number);
        return Got("OnPortHasConnected " + std::to_string(number));
    }
    HRESULT OnProbeCompleted(IPort*) override { return Got("OnProbeCompleted"); }
    HRESULT OnAmplifierZUDACompleted(IAmplifier*, LONG) override {
        return Got("OnAmplifierZUDACompleted");
    }
    HRESULT OnAmplifierOff(IAmplifier*) override { return Got("OnAmplifierOff"); }

private:
    // Records the call before returning the result, so a failing sink still shows that it was
    // reached.
    HRESULT Got(const std::string& event) {
        calls_->push_back(name_ + ": " + event);
        return result_;
    }
    std::vector<std::string>* calls_;
    std::string name_;
    HRESULT result_;
};

class Rv40ControllerTest : public ::testing::Test {
protected:
    // The log class has to be registered before any test calls Create. The log book outlives the
    // single test, so its rows and counts start again from zero here.
    void SetUp() override {
        ASSERT_EQ(CoRegisterClassObject(CLSID_MessageLog, &g_logFactory, CLSCTX_INPROC_SERVER,
                                        REGCLS_MULTIPLEUSE, &logCookie_),
                  S_OK);
        std::lock_guard lock(g_log.mutex);
        g_log.rows.clear();
        g_log.created = 0;
        g_log.shown = 0;
    }
    // The result is ignored, because a test may already have revoked the registration itself.
    void TearDown() override { CoRevokeClassObject(logCookie_); }

    // Attach takes over the reference that CreateInstance hands out, without adding another, so
    // the returned pointer is the only one the test holds. On failure the test records it and gets
    // a null pointer.
    ComPtr<IController> Create() {
        tq::com::ComObject<TQController>* made = nullptr;
        EXPECT_EQ(tq::com::ComObject<TQController>::CreateInstance(&made, ports.Factory()), S_OK);
        ComPtr<IController> controller;
        if (made != nullptr) {
            controller.attach(static_cast<IController*>(made));
        }
        return controller;
    }
    static LONG NumberOf(IPort* port) {
        LONG number = 0;
        EXPECT_EQ(port->get_PortNumber(&number), S_OK);
        return number;
    }
    // Gets the connection point for the controller's events through the standard COM query, the
    // way a client would.
    ComPtr<IConnectionPoint> Point(IController* controller) {
        auto container = ComPtr<IConnectionPointContainer>::query(controller);
        ComPtr<IConnectionPoint> point;
        EXPECT_EQ(container->FindConnectionPoint(IID_IControllerEvents, point.put()), S_OK);
        return point;
    }

    // A fixture member outlives the controllers the test bodies hold in local variables, so the
    // ports' counters can still be written while a controller goes away.
    testing::FakePorts ports;
    DWORD logCookie_ = 0;
};

TEST_F(Rv40ControllerTest, TheMessageLogIsCreatedWithTheController) {
    ComPtr<IController> controller = Create();
    ASSERT_TRUE(controller);
    EXPECT_EQ(g_log.created, 1);
    EXPECT_EQ(controller->ShowMessageLog(), S_OK);
    EXPECT_EQ(g_log.shown, 1);
    // Takes the log class away while the first controller lives on; only the creation of a new one
    // is affected.
    CoRevokeClassObject(logCookie_);
    // Without a message log there is no controller.
    tq::com::ComObject<TQController>* made = nullptr;
    const HRESULT hr = tq::com::ComObject<TQController>::CreateInstance(&made, ports.Factory());
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(made, nullptr);
    ComPtr<IMessageLog> log;
    // Creating the log directly must fail with the same code: the controller passes the reason on
    // unchanged instead of replacing it with a general failure.
    EXPECT_EQ(
        CoCreateInstance(CLSID_MessageLog, nullptr, CLSCTX_ALL, IID_IMessageLog, log.putVoid()),
        hr);
}

TEST_F(Rv40ControllerTest, PortsAreFoundByTheirNumberAndEnumeratedInAscendingOrder) {
    ComPtr<IController> controller = Create();
    ComPtr<IPort> third;
    ComPtr<IPort> first;
    // Connected as 3, then 1, so that the ascending order expected from the enumerator cannot be
    // the order of connecting.
    ASSERT_EQ(controller->ConnectPort(3, third.put()), S_OK);
    ASSERT_EQ(controller->ConnectPort(1, first.put()), S_OK);
    ComPtr<IPort> found;
    ASSERT_EQ(controller->get_Port(3, found.put()), S_OK);
    EXPECT_EQ(found.get(), third.get());
    EXPECT_EQ(NumberOf(found.get()), 3);
    LONG count = 0;
    ASSERT_EQ(controller->get_NumberOfPorts(&count), S_OK);
    EXPECT_EQ(count, 2);

    ComPtr<IUnknown> unknown;
    ASSERT_EQ(controller->get_EnumPorts(unknown.put()), S_OK);
    auto enumerator = ComPtr<IEnumVARIANT>::query(unknown.get());
    ASSERT_TRUE(enumerator);
    std::vector<LONG> numbers;
    Variant item;
    ULONG fetched = 0;
    // Fetches one item at a time. At the end Next returns something other than S_OK and the loop
    // stops, with the count as a second condition.
    while (enumerator->Next(1, item.put(), &fetched) == S_OK && fetched == 1) {
        auto port = ComPtr<IPort>::query(item.punkVal);
        ASSERT_TRUE(port);
        numbers.push_back(NumberOf(port.get()));
    }
    EXPECT_THAT(numbers, ::testing::ElementsAre(1, 3));

    // A number that is in range but not connected gives E_FAIL and an error text. The source in
    // the error says GetPort, although the method is get_Port, and clients may see that name.
    EXPECT_EQ(controller->get_Port(2, found.put()), E_FAIL);
    EXPECT_EQ(LastError(),
              (std::pair<std::string, std::string>{"Invalid port", "TQController.GetPort"}));
    EXPECT_EQ(controller->get_Port(3, nullptr), E_POINTER);
}

TEST_F(Rv40ControllerTest, ASecondConnectOfANumberFailsAndChangesNothing) {
    ComPtr<IController> controller = Create();
    std::vector<std::string> calls;
    Sink* sink = nullptr;
    ComPtr<IControllerEvents> events;
    // The arguments after the interface and the out pointer go to the sink's constructor: the
    // list, the name and the result it returns.
    ASSERT_EQ(tq::com::ComObject<Sink>::Create(IID_IControllerEvents, events.putVoid(), &calls,
                                               "sink", S_OK),
              S_OK);
    (void)sink;
    DWORD cookie = 0;
    ASSERT_EQ(Point(controller.get())->Advise(events.get(), &cookie), S_OK);

    ComPtr<IPort> port;
    ASSERT_EQ(controller->ConnectPort(3, port.put()), S_OK);
    ComPtr<IPort> again;
    // The number decides, so the second connect is refused even though the first port works. The
    // out pointer stays null, and the port stored first is not replaced.
    EXPECT_EQ(controller->ConnectPort(3, again.put()), E_FAIL);
    EXPECT_EQ(LastError(), (std::pair<std::string, std::string>{"Port is already connected.",
                                                                "TQController.ConnectPort"}));
    EXPECT_FALSE(again);
    ComPtr<IPort> found;
    ASSERT_EQ(controller->get_Port(3, found.put()), S_OK);
    EXPECT_EQ(found.get(), port.get());
    LONG count = 0;
    controller->get_NumberOfPorts(&count);
    EXPECT_EQ(count, 1);
    // One event from the first connect; the refused one must stay silent.
    EXPECT_THAT(calls, ::testing::ElementsAre("sink: OnPortHasConnected 3"));
    // The refused connect must neither close the existing port nor open a second one that would
    // have to be closed again.
    EXPECT_EQ(ports.closed, 0);
}

TEST_F(Rv40ControllerTest, PortNumbersOutsideOneTo255AndRefusedPortsAreNotStored) {
    ComPtr<IController> controller = Create();
    std::vector<std::string> calls;
    ComPtr<IControllerEvents> events;
    ASSERT_EQ(tq::com::ComObject<Sink>::Create(IID_IControllerEvents, events.putVoid(), &calls,
                                               "sink", S_OK),
              S_OK);
    DWORD cookie = 0;
    ASSERT_EQ(Point(controller.get())->Advise(events.get(), &cookie), S_OK);
    // The larger values catch a check made after narrowing the number: 65539 is 65536 + 3 and
    // would pass as port 3 in 16 bits, and 256 would turn into 0 in 8 bits.
    for (LONG number : {0, -1, 256, 70000, 65539}) {
        SCOPED_TRACE(number);
        ComPtr<IPort> port;
        EXPECT_EQ(controller->ConnectPort(number, port.put()), E_INVALIDARG);
        EXPECT_EQ(LastError().first, "Port numbers run from 1 to 255");
        EXPECT_FALSE(port);
    }
    // The fake factory now refuses number 5. Its E_ACCESSDENIED reaches the caller as it is, with
    // the controller's method as the error source.
    ports.refused = 5;
    ComPtr<IPort> port;
    EXPECT_EQ(controller->ConnectPort(5, port.put()), E_ACCESSDENIED);
    EXPECT_EQ(LastError().second, "TQController.ConnectPort");
    // The number is free again for a later try.
    ports.refused = -1;
    EXPECT_EQ(controller->ConnectPort(5, port.put()), S_OK);
    // 255 and 1 are the two ends of the range and both must be accepted. The variable is reused,
    // so the test drops its earlier ports, and the count of 3 shows that the controller holds them
    // itself.
    ASSERT_EQ(controller->ConnectPort(255, port.put()), S_OK);
    ASSERT_EQ(controller->ConnectPort(1, port.put()), S_OK);
    LONG count = 0;
    controller->get_NumberOfPorts(&count);
    EXPECT_EQ(count, 3);
    // Events come in the order of connecting, not of the numbers, and neither the invalid numbers
    // nor the refused try has left one.
    EXPECT_THAT(calls,
                ::testing::ElementsAre("sink: OnPortHasConnected 5", "sink: OnPortHasConnected 255",
                                       "sink: OnPortHasConnected 1"));
    EXPECT_EQ(controller->ConnectPort(2, nullptr), E_POINTER);
}

TEST_F(Rv40ControllerTest, EventsReachEverySinkInCookieOrderWhenOneFails) {
    ComPtr<IController> controller = Create();
    // The Fire methods belong to the class and not to the interface. The cast is valid because
    // Create made exactly this type.
    auto* raw = static_cast<TQController*>(controller.get());
    std::vector<std::string> calls;
    ComPtr<IConnectionPoint> point = Point(controller.get());
    std::vector<DWORD> cookies;
    for (auto [name, result] :
         {std::pair{"first", S_OK}, std::pair{"second", E_ABORT}, std::pair{"third", S_OK}}) {
        // Goes out of scope at the end of each pass; from then on it is the reference taken by
        // Advise that keeps the sink alive.
        ComPtr<IControllerEvents> events;
        ASSERT_EQ(tq::com::ComObject<Sink>::Create(IID_IControllerEvents, events.putVoid(), &calls,
                                                   name, result),
                  S_OK);
        DWORD cookie = 0;
        ASSERT_EQ(point->Advise(events.get(), &cookie), S_OK);
        cookies.push_back(cookie);
    }
    // Cookies grow in the order of the Advise calls, which is what makes cookie order predictable
    // for the calls checked below.
    EXPECT_LT(cookies[0], cookies[1]);
    EXPECT_LT(cookies[1], cookies[2]);

    // The operation made its change: the sink's failure does not make it fail.
    ComPtr<IPort> port;
    EXPECT_EQ(controller->ConnectPort(4, port.put()), S_OK);
    EXPECT_TRUE(port);
    raw->FireParameterChanged(nullptr);
    raw->FireAmplifierOff(nullptr);
    EXPECT_THAT(
        calls, ::testing::ElementsAre("first: OnPortHasConnected 4", "second: OnPortHasConnected 4",
                                      "third: OnPortHasConnected 4", "first: OnParameterChanged",
                                      "second: OnParameterChanged", "third: OnParameterChanged",
                                      "first: OnAmplifierOff", "second: OnAmplifierOff",
                                      "third: OnAmplifierOff"));
    // Each failure is in the message log.
    std::lock_guard lock(g_log.mutex);
    // Three events each met one failing sink, so there are three rows. The two sinks that returned
    // S_OK add none.
    ASSERT_EQ(g_log.rows.size(), 3u);
    EXPECT_EQ(g_log.rows[0].code, E_ABORT);
    EXPECT_THAT(g_log.rows[0].text, ::testing::HasSubstr("OnPortHasConnected"));
    EXPECT_THAT(g_log.rows[1].text, ::testing::HasSubstr("OnParameterChanged"));
    EXPECT_THAT(g_log.rows[2].text, ::testing::HasSubstr("OnAmplifierOff"));
}

TEST_F(Rv40ControllerTest, FanOutsGoToThePortsInAscendingNumber) {
    ComPtr<IController> controller = Create();
    ComPtr<IPort> port;
    // Connected out of order, so ascending calls cannot come from the order of connecting.
    for (LONG number : {9, 2, 5}) {
        ASSERT_EQ(controller->ConnectPort(number, port.put()), S_OK);
    }
    EXPECT_EQ(controller->SendChangedParameters(), S_OK);
    EXPECT_EQ(controller->CopySetupFromAmplifier(nullptr), S_OK);
    EXPECT_EQ(controller->CopySetupFromSetupFile(nullptr), S_OK);
    // Each of the three operations visits 2, 5 and 9 completely before the next one starts, which
    // gives nine entries.
    EXPECT_THAT(*ports.calls, ::testing::ElementsAre(2, 5, 9, 2, 5, 9, 2, 5, 9));
}

TEST_F(Rv40ControllerTest, TranslatesValueCodes) {
    ComPtr<IController> controller = Create();
    Variant null;
    null.vt = VT_NULL;
    Bstr byReference("A_O");
    BSTR referenced = byReference.get();
    VARIANT reference;
    VariantInit(&reference);
    // A by-reference text, as script clients may pass it. The variant only points at the local
    // BSTR, so both locals must live as long as it is used.
    reference.vt = VT_BSTR | VT_BYREF;
    reference.pbstrVal = &referenced;
    // Known codes become their display text, as G_3_16 becomes 10 dB and A_O becomes Off. An
    // unknown code such as XYZ comes back as it was given, a number becomes its digits, and a null
    // becomes an empty text instead of an error.
    const std::pair<Variant, const char*> cases[] = {
        {Variant("G_3_16"), "10 dB"},
        {Variant("V/P"), "V/Pa"},
        {Variant("XYZ"), "XYZ"},
        {Variant(std::int32_t{5}), "5"},
        {null, ""},
        {Variant(reference), "Off"},
        {Variant(""), ""},
    };
    for (const auto& [id, text] : cases) {
        Bstr result;
        ASSERT_EQ(controller->TranslateID(id, result.put()), S_OK) << text;
        EXPECT_EQ(result.utf8(), text);
    }
    // An object has no text form, so this fails instead of giving an empty result.
    Variant object(static_cast<IUnknown*>(controller.get()));
    Bstr result;
    EXPECT_TRUE(FAILED(controller->TranslateID(object, result.put())));
    EXPECT_EQ(LastError().second, "TQController.TranslateID");
    EXPECT_EQ(controller->TranslateID(Variant("G_1"), nullptr), E_POINTER);

    // Numbers become texts in the C locale.
    tq::test_support::CommaLocale comma;
    // The checks above have run by now; if no locale with a decimal comma can be set, just the
    // last check is skipped. With such a locale a careless conversion would give "0,1".
    if (auto reason = comma.enter()) {
        GTEST_SKIP() << *reason;
    }
    ASSERT_EQ(controller->TranslateID(Variant(0.1), result.put()), S_OK);
    EXPECT_EQ(result.utf8(), "0.1");
}

TEST_F(Rv40ControllerTest, ThroughItsDispatchInterfaceByName) {
    ComPtr<IController> controller = Create();
    // Does what a script host does: it looks up the name's identifier and then invokes it. The
    // name is copied first because GetIDsOfNames takes writable text. Automation expects arguments
    // in reverse order, which makes no difference here, as no call has more than one.
    auto call = [&](const char16_t* name, WORD flags, std::vector<Variant> args, VARIANT* result) {
        std::u16string text = name;
        LPOLESTR names[] = {text.data()};
        DISPID id = 0;
        EXPECT_EQ(controller->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(args.size()), 0};
        EXCEPINFO info{};
        UINT argErr = 0;
        HRESULT hr = controller->Invoke(id, IID_NULL, 0, flags, &params, result, &info, &argErr);
        // Frees the texts that a failed call may have left in the structure; the tests look at the
        // result code alone.
        tq::com::ClearExcepInfo(&info);
        return hr;
    };
    Variant result;
    // The name is in lower case and the number is a text: names are matched without regard to
    // case, and "7" is converted to the LONG the method takes.
    ASSERT_EQ(call(u"connectport", DISPATCH_METHOD, {Variant("7")}, &result), S_OK);
    ASSERT_EQ(result.vt, VT_DISPATCH);
    // Reading punkVal from a VT_DISPATCH result works because the union's pointers share their
    // storage and IDispatch derives from IUnknown.
    EXPECT_EQ(NumberOf(ComPtr<IPort>::query(result.punkVal).get()), 7);
    // A text that is no number is rejected while the arguments are converted, so the method does
    // not run and no port is added.
    EXPECT_EQ(call(u"ConnectPort", DISPATCH_METHOD, {Variant("seven")}, result.put()),
              DISP_E_TYPEMISMATCH);
    ASSERT_EQ(call(u"TranslateID", DISPATCH_METHOD, {Variant("G_100")}, result.put()), S_OK);
    EXPECT_EQ(Utf8FromBstr(result.bstrVal), "40 dB");
    ASSERT_EQ(call(u"Port", DISPATCH_PROPERTYGET, {Variant(std::int32_t{7})}, result.put()), S_OK);
    // Here the method itself runs and fails. Invoke reports that as DISP_E_EXCEPTION and not as
    // the E_FAIL a direct call returns.
    EXPECT_EQ(call(u"Port", DISPATCH_PROPERTYGET, {Variant(std::int32_t{8})}, result.put()),
              DISP_E_EXCEPTION);
    ASSERT_EQ(call(u"NumberOfPorts", DISPATCH_PROPERTYGET, {}, result.put()), S_OK);
    // Port 7 alone; the failed calls have left nothing behind.
    EXPECT_EQ(result.lVal, 1);
}

TEST_F(Rv40ControllerTest, ItsOtherInterfacesAndItsEnd) {
    ComPtr<IController> controller = Create();
    {
        ComPtr<ISetupFile> file;
        ASSERT_EQ(controller->CreateSetupFile(file.put()), S_OK);
        LONG count = -1;
        EXPECT_EQ(file->get_NumberOfAmplifiers(&count), S_OK);
        EXPECT_EQ(count, 0);
        auto classInfo = ComPtr<IProvideClassInfo>::query(controller.get());
        ASSERT_TRUE(classInfo);
        ComPtr<ITypeInfo> info;
        ASSERT_EQ(classInfo->GetClassInfo(info.put()), S_OK);
        Bstr name;
        // MEMBERID_NIL asks for the name of the described class itself instead of one of its
        // members.
        ASSERT_EQ(info->GetDocumentation(MEMBERID_NIL, name.put(), nullptr, nullptr, nullptr),
                  S_OK);
        EXPECT_EQ(name.utf8(), "TQController");
        auto support = ComPtr<ISupportErrorInfo>::query(controller.get());
        ASSERT_TRUE(support);
        EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IController), S_OK);
    }
    ComPtr<IPort> port;
    ASSERT_EQ(controller->ConnectPort(1, port.put()), S_OK);
    // Reuses the variable, so the test now holds port 2 alone and port 1 belongs to the
    // controller.
    ASSERT_EQ(controller->ConnectPort(2, port.put()), S_OK);
    // A port's references are the controller's: the port keeps it alive.
    controller.reset();
    EXPECT_EQ(ports.closed, 0);
    ComPtr<IController> back;
    ASSERT_EQ(port->get_Controller(back.put()), S_OK);
    // The reference just obtained has to go too, or releasing the port would not be the end of the
    // controller.
    back.reset();
    // This was the last reference to the controller through any of its objects. It closes both
    // ports, including port 1, which the test no longer held.
    port.reset();
    EXPECT_EQ(ports.closed, 2);
}

} // namespace
} // namespace tq::rv40data
