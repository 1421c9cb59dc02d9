/*
 * Checks ResultText in both of its cases: a table of known codes with their exact texts, and codes
 * without a text of their own, which give a fixed phrase followed by the number in hex.
 */
#include "com/result.h"

#include <gtest/gtest.h>

namespace {

TEST(ResultText, GivesTheStandardTexts) {
    const struct {
        HRESULT hr;
        const char* text;
    } rows[] = {
        {E_FAIL, "Unspecified error"},
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_INVALIDARG, "The parameter is incorrect."},
        {E_OUTOFMEMORY, "Not enough memory resources are available to complete this operation."},
        {E_NOINTERFACE, "No such interface supported"},
        {E_POINTER, "Invalid pointer"},
        {E_NOTIMPL, "Not implemented"},
        {DISP_E_TYPEMISMATCH, "Type mismatch."},
        {DISP_E_OVERFLOW, "Out of present range."},
        {DISP_E_EXCEPTION, "Exception occurred."},
        {DISP_E_UNKNOWNNAME, "Unknown name."},
        {DISP_E_MEMBERNOTFOUND, "Member not found."},
        {DISP_E_BADPARAMCOUNT, "Invalid number of parameters."},
        {DISP_E_PARAMNOTFOUND, "Parameter not found."},
        {DISP_E_BADINDEX, "Invalid index."},
        {REGDB_E_CLASSNOTREG, "Class not registered"},
        {CLASS_E_NOAGGREGATION, "Class does not support aggregation (or class object is remote)"},
        {CONNECT_E_NOCONNECTION, "There is no connection for this connection ID"},
    };
    for (const auto& row : rows) {
        // The hex flag affects only the failure message, where the code would otherwise appear as
        // a negative decimal.
        EXPECT_EQ(ResultText(row.hr), row.text) << std::hex << row.hr;
    }
}

TEST(ResultText, NamesOtherCodesInUpperCaseHex) {
    // These codes have the top bit set and do not fit a signed 32-bit HRESULT, hence the unsigned
    // literal and the cast.
    EXPECT_EQ(ResultText(static_cast<HRESULT>(0x80041234u)), "Unknown error 0x80041234");
    EXPECT_EQ(ResultText(static_cast<HRESULT>(0x8004ABCDu)), "Unknown error 0x8004ABCD");
    // The number is not padded to eight digits, and a code without the failure bit gets the same
    // phrase.
    EXPECT_EQ(ResultText(0x12), "Unknown error 0x12");
}

} // namespace
