#include "method_guard.h"

#include "com/com_error.h"
#include "com/error_info.h"

#include <new>

namespace tq::rv40data {

HRESULT ReportCurrentFailure(const MethodName& method) noexcept {
    try {
        try {
            throw;
        } catch (const ModelError& e) {
            return ReportError(e.hr(), e.what(), method.iid, method.source);
        } catch (const ComError& e) {
            // what() is the callee's description, or the code's standard text without one.
            return ReportError(e.hr(), e.what(), method.iid, method.source);
        } catch (const std::bad_alloc&) {
            return ReportError(E_OUTOFMEMORY, ResultText(E_OUTOFMEMORY), method.iid, method.source);
        } catch (const std::exception& e) {
            return ReportError(E_UNEXPECTED, e.what(), method.iid, method.source);
        }
    } catch (...) {
        // Reporting itself ran out of memory, or an exception of no known kind.
        return E_UNEXPECTED;
    }
}

} // namespace tq::rv40data
