// The library's entry points: the only symbols it exports.

#include "message_log.h"

#include "com/module.h"

namespace {

// Defined ahead of kClasses, which stores its address.
tq::com::ClassFactory g_messageLogFactory(&tq::com::CreatePlain<tq::msglog::CMessageLog>);

// The program ids, threading model and library id must agree with the values RegisterServer
// writes.
const tq::com::ServerClass kClasses[] = {
    {&g_messageLogFactory,
     {CLSID_MessageLog, "MessageLog Class", kMessageLogProgId, kMessageLogVersionIndependentProgId,
      "Apartment", LIBID_TQMESSAGELOGLib, false}},
};

const tq::com::TypeLibRegistration kTypeLib{LIBID_TQMESSAGELOGLib, "1.0",
                                            "TQMessageLog 1.0 Type Library"};

} // namespace

// Both tables have static storage, so these pointers stay valid while the library is loaded.
TQ_COM_SERVER_MODULE(kClasses, &kTypeLib)
