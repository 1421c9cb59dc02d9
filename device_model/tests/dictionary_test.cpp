// The dictionary file: its forms, the token translations, a missing or broken
// file, and the file the installation carries.

#include "dictionary.h"
#include "error_text.h"
#include "output_sensitivity.h"
#include "temp_folder.h"

#include "com/error_info.h"
#include "com/ptr.h"
#include "com/safearray.h"
#include "test_support/comma_locale.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tq::device_model {
namespace {

using testing::ErrorDescription;
using testing::TempFolder;
using tq::com::ComObject;

// A loaded dictionary, released with the test.
class Dictionary {
public:
    Dictionary() { EXPECT_EQ(ComObject<CDictionary>::CreateInstance(&object_), S_OK); }
    ~Dictionary() {
        if (object_ != nullptr) {
            object_->Release();
        }
    }
    // The raw pointer stands for one reference, which the destructor releases; a copy would
    // release it a second time.
    Dictionary(const Dictionary&) = delete;
    Dictionary& operator=(const Dictionary&) = delete;
    CDictionary* operator->() const { return object_; }

private:
    ComObject<CDictionary>* object_ = nullptr;
};

// A range as texts ("O", "10", ...) with its lower bound; "none" for a null array.
std::string Describe(SAFEARRAY* array) {
    // A null array means that there is no range, which is different from an array without
    // elements.
    if (array == nullptr) {
        return "none";
    }
    LONG lower = 0;
    LONG upper = 0;
    SafeArrayGetLBound(array, 1, &lower);
    SafeArrayGetUBound(array, 1, &upper);
    // The lower bound is part of the text because it tells the two forms apart: an interval starts
    // at 0 ("lb0: 1 10") and a list at 1 ("lb1: O OF X").
    std::string text = "lb" + std::to_string(lower) + ":";
    for (LONG i = lower; i <= upper; ++i) {
        Variant element;
        SafeArrayGetElement(array, &i, element.put());
        // An element that is not text appears as its type number, such as "vt5" for a double, so a
        // wrong element type shows up in the comparison.
        text += " " + (element.vt == VT_BSTR ? Utf8FromBstr(element.bstrVal)
                                             : "vt" + std::to_string(element.vt));
    }
    // Describe takes over the array and destroys it; the caller must not use it again.
    SafeArrayDestroy(array);
    return text;
}

std::string RangeOf(const std::shared_ptr<const DictionaryData>& data, RangeSection section,
                    const char* owner, const char* keyword) {
    ComPtr<IRangeCollection> ranges;
    // The collection takes a pointer to a mutable table, so the const of the shared data is cast
    // away here. The shared pointer keeps the table alive for as long as the collection holds it.
    EXPECT_EQ(ComObject<CRangeColl>::Create(
                  IRangeCollection::iid, ranges.putVoid(),
                  std::const_pointer_cast<RangeTable>(data->sections[static_cast<int>(section)])),
              S_OK);
    // Starting from a non-null marker proves that "none" comes from GetRange writing null itself,
    // not from an output left untouched.
    SAFEARRAY* array = reinterpret_cast<SAFEARRAY*>(1);
    EXPECT_EQ(ranges->GetRange(Bstr(owner).get(), Bstr(keyword).get(), &array), S_OK);
    return Describe(array);
}

TEST(DictionaryFile, RangeForms) {
    TempFolder folder;
    // The root element has an arbitrary name, and an <unknown> section gives C_L of C1 the bounds
    // 5 and 6. The expected "1 10" shows that this section is passed over. The second <transducer>
    // section adds P1 without dropping the owners of the first.
    const std::string path = folder.Write("zelka.xml", R"(<anything>
  <transducer>
    <owner ID="C1">
      <kw ID="C_L"><min>1</min><max>10</max></kw>
      <kw ID="I_F"><id>O</id><id>OF</id><id>X</id></kw>
      <kw ID="ONLY_MIN"><min>1</min></kw>
      <kw ID="BOTH"><id>A</id><min>1</min><max>2</max></kw>
      <kw ID="OTHER"><id>A</id><note>ignored</note></kw>
      <kw ID="TWICE"><id>first</id></kw>
      <kw ID="TWICE"><id>second</id></kw>
    </owner>
  </transducer>
  <unknown><owner ID="C1"><kw ID="C_L"><min>5</min><max>6</max></kw></owner></unknown>
  <transducer><owner ID="P1"><kw ID="C_L"><min>0</min><max>9</max></kw></owner></transducer>
</anything>)");
    Dictionary dictionary;
    ASSERT_EQ(dictionary->LoadFile(path), S_OK);
    const auto data = dictionary->data();
    const RangeSection t = RangeSection::Transducer;
    const struct {
        const char* name;
        const char* owner;
        const char* keyword;
        const char* range;
    } kCases[] = {
        {"interval", "C1", "C_L", "lb0: 1 10"},
        // Texts stay texts here; a boolean parameter makes "O" and "OF" booleans.
        {"list in file order", "C1", "I_F", "lb1: O OF X"},
        {"only a minimum", "C1", "ONLY_MIN", "none"},
        {"list and interval", "C1", "BOTH", "none"},
        {"other children ignored", "C1", "OTHER", "lb1: A"},
        {"the later of two wins", "C1", "TWICE", "lb1: second"},
        {"a repeated section adds owners", "P1", "C_L", "lb0: 0 9"},
        {"unknown keyword", "C1", "NONE", "none"},
        {"unknown owner type", "CC1", "C_L", "none"},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(RangeOf(data, t, c.owner, c.keyword), c.range) << c.name;
    }
    // C1 and C_L exist in the transducer section, so "none" here shows that sections are not mixed
    // in a lookup.
    EXPECT_EQ(RangeOf(data, RangeSection::Channel, "C1", "C_L"), "none") << "other section";
}

TEST(DictionaryFile, TranslateHitNumericAndMiss) {
    TempFolder folder;
    Dictionary dictionary;
    ASSERT_EQ(dictionary->LoadFile(folder.Write("zelka.xml", R"(<z>
  <dictionary>
    <entry ID="F_10K"><string>10 kHz</string></entry>
    <entry ID="O_S_1M"><numeric> -60 </numeric></entry>
    <entry ID="HALF"><numeric>0.5</numeric></entry>
    <entry ID="OTHER"><anything>text</anything></entry>
    <entry ID="F_10K"><string>ten kilohertz</string></entry>
    <other ID="SKIPPED"><string>x</string></other>
  </dictionary>
  <dictionary><entry ID="LATER"><string>second section</string></entry></dictionary>
</z>)")),
              S_OK);
    // The later F_10K entry wins, and the spaces around -60 do not matter. A token without an
    // entry comes back unchanged with S_OK: SKIPPED stands in an element that is not <entry>, and
    // f_10k differs from F_10K in case.
    const struct {
        const char16_t* token;
        VARTYPE vt;
        const char* text;
        double number;
    } kCases[] = {
        {u"F_10K", VT_BSTR, "ten kilohertz", 0},
        {u"O_S_1M", VT_R8, "", -60},
        {u"HALF", VT_R8, "", 0.5},
        {u"OTHER", VT_BSTR, "text", 0},
        {u"LATER", VT_BSTR, "second section", 0},
        {u"SKIPPED", VT_BSTR, "SKIPPED", 0},
        {u"f_10k", VT_BSTR, "f_10k", 0},
    };
    for (const auto& c : kCases) {
        Variant value;
        ASSERT_EQ(dictionary->Translate(Bstr(std::u16string_view(c.token)).get(), value.put()),
                  S_OK);
        // The type is asserted first because a VARIANT keeps its value in a union: reading bstrVal
        // from a double would treat its bits as a pointer.
        ASSERT_EQ(value.vt, c.vt) << Utf8FromUtf16(c.token);
        if (c.vt == VT_R8) {
            EXPECT_EQ(value.dblVal, c.number);
        } else {
            EXPECT_EQ(Utf8FromBstr(value.bstrVal), c.text);
        }
    }
    EXPECT_EQ(dictionary->Translate(Bstr("X").get(), nullptr), E_POINTER);
}

TEST(DictionaryFile, NumbersReadInTheCLocale) {
    tq::test_support::CommaLocale locale;
    // The test needs a locale with a decimal comma; on a machine where it cannot be entered, the
    // test is skipped with the reason instead of failing.
    if (auto why = locale.enter()) {
        GTEST_SKIP() << *why;
    }
    TempFolder folder;
    Dictionary dictionary;
    ASSERT_EQ(
        dictionary->LoadFile(folder.Write(
            "zelka.xml",
            R"(<z><dictionary><entry ID="HALF"><numeric>0.5</numeric></entry></dictionary></z>)")),
        S_OK);
    Variant value;
    ASSERT_EQ(dictionary->Translate(Bstr("HALF").get(), value.put()), S_OK);
    ASSERT_EQ(value.vt, VT_R8);
    // A conversion that followed the locale would stop at the point in "0.5" and give 0. Both the
    // load and the translation run with the comma locale in force.
    EXPECT_EQ(value.dblVal, 0.5);
}

TEST(DictionaryFile, MissingOrBrokenFiles) {
    TempFolder folder;
    // The result tells the kinds of failure apart: DISP_E_EXCEPTION for a file that cannot be read
    // or parsed, other codes for content that breaks a rule. One bad bound rejects a whole
    // interval: 1e10 is above 2147483647, and -40000 is below -32768 although 100 would fit.
    const struct {
        const char* name;
        const char* content; // null: no file
        HRESULT hr;
        const char* description;
    } kCases[] = {
        {"missing", nullptr, DISP_E_EXCEPTION, "Failed to open zelka.xml: "},
        {"not well formed", "<z><dictionary></z>", DISP_E_EXCEPTION, "Failed to open zelka.xml: "},
        {"entry without an element",
         R"(<z><dictionary><entry ID="A">text</entry></dictionary></z>)", E_POINTER,
         "zelka.xml: the entry A does not begin with an element"},
        {"entry without ID", R"(<z><dictionary><entry><string>x</string></entry></dictionary></z>)",
         DISP_E_TYPEMISMATCH, "zelka.xml: <entry> without the attribute ID"},
        {"owner without ID", R"(<z><channel><owner><kw ID="O_F"/></owner></channel></z>)",
         DISP_E_TYPEMISMATCH, "zelka.xml: <owner> without the attribute ID"},
        {"numeric that is no number",
         R"(<z><dictionary><entry ID="N"><numeric>ten</numeric></entry></dictionary></z>)",
         DISP_E_TYPEMISMATCH, "zelka.xml: the entry N is no number: ten"},
        // A clamp to such a bound would give a value the parameter cannot carry.
        {"interval wider than a 32-bit parameter",
         R"(<z><transducer><owner ID="C1"><kw ID="C_L"><min>1</min><max>1e10</max></kw>)"
         R"(</owner></transducer></z>)",
         DISP_E_OVERFLOW,
         "zelka.xml: the interval 1 to 1e10 of C_L does not fit its values (32-bit integers)"},
        {"interval wider than a 16-bit parameter",
         R"(<z><amplifier><owner ID="Zelka"><kw ID="D_C"><min>-40000</min><max>100</max></kw>)"
         R"(</owner></amplifier></z>)",
         DISP_E_OVERFLOW,
         "zelka.xml: the interval -40000 to 100 of D_C does not fit its values (16-bit "
         "integers)"},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // absent.xml is never written. Its message still begins with "Failed to open zelka.xml",
        // so that part is fixed text and only the path after it names the real file.
        const std::string path = c.content == nullptr ? folder.PathOf("absent.xml")
                                                      : folder.Write("zelka.xml", c.content);
        // A new object for each case keeps the outcome of one load from affecting the next.
        Dictionary dictionary;
        EXPECT_EQ(dictionary->LoadFile(path), c.hr);
        // The description is fetched right after the load, before another COM call can replace the
        // thread's error information.
        const std::string description = ErrorDescription();
        // rfind with position 0 can match only at the start, so this is a prefix test; the whole
        // description is printed when it fails.
        EXPECT_EQ(description.rfind(c.description, 0), 0u) << description;
        if (c.hr == DISP_E_EXCEPTION) {
            // The path and the parser's reason follow.
            EXPECT_NE(description.find(path), std::string::npos) << description;
            // The text must be longer than the prefix, the path and two separating characters
            // together, which shows that a reason follows without fixing the parser's wording.
            EXPECT_GT(description.size(), std::string(c.description).size() + path.size() + 2);
        }
    }
}

// Checks the real file against the keywords the model relies on. A range removed from the file, or
// a new input type left out of it, shows up here and not first in use.
TEST(DictionaryFile, TheInstalledFileHasARangeForEveryParameter) {
    Dictionary dictionary;
    ASSERT_EQ(dictionary->LoadFile(DictionaryPath()), S_OK) << ErrorDescription();
    const auto data = dictionary->data();
    EXPECT_EQ(RangeOf(data, RangeSection::Amplifier, "Zelka", "D_C"), "lb0: 0 100");
    EXPECT_EQ(RangeOf(data, RangeSection::Amplifier, "Zelka", "D_B_L"), "lb1: O OF");
    // Each type is tried as it stands and with the suffix _L. The test on "CC1" further down is a
    // prefix test, so CC1 and CC1_L must both have an LU_V range and the other six must have none.
    for (const char* type : {"C1", "P1", "CC1", "I1", "C1_L", "P1_L", "CC1_L", "I1_L"}) {
        SCOPED_TRACE(type);
        for (const char* keyword : {"O_F", "L_F_L", "U_F_L"}) {
            EXPECT_NE(RangeOf(data, RangeSection::Channel, type, keyword), "none") << keyword;
        }
        for (const char* keyword :
             {"T_S", "T_S_Units", "SUP", "C_L", "I_F", "A_C", "C_I_C", "C_I_F", "M_I_F"}) {
            EXPECT_NE(RangeOf(data, RangeSection::Transducer, type, keyword), "none") << keyword;
        }
        // The lumivo voltage is a setting of constant-current inputs only.
        EXPECT_EQ(RangeOf(data, RangeSection::Transducer, type, "LU_V") != "none",
                  std::string_view(type).starts_with("CC1"));
    }
    EXPECT_EQ(RangeOf(data, RangeSection::AuxFilter, "NO AUX MOUNTED", "A_F"), "lb1: A_O");
    // The bound is inclusive: AUX0 to AUX14, fifteen owners. The state without a module has an
    // owner of its own, whose list holds the single token A_O.
    for (int module = 0; module <= 14; ++module) {
        const std::string owner = "AUX" + std::to_string(module);
        EXPECT_NE(RangeOf(data, RangeSection::AuxFilter, owner.c_str(), "A_F"), "none") << owner;
    }
    // Every output sensitivity token, in both forms, translates to its level.
    for (LONG level = kLowestOutputSensitivity; level <= kHighestOutputSensitivity; level += 10) {
        const std::u16string token(OutputSensitivityToken(level));
        // substr(4) drops the leading "O_S_", so O_S_1M is also tried as OUTPUT_SENS_1M. Both
        // spellings need an entry, because a missing one would come back as text and fail the type
        // check.
        for (std::u16string form : {token, u"OUTPUT_SENS_" + token.substr(4)}) {
            Variant value;
            ASSERT_EQ(dictionary->Translate(Bstr(form).get(), value.put()), S_OK);
            ASSERT_EQ(value.vt, VT_R8) << Utf8FromUtf16(form);
            // Whole levels of this kind are exact as doubles, so the comparison needs no
            // tolerance.
            EXPECT_EQ(value.dblVal, level) << Utf8FromUtf16(form);
        }
    }
}

} // namespace
} // namespace tq::device_model
