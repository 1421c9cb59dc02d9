// The objects of the amplifier tree as COM objects: what they answer to
// QueryInterface, whose count their references move, the implementation
// query, error information, the event fan-out and late binding.

#include "model_fixture.h"
#include "parameter_kinds.h"

#include "com/dispatch.h"
#include "com/enum_variant.h"
#include "com/error_info.h"

#include <gtest/gtest.h>

namespace tq::device_model {
namespace {

using testing::ErrorDescription;
using testing::ModelTest;

// The reference count of an object: one more and one less.
ULONG CountOf(IUnknown* object) {
    // Release returns the count that is left, so the pair yields the count that stood on entry and
    // changes nothing. The tests compare two such readings and do not rely on an absolute number.
    object->AddRef();
    return object->Release();
}

// True only when the query returns S_OK and also sets the pointer, so a success code with a null
// result counts as no. The reference gained is given back when found leaves scope, and a probe
// therefore does not disturb the counts compared elsewhere.
template <class I>
bool Answers(IUnknown* object) {
    ComPtr<I> found;
    return object->QueryInterface(uuidof<I>(), found.putVoid()) == S_OK && found;
}

// Adds nothing to ModelTest and serves to give these tests their own suite name. Each TEST_F
// starts with a two-channel amplifier on the recording port as number 3, with the fixture's sinks
// already advised.
class ObjectTest : public ModelTest {};

TEST_F(ObjectTest, InterfacesOfEveryClass) {
    // The amplifier answers for several interfaces that each have an IUnknown base, so the cast
    // through IAmplifier states which one is meant.
    ComPtr<IUnknown> amp(static_cast<IAmplifier*>(amp_));
    EXPECT_TRUE(Answers<IAmplifier>(amp.get()));
    EXPECT_TRUE(Answers<IDispatch>(amp.get()));
    EXPECT_TRUE(Answers<ISupportErrorInfo>(amp.get()));
    EXPECT_TRUE(Answers<IPersistXML>(amp.get()));
    EXPECT_TRUE(Answers<IPersistURL>(amp.get()));
    EXPECT_TRUE(Answers<IConnectionPointContainer>(amp.get()));
    EXPECT_FALSE(Answers<IParameterSink>(amp.get())) << "the server's own interface";
    EXPECT_FALSE(Answers<IChannel>(amp.get()));

    ComPtr<IChannel> channel;
    ASSERT_EQ(amp_->get_Channel(1, channel.put()), S_OK);
    ComPtr<ITransducer> transducer;
    ComPtr<IAuxFilter> aux;
    ASSERT_EQ(channel->get_Transducer(transducer.put()), S_OK);
    ASSERT_EQ(channel->get_AuxFilter(aux.put()), S_OK);
    // The three embedded objects must answer the same common set. They refuse IAmplifier although
    // they live inside the amplifier: if a channel handed out its owner's interface, the two would
    // count as one COM object, and the identity check further down would contradict it.
    for (IUnknown* object :
         {static_cast<IUnknown*>(channel.get()), static_cast<IUnknown*>(transducer.get()),
          static_cast<IUnknown*>(aux.get())}) {
        EXPECT_TRUE(Answers<IDispatch>(object));
        EXPECT_TRUE(Answers<ISupportErrorInfo>(object));
        EXPECT_TRUE(Answers<IPersistXML>(object));
        EXPECT_TRUE(Answers<IConnectionPointContainer>(object));
        EXPECT_FALSE(Answers<IAmplifier>(object)) << "never the owner's interfaces";
        EXPECT_FALSE(Answers<IPersistURL>(object));
    }
    EXPECT_TRUE(Answers<IChannel>(channel.get()));
    EXPECT_TRUE(Answers<ITransducer>(transducer.get()));
    EXPECT_TRUE(Answers<IAuxFilter>(aux.get()));

    // A parameter has no connection points of its own. Its changes are announced by its owner
    // together with the parameter's dispid, which is why the fixture puts its sinks on the owners.
    ComPtr<IParameter> parameter = Param(1, kSupply);
    EXPECT_TRUE(Answers<IDispatch>(parameter.get()));
    EXPECT_TRUE(Answers<ISupportErrorInfo>(parameter.get()));
    EXPECT_FALSE(Answers<IConnectionPointContainer>(parameter.get()));

    // Each object keeps its own identity; IUnknown is its first interface.
    ComPtr<IUnknown> a;
    // COM compares identity through the IUnknown pointers: equal pointers mean the same object.
    // Channel and transducer have to differ here even though both pass their references on to the
    // same amplifier.
    ComPtr<IUnknown> b;
    ASSERT_EQ(channel->QueryInterface(IID_IUnknown, a.putVoid()), S_OK);
    ASSERT_EQ(transducer->QueryInterface(IID_IUnknown, b.putVoid()), S_OK);
    EXPECT_NE(a.get(), b.get());
    EXPECT_EQ(a.get(), static_cast<IUnknown*>(static_cast<IChannel*>(channel.get())));

    // Errors are described for the dual interface and IPersistXML only.
    ComPtr<ISupportErrorInfo> support = ComPtr<ISupportErrorInfo>::query(channel.get());
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IChannel), S_OK);
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IPersistXML), S_OK);
    // S_FALSE is a success code too, so the exact comparison is needed; SUCCEEDED could not tell
    // "not supported" from "supported".
    EXPECT_EQ(support->InterfaceSupportsErrorInfo(IID_IAmplifier), S_FALSE);
}

TEST_F(ObjectTest, EmbeddedObjectsMoveOnlyTheAmplifiersCount) {
    IUnknown* amp = static_cast<IAmplifier*>(amp_);
    // The starting count is not 1, because the fixture keeps connection points of the tree in
    // advised_ besides its own reference. Differences from this reading are therefore what the
    // test checks.
    const ULONG before = CountOf(amp);
    {
        ComPtr<IChannel> channel;
        ASSERT_EQ(amp_->get_Channel(2, channel.put()), S_OK);
        ComPtr<ITransducer> transducer;
        ASSERT_EQ(channel->get_Transducer(transducer.put()), S_OK);
        ComPtr<IParameter> parameter;
        ASSERT_EQ(transducer->get_CableLength(parameter.put()), S_OK);
        // One reference each for channel, transducer and parameter. All three land on the
        // amplifier, so a client that holds nothing but a parameter still keeps the whole tree
        // alive.
        EXPECT_EQ(CountOf(amp), before + 3);
        ComPtr<IConnectionPointContainer> points =
            ComPtr<IConnectionPointContainer>::query(transducer.get());
        ComPtr<IConnectionPoint> point;
        ASSERT_EQ(points->FindConnectionPoint(IID_IParameterOwnerEvents, point.put()), S_OK);
        // The container pointer and the connection point add one each, which makes 3 + 2 = 5.
        EXPECT_EQ(CountOf(amp), before + 5);
        // Channel events belong to the channel, so the transducer has to refuse this interface
        // instead of handing out a point that would never fire.
        EXPECT_EQ(points->FindConnectionPoint(IID_IChannelEvents, point.put()),
                  CONNECT_E_NOCONNECTION);
    }
    // The pointers of the inner block are gone by now. A higher count would mean a leaked
    // reference, a lower one a Release too many, which could destroy the amplifier while a client
    // still uses it.
    EXPECT_EQ(CountOf(amp), before);
}

TEST_F(ObjectTest, EnumChannelsHoldsTheAmplifier) {
    IUnknown* amp = static_cast<IAmplifier*>(amp_);
    const ULONG before = CountOf(amp);
    ComPtr<IUnknown> unknown;
    ASSERT_EQ(amp_->get_EnumChannels(unknown.put()), S_OK);
    ComPtr<IEnumVARIANT> channels = ComPtr<IEnumVARIANT>::query(unknown.get());
    ASSERT_TRUE(channels);
    // Only growth is required, because the number of references the enumerator takes is its own
    // affair. What matters is that the amplifier cannot go away while the enumerator lives.
    EXPECT_GT(CountOf(amp), before);
    Variant items[4];
    ULONG fetched = 0;
    // Four items are asked for and two exist, so Next has to deliver what it has, report 2 in
    // fetched and return S_FALSE instead of S_OK.
    EXPECT_EQ(channels->Next(4, items, &fetched), S_FALSE);
    ASSERT_EQ(fetched, 2u) << "the amplifier's channel count, not its four channel objects";
    for (ULONG i = 0; i < fetched; ++i) {
        ASSERT_EQ(items[i].vt, VT_DISPATCH);
        ComPtr<IChannel> channel = ComPtr<IChannel>::query(items[i].pdispVal);
        ASSERT_TRUE(channel);
        LONG number = 0;
        ASSERT_EQ(channel->get_Number(&number), S_OK);
        // Channels are numbered from 1 and come in ascending order: item 0 is channel 1 and item 1
        // is channel 2.
        EXPECT_EQ(number, static_cast<LONG>(i + 1));
        // Each VT_DISPATCH item owns a reference that ends up on the amplifier. The array lives
        // until the end of the test, so without this the final count comparison would fail.
        items[i].clear();
    }
    // Both pointers refer to the enumerator, so both must be dropped before it lets go of the
    // amplifier.
    unknown.reset();
    channels.reset();
    EXPECT_EQ(CountOf(amp), before);
    EXPECT_EQ(amp_->get_EnumChannels(nullptr), E_POINTER);
}

TEST_F(ObjectTest, TheImplementationQueryNeverTakesAForeignObject) {
    // Our objects answer GUID_NULL with themselves and add no reference.
    IUnknown* amp = static_cast<IAmplifier*>(amp_);
    // Channel and transducer references are counted on the amplifier, so this one reading covers
    // the three successful queries below. A caller of ImplementationOf gets a borrowed pointer and
    // must not release it.
    const ULONG before = CountOf(amp);
    EXPECT_EQ(tq::com::ImplementationOf<CAmplifier>(amp), amp_);
    EXPECT_EQ(tq::com::ImplementationOf<CChannel>(static_cast<IChannel*>(&amp_->channel(1))),
              &amp_->channel(1));
    EXPECT_EQ(tq::com::ImplementationOf<CTransducer>(
                  static_cast<ITransducer*>(&amp_->channel(2).transducer())),
              &amp_->channel(2).transducer());
    EXPECT_EQ(CountOf(amp), before);
    // A channel is no amplifier, a parameter answers nothing for GUID_NULL.
    EXPECT_EQ(tq::com::ImplementationOf<CAmplifier>(static_cast<IChannel*>(&amp_->channel(1))),
              nullptr);
    // GUID_NULL is the private question behind ImplementationOf. A parameter does not know it and
    // answers as it would for an unknown interface.
    void* raw = nullptr;
    EXPECT_EQ(Param(1, kSupply)->QueryInterface(GUID_NULL, &raw), E_NOINTERFACE);

    // An object of another server that answers GUID_NULL with anything is refused.
    class Foreign : public IAmplifier {
    public:
        // Like our own objects, this one answers GUID_NULL with S_OK, a non-null pointer and no
        // added reference. The refusal therefore cannot rest on the result code; taking the
        // pointer for a CAmplifier would read memory of a quite different layout.
        HRESULT QueryInterface(REFIID iid, void** out) override {
            *out = iid == GUID_NULL ? this : nullptr;
            return iid == GUID_NULL ? S_OK : E_NOINTERFACE;
        }
        // The object lives on the stack, so the counts are fixed numbers and a Release does not
        // destroy it.
        ULONG AddRef() override { return 2; }
        ULONG Release() override { return 1; }
        // The rest is never called.
        HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
        HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
        HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
        HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                       UINT*) override {
            return E_NOTIMPL;
        }
        HRESULT get_PolarisedSupply(IParameter**) override { return E_NOTIMPL; }
        HRESULT get_DisplayContrast(IParameter**) override { return E_NOTIMPL; }
        HRESULT get_DisplayBackLighting(IParameter**) override { return E_NOTIMPL; }
        HRESULT get_Type(BSTR*) override { return E_NOTIMPL; }
        HRESULT get_Channel(LONG, IChannel**) override { return E_NOTIMPL; }
        HRESULT get_Serial(LONG*) override { return E_NOTIMPL; }
        HRESULT get_NumberOfChannels(LONG*) override { return E_NOTIMPL; }
        HRESULT SendChangedParameters() override { return E_NOTIMPL; }
        HRESULT ApplyTranducerID() override { return E_NOTIMPL; }
        HRESULT SwitchToZelkaPeakMeter() override { return E_NOTIMPL; }
        HRESULT RecallWork() override { return E_NOTIMPL; }
        HRESULT get_Monitoring(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT put_Monitoring(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT StoreSetup(LONG) override { return E_NOTIMPL; }
        HRESULT RecallSetup(LONG, VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT RecallFactorySetup(VARIANT_BOOL) override { return E_NOTIMPL; }
        HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
        HRESULT CopySetupFromSetupFile(ISetupFile*) override { return E_NOTIMPL; }
        HRESULT get_EnumChannels(IUnknown**) override { return E_NOTIMPL; }
        HRESULT get_Port(IPort**) override { return E_NOTIMPL; }
        HRESULT get_IsOnline(VARIANT_BOOL*) override { return E_NOTIMPL; }
        HRESULT get_DaisyChainNumber(LONG*) override { return E_NOTIMPL; }
        HRESULT get_TQTypeNo(BSTR*) override { return E_NOTIMPL; }
        HRESULT put_TQTypeNo(BSTR) override { return E_NOTIMPL; }
    } foreign;
    EXPECT_EQ(tq::com::ImplementationOf<CAmplifier>(&foreign), nullptr);
    // Clears the thread's error object first, so the description read below must come from the
    // copy call and not from an earlier failure.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(amp_->CopySetupFromAmplifier(&foreign), DISP_E_EXCEPTION);
    EXPECT_EQ(ErrorDescription(), "Amplifier reference is invalid.");
    // A null source is refused with the same code as a foreign one.
    EXPECT_EQ(amp_->CopySetupFromAmplifier(nullptr), DISP_E_EXCEPTION);
}

TEST_F(ObjectTest, AFailingSinkEndsTheFanOut) {
    ComPtr<IParameter> supply = Param(1, kSupply);
    // A second sink on the transducer, behind the fixture's one.
    std::vector<std::string> later;
    // The vector and this mutex are declared before held, so they are destroyed after it, and the
    // sink's pointers to them stay valid for as long as the test holds the sink.
    std::mutex laterMutex;
    auto* second = new tq::com::ComObject<testing::RecordingSink>("second", &later, &laterMutex);
    ComPtr<IUnknown> held(static_cast<IParameterOwnerEvents*>(second));
    DWORD cookie = 0;
    ASSERT_EQ(amp_->channel(1).transducer().ownerEvents().Advise(held.get(), &cookie), S_OK);

    // The index follows the order of the Watch calls in SetUp: 0 is the amplifier, 1 channel 1, 2
    // its transducer. Reordering those calls would silently make another sink fail here.
    sinks_[2]->result = E_ACCESSDENIED; // the fixture's sink on transducer 1
    // Sinks are told after the value has been stored, so put_Value returns the sink's error
    // although the write has taken effect. A caller must not read this failure as "nothing
    // changed".
    EXPECT_EQ(supply->put_Value(Variant(u"S_40V")), E_ACCESSDENIED);
    EXPECT_EQ(Text(supply), "S_40V") << "the write stays";
    EXPECT_EQ(State(supply), PARAMETER_CHANGED);
    EXPECT_TRUE(later.empty()) << "later sinks are not called";
    sinks_[2]->result = S_OK;
    EXPECT_EQ(supply->put_Value(Variant(u"S_4MA")), S_OK);
    // One entry, from the second write; the first write never got past the failing sink. 502 is
    // the dispid of the supply.
    EXPECT_EQ(later, std::vector<std::string>{"second 502"});
    // This sink is not in advised_, so TearDown would not remove it. It must leave the connection
    // point before the local vector and mutex it writes to are gone.
    amp_->channel(1).transducer().ownerEvents().Unadvise(cookie);
}

// Late binding through the tables: a property put, a typed argument and counts.
TEST_F(ObjectTest, InvokeByName) {
    // GetIDsOfNames takes pointers to writable text, hence the copy of the name. A failed lookup
    // is reported by the EXPECT, and id then normally remains DISPID_UNKNOWN.
    auto idOf = [](IDispatch* object, const char16_t* name) {
        std::u16string text(name);
        LPOLESTR names[] = {text.data()};
        DISPID id = DISPID_UNKNOWN;
        EXPECT_EQ(object->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
        return id;
    };
    ComPtr<IParameter> correction = Param(1, kApplicationCorrection);
    IDispatch* dispatch = correction.get();

    Variant written(u"20 dB");
    // In a property put the new value is a named argument with the id DISPID_PROPERTYPUT, so the
    // DISPPARAMS below count one argument and one name.
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS put{&written, &named, 1, 1};
    EXPECT_EQ(dispatch->Invoke(idOf(dispatch, u"Value"), IID_NULL, 0, DISPATCH_PROPERTYPUT, &put,
                               nullptr, nullptr, nullptr),
              S_OK);
    Variant result;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // The name is in lower case this time: member names are looked up without regard to case.
    ASSERT_EQ(dispatch->Invoke(idOf(dispatch, u"value"), IID_NULL, 0, DISPATCH_PROPERTYGET, &none,
                               result.put(), nullptr, nullptr),
              S_OK);
    ASSERT_EQ(result.vt, VT_R8);
    // The text was turned into a factor when it was written: 20 dB is 10^(20/20) = 10, and it
    // comes back as a double.
    EXPECT_DOUBLE_EQ(result.dblVal, 10.0);

    IDispatch* amplifier = static_cast<IAmplifier*>(amp_);
    const DISPID store = idOf(amplifier, u"StoreSetup");
    Variant text(u"two");
    DISPPARAMS wrongType{&text, nullptr, 1, 0};
    // Starts at 99 so that the 0 expected below proves Invoke wrote the index of the bad argument.
    UINT argErr = 99;
    EXPECT_EQ(amplifier->Invoke(store, IID_NULL, 0, DISPATCH_METHOD, &wrongType, nullptr, nullptr,
                                &argErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(
        amplifier->Invoke(store, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
        DISP_E_BADPARAMCOUNT);
    // The text "2" converts to the LONG that StoreSetup takes, while "two" above did not. The line
    // goes out for amplifier 3 with channel 0, which stands for the amplifier itself.
    Variant two(u"2");
    DISPPARAMS right{&two, nullptr, 1, 0};
    port_.TakeLines();
    EXPECT_EQ(
        amplifier->Invoke(store, IID_NULL, 0, DISPATCH_METHOD, &right, nullptr, nullptr, nullptr),
        S_OK);
    EXPECT_EQ(port_.TakeLines(), std::vector<std::string>{"3 0 S_S_U 2"});

    // A failure with a description reaches the caller through EXCEPINFO.
    Variant index(std::int32_t{9});
    DISPPARAMS channelArgs{&index, nullptr, 1, 0};
    EXCEPINFO error{};
    EXPECT_EQ(amplifier->Invoke(idOf(amplifier, u"Channel"), IID_NULL, 0, DISPATCH_PROPERTYGET,
                                &channelArgs, result.put(), &error, nullptr),
              DISP_E_EXCEPTION);
    // Invoke itself returns DISP_E_EXCEPTION; the method's own error code travels in scode and its
    // text in bstrDescription.
    EXPECT_EQ(error.scode, E_INVALIDARG);
    EXPECT_EQ(Utf8FromBstr(error.bstrDescription), "Index out of range");
    // The strings in an EXCEPINFO belong to the caller, so they are freed here, after the
    // comparison.
    tq::com::ClearExcepInfo(&error);
}

// A port that only records its probes.
class ProbeOnly : public tq::com::DispatchImpl<IPort, kIPortTable> {
public:
    using Interfaces = tq::com::InterfaceList<IPort, IDispatch>;
    // Keeps the flag as a VARIANT_BOOL, just as Invoke passed it, so the test can compare with
    // VARIANT_TRUE and VARIANT_FALSE themselves.
    HRESULT Probe(VARIANT_BOOL wait) override {
        waits.push_back(wait);
        return S_OK;
    }
    HRESULT get_Amplifier(LONG, IAmplifier**) override { return E_NOTIMPL; }
    HRESULT get_NumberOfAmplifiers(LONG*) override { return E_NOTIMPL; }
    HRESULT get_Number(LONG*) override { return E_NOTIMPL; }
    HRESULT SendChangedParameters() override { return E_NOTIMPL; }
    HRESULT RecallWork() override { return E_NOTIMPL; }
    HRESULT PowerOn(LONG) override { return E_NOTIMPL; }
    HRESULT PowerOff() override { return E_NOTIMPL; }
    HRESULT get_Monitoring(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_Monitoring(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_EnumAmplifiers(IUnknown**) override { return E_NOTIMPL; }
    HRESULT CopySetupFromAmplifier(IAmplifier*) override { return E_NOTIMPL; }
    HRESULT CopySetupFromSetupFile(ISetupFile*) override { return E_NOTIMPL; }
    std::vector<VARIANT_BOOL> waits;
};

// The optional argument of the port's Probe, left out, is false.
TEST(Invoke, AnOptionalArgumentLeftOut) {
    ComPtr<tq::com::ComObject<ProbeOnly>> port;
    ASSERT_EQ(tq::com::ComObject<ProbeOnly>::CreateInstance(port.put()), S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // Calls by number instead of by name; 3 is the dispid under which the table lists Probe.
    EXPECT_EQ(port->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
    Variant yes(true);
    DISPPARAMS one{&yes, nullptr, 1, 0};
    EXPECT_EQ(port->Invoke(3, IID_NULL, 0, DISPATCH_METHOD, &one, nullptr, nullptr, nullptr), S_OK);
    // One entry per call, in order. An omitted optional argument arrives as VARIANT_FALSE, whereas
    // StoreSetup without its required argument fails with DISP_E_BADPARAMCOUNT.
    EXPECT_EQ(port->waits, (std::vector<VARIANT_BOOL>{VARIANT_FALSE, VARIANT_TRUE}));
}

} // namespace
} // namespace tq::device_model
