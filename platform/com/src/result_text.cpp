/*
 * Turns a result code into English text by searching a constant table from the front, and falls
 * back to the code in hexadecimal. The search compares whole codes, success codes included, so a
 * code without an entry of its own is shown as a number. Nothing is changed between calls, so they
 * may run on several threads at once and in any order.
 */
#include "com/result.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

// Pairs a code with a view of its text. The views refer to string literals, which live as long as
// the program, so the table owns no memory.
struct ResultEntry {
    HRESULT hr;
    std::string_view text;
};

// The platform's standard descriptions. SELFREG_E_* share their values with
// CONNECT_E_*; the connection-point texts are the ones callers meet here.
constexpr std::array kResultTexts{
    ResultEntry{S_OK, "The operation completed successfully."},
    ResultEntry{S_FALSE, "Incorrect function."},
    ResultEntry{E_UNEXPECTED, "Catastrophic failure"},
    ResultEntry{E_NOTIMPL, "Not implemented"},
    ResultEntry{E_NOINTERFACE, "No such interface supported"},
    ResultEntry{E_POINTER, "Invalid pointer"},
    ResultEntry{E_ABORT, "Operation aborted"},
    ResultEntry{E_FAIL, "Unspecified error"},
    ResultEntry{E_ACCESSDENIED, "Access is denied."},
    ResultEntry{E_HANDLE, "The handle is invalid."},
    ResultEntry{E_OUTOFMEMORY,
                "Not enough memory resources are available to complete this operation."},
    ResultEntry{E_INVALIDARG, "The parameter is incorrect."},
    ResultEntry{DISP_E_UNKNOWNINTERFACE, "Unknown interface."},
    ResultEntry{DISP_E_MEMBERNOTFOUND, "Member not found."},
    ResultEntry{DISP_E_PARAMNOTFOUND, "Parameter not found."},
    ResultEntry{DISP_E_TYPEMISMATCH, "Type mismatch."},
    ResultEntry{DISP_E_UNKNOWNNAME, "Unknown name."},
    ResultEntry{DISP_E_NONAMEDARGS, "No named arguments."},
    ResultEntry{DISP_E_BADVARTYPE, "Bad variable type."},
    ResultEntry{DISP_E_EXCEPTION, "Exception occurred."},
    ResultEntry{DISP_E_OVERFLOW, "Out of present range."},
    ResultEntry{DISP_E_BADINDEX, "Invalid index."},
    ResultEntry{DISP_E_UNKNOWNLCID, "Unknown language."},
    ResultEntry{DISP_E_ARRAYISLOCKED, "Memory is locked."},
    ResultEntry{DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
    ResultEntry{DISP_E_PARAMNOTOPTIONAL, "Parameter not optional."},
    ResultEntry{DISP_E_BADCALLEE, "Invalid callee."},
    ResultEntry{DISP_E_NOTACOLLECTION, "Does not support a collection."},
    ResultEntry{DISP_E_DIVBYZERO, "Division by zero."},
    ResultEntry{CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is "
                                       "remote)"},
    ResultEntry{CLASS_E_CLASSNOTAVAILABLE, "ClassFactory cannot supply requested class"},
    ResultEntry{REGDB_E_READREGDB, "Could not read key from registry"},
    ResultEntry{REGDB_E_WRITEREGDB, "Could not write key to registry"},
    ResultEntry{REGDB_E_KEYMISSING, "Could not find the key in the registry"},
    ResultEntry{REGDB_E_CLASSNOTREG, "Class not registered"},
    ResultEntry{REGDB_E_IIDNOTREG, "Interface not registered"},
    ResultEntry{CO_E_CLASSSTRING, "Invalid class string"},
    ResultEntry{CO_E_DLLNOTFOUND, "DLL for class not found"},
    ResultEntry{CO_E_ERRORINDLL, "Error in the DLL"},
    ResultEntry{CONNECT_E_NOCONNECTION, "There is no connection for this connection ID"},
    ResultEntry{CONNECT_E_ADVISELIMIT,
                "This implementation's limit for advisory connections has been reached"},
    ResultEntry{CONNECT_E_CANNOTCONNECT, "Connection attempt failed"},
    ResultEntry{CONNECT_E_OVERRIDDEN, "Must use a derived interface to connect"},
};

} // namespace

// The first entry with an equal code wins, so for codes that share a value a second entry would
// never be reached. The result is a string of its own and doesn't refer to the table.
std::string ResultText(HRESULT hr) {
    for (const auto& entry : kResultTexts) {
        if (entry.hr == hr) {
            return std::string(entry.text);
        }
    }
    // "Unknown error 0x%0lX": upper-case hex of the unsigned code, no padding.
    char hex[16];
    // The cast to unsigned keeps a failure code, which is negative as an HRESULT, from being
    // written with a minus sign. Thirty-two bits need at most eight hex digits, so the buffer
    // can't be too small and the error code needs no check.
    const auto end = std::to_chars(hex, hex + sizeof hex, static_cast<std::uint32_t>(hr), 16).ptr;
    std::string text = "Unknown error 0x";
    for (const char* p = hex; p != end; ++p) {
        // to_chars writes the digits above nine in lower case, so 0x8007001F arrives as "8007001f"
        // and leaves as "Unknown error 0x8007001F". Decimal digits pass unchanged.
        text += (*p >= 'a' && *p <= 'f') ? static_cast<char>(*p - 'a' + 'A') : *p;
    }
    return text;
}
