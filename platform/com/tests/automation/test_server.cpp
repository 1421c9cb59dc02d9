// A small in-process server: one class that can be aggregated, registered
// with version-independent identifiers, and one that cannot, without them.

#include "test_server.h"

#include "com/com.h"
#include "com/module.h"

namespace {

using tq::com::MakeThunk;
using tq::com::MemberKind;

inline constexpr tq::com::DispatchMember kWidgetMembers[] = {
    {"Number", 1, MemberKind::PropertyGet, MakeThunk<&IWidget::get_Number>(), "property Number"},
};
inline constexpr tq::com::DispatchTable kWidgetTable{"IWidget", "IWidget Interface",
                                                     kWidgetMembers};

// N makes two distinct classes from one body, and get_Number returns it, so a caller can tell
// which class was created.
template <LONG N>
class Widget : public tq::com::DispatchImpl<IWidget, kWidgetTable> {
public:
    using Interfaces = tq::com::InterfaceList<IWidget, IDispatch>;
    HRESULT get_Number(LONG* number) override {
        // Checked before the write, so a null pointer gives an error code instead of a crash.
        if (number == nullptr) {
            return E_POINTER;
        }
        *number = N;
        return S_OK;
    }
};

// The class list below stores the addresses of these factories, so they must have static storage.
tq::com::ClassFactory widgetFactory(&tq::com::CreateAggregatable<Widget<1>>);
tq::com::ClassFactory gadgetFactory(&tq::com::CreatePlain<Widget<2>>);

// Widget has a versioned identifier and a version-independent one; Gadget passes nullptr for the
// second.
const tq::com::ServerClass kClasses[] = {
    {&widgetFactory,
     {kWidgetClsid, "Widget Class", "TestServer.Widget.1", "TestServer.Widget", "Free", kTestLibid,
      true}},
    {&gadgetFactory, {kGadgetClsid, "Gadget", "TestServer.Gadget", nullptr, "Free", kTestLibid}},
};

const tq::com::TypeLibRegistration kTypeLib{kTestLibid, "1.0", "TestServer 1.0 Type Library"};

} // namespace

TQ_COM_SERVER_MODULE(kClasses, &kTypeLib)
