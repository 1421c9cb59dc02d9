/*
 * Reads zelka.xml into two kinds of data: translations of tokens, and permitted ranges by section,
 * owner type and keyword. A CDictionary collects them while loading and then forms a
 * DictionaryData snapshot. One snapshot is current for the whole module, guarded by a mutex; it is
 * loaded on first demand or replaced by a successful Load. Readers hold it by shared pointer, so
 * replacing it does not disturb them. Inside the loaders errors are thrown as ComError and turned
 * into results by GuardComMethod.
 */
#include "dictionary.h"

#include "parameter_kinds.h"
#include "parameter_text.h"

#include "com/array_elements.h"
#include "com/com_error.h"
#include "com/error_info.h"
#include "com/registration.h"
#include "com/safearray.h"
#include "xml/attribute_readers.h"

#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>

namespace tq::device_model {
namespace {

// A local static is built on first use, so the mutex is ready even for a call made during the
// start-up of another source file.
std::mutex& CurrentMutex() {
    static std::mutex m;
    return m;
}

// tried records that loading was attempted, so that a missing or broken file is not read again for
// every caller.
struct Current {
    std::shared_ptr<const DictionaryData> data;
    bool tried = false;
};

// Hands out shared state without locking; callers must hold CurrentMutex for as long as they use
// the reference.
Current& CurrentState() {
    static Current current;
    return current;
}

// Reports a missing attribute by throwing, so it may be called only below a GuardComMethod.
std::u16string AttributeText(const tq::xml::XmlElement& element, const char* name) {
    std::optional<std::string> text = tq::xml::AttributeText(element, name);
    if (!text) {
        throw ComError(ReportError(DISP_E_TYPEMISMATCH,
                                   std::string("zelka.xml: <") + element.TagName() +
                                       "> without the attribute " + name,
                                   GUID_NULL));
    }
    return Utf16FromUtf8(*text);
}

using tq::xml::ChildElements;

// The result indexes both ranges_ and the sections of the snapshot. -1 marks an element that is no
// range section, which the loader passes over.
int SectionIndex(std::string_view name) {
    if (name == "amplifier") {
        return static_cast<int>(RangeSection::Amplifier);
    }
    if (name == "channel") {
        return static_cast<int>(RangeSection::Channel);
    }
    if (name == "transducer") {
        return static_cast<int>(RangeSection::Transducer);
    }
    if (name == "auxfilter") {
        return static_cast<int>(RangeSection::AuxFilter);
    }
    return -1;
}

// An interval that an integer parameter is held within has to fit the parameter's type:
// the clamp would give a value that the type cannot carry.
void CheckIntervalFits(std::u16string_view keyword, const std::u16string& minimum,
                       const std::u16string& maximum) {
    // Unknown keywords, parameters that are not clamped and types other than the two integers need
    // no check and are accepted.
    const ParameterKind* kind = FindKind(keyword);
    if (kind == nullptr || !kind->clamped ||
        (kind->type != ValueType::Int16 && kind->type != ValueType::Int32)) {
        return;
    }
    const bool wide = kind->type == ValueType::Int32;
    // A double holds every 32-bit integer exactly, so the comparison is exact at the limits too.
    const double lowest =
        wide ? std::numeric_limits<std::int32_t>::min() : std::numeric_limits<std::int16_t>::min();
    const double highest =
        wide ? std::numeric_limits<std::int32_t>::max() : std::numeric_limits<std::int16_t>::max();
    for (const std::u16string* bound : {&minimum, &maximum}) {
        // A bound that is no number holds nothing: the parameter is not clamped.
        std::optional<double> number = RangeNumber(*bound);
        // For a 16-bit parameter the interval 0 to 40000 fails, as 40000 is above 32767; for a
        // 32-bit one it passes.
        if (number && (*number < lowest || *number > highest)) {
            throw ComError(ReportError(DISP_E_OVERFLOW,
                                       "zelka.xml: the interval " + Utf8FromUtf16(minimum) +
                                           " to " + Utf8FromUtf16(maximum) + " of " +
                                           Utf8FromUtf16(keyword) + " does not fit its values (" +
                                           (wide ? "32" : "16") + "-bit integers)",
                                       GUID_NULL));
        }
    }
}

// A data file that is missing or broken: the path and the parser's reason.
HRESULT OpenFailure(const std::string& path, const std::string& reason) {
    return ReportError(0, "Failed to open zelka.xml: " + path + ": " + reason, GUID_NULL);
}

} // namespace

// Fills the table in place: owner type, then keyword, then an optional range. It adds to what is
// there, and a keyword that appears again for the same owner replaces the earlier entry.
HRESULT CRangeColl::Load(tq::xml::XmlElement* section) {
    if (section == nullptr) {
        return E_POINTER;
    }
    return GuardComMethod([&] {
        for (const tq::xml::XmlElement& ownerElement : ChildElements(*section)) {
            // Creates the owner's entry if needed, so two elements with the same ID are merged
            // into one.
            auto& keywords = (*table_)[AttributeText(ownerElement, "ID")];
            for (const tq::xml::XmlElement& keywordElement : ChildElements(ownerElement)) {
                const std::u16string keyword = AttributeText(keywordElement, "ID");
                std::vector<std::u16string> list;
                std::optional<std::u16string> minimum;
                std::optional<std::u16string> maximum;
                for (const tq::xml::XmlElement& valueElement : ChildElements(keywordElement)) {
                    const std::string name = valueElement.TagName();
                    std::u16string text = Utf16FromUtf8(valueElement.Text());
                    if (name == "id") {
                        list.push_back(std::move(text));
                    } else if (name == "min") {
                        minimum = std::move(text);
                    } else if (name == "max") {
                        maximum = std::move(text);
                    }
                }
                std::optional<ParameterRange> range;
                // Bounds 0 and 100 become an array starting at 0 with the values "0" and "100";
                // three id elements become a list numbered 1 to 3. The lower bound thus tells a
                // reader which kind it has. A single bound, a mixture or no values at all leaves
                // the range empty.
                if (minimum && maximum && list.empty()) {
                    CheckIntervalFits(keyword, *minimum, *maximum);
                    range = ParameterRange{0, {*minimum, *maximum}};
                } else if (!minimum && !maximum && !list.empty()) {
                    range = ParameterRange{1, std::move(list)};
                }
                // Stored even when empty: the keyword is then known but has no range, and GetRange
                // treats it like an unknown one.
                keywords[keyword] = std::move(range);
            }
        }
        return S_OK;
    });
}

// An unknown owner type, an unknown keyword and a keyword without a range all give S_OK with a
// null array, so callers must test the pointer and not just the result.
HRESULT CRangeColl::GetRange(BSTR ownerType, BSTR keyword, SAFEARRAY** range) {
    if (range == nullptr) {
        return E_POINTER;
    }
    *range = nullptr;
    auto owner = table_->find(std::u16string(BstrView(ownerType)));
    if (owner == table_->end()) {
        return S_OK;
    }
    auto entry = owner->second.find(std::u16string(BstrView(keyword)));
    if (entry == owner->second.end() || !entry->second) {
        return S_OK;
    }
    return GuardComMethod([&] {
        *range = tq::com::TextArray(entry->second->lowerBound, entry->second->values);
        return S_OK;
    });
}

// The first caller loads the file while holding the mutex, so others arriving meanwhile wait and
// get the same data. The result is null when loading failed, and stays null until
// PublishDictionary supplies data.
std::shared_ptr<const DictionaryData> CurrentDictionary() {
    std::lock_guard lock(CurrentMutex());
    Current& current = CurrentState();
    if (!current.data && !current.tried) {
        // Set before the attempt, so that it counts however the attempt ends.
        current.tried = true;
        tq::com::ComObject<CDictionary>* loader = nullptr;
        if (SUCCEEDED(tq::com::ComObject<CDictionary>::CreateInstance(&loader))) {
            // Not published from inside: the lock is held here.
            ComPtr<IErrorInfo> discarded;
            if (SUCCEEDED(loader->LoadFile(DictionaryPath()))) {
                current.data = loader->data();
            }
            // Fetching the thread's error object also clears it. A failed load is not reported to
            // the caller, so its description must not remain and be taken for that of some later
            // error.
            GetErrorInfo(0, discarded.put());
            loader->Release();
        }
    }
    return current.data;
}

// Replaces the current snapshot; readers that already hold the old one keep it alive until they
// let go. Takes the mutex itself, so it must not be called with that held.
void PublishDictionary(std::shared_ptr<const DictionaryData> data) {
    std::lock_guard lock(CurrentMutex());
    CurrentState().data = std::move(data);
    CurrentState().tried = true;
}

// Without a dictionary the result is S_OK and a null collection: ranges are then simply not
// available.
HRESULT CurrentRangeCollection(RangeSection section, IRangeCollection** ranges) {
    *ranges = nullptr;
    std::shared_ptr<const DictionaryData> data = CurrentDictionary();
    if (!data) {
        return S_OK;
    }
    // The view shares the table; nothing changes it any more.
    auto table = std::const_pointer_cast<RangeTable>(data->sections[static_cast<int>(section)]);
    return tq::com::ComObject<CRangeColl>::Create(
        IRangeCollection::iid, reinterpret_cast<void**>(ranges), std::move(table));
}

std::string DictionaryPath() {
    // The address of this very function identifies the module that contains it, so the file is
    // looked for beside the server and not beside the program that loaded it.
    const std::filesystem::path module =
        tq::com::ModulePathOf(reinterpret_cast<const void*>(&DictionaryPath));
    return (module.parent_path() / "zelka.xml").string();
}

CDictionary::CDictionary() {
    // One collection per section, in the order of the RangeSection values that SectionIndex
    // returns.
    for (auto& ranges : ranges_) {
        ranges = std::make_unique<EmbeddedRanges>(this);
    }
}

CDictionary::~CDictionary() = default;

HRESULT CDictionary::Translate(BSTR token, VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    return GuardComMethod([&] {
        // VariantCopy clears its destination first, so the caller's value, which may hold anything
        // on entry, has to be initialised before it.
        VariantInit(value);
        auto found = entries_.find(std::u16string(BstrView(token)));
        if (found != entries_.end()) {
            return VariantCopy(value, &found->second);
        }
        // A token without an entry translates to itself as text, so an unknown token is not an
        // error.
        return Variant(BstrView(token)).detach(value);
    });
}

// Publishes only after success; a failed load leaves the current dictionary in use.
// CurrentDictionary calls LoadFile instead, as it already holds the mutex that publishing takes.
HRESULT CDictionary::Load() {
    HRESULT hr = LoadFile(DictionaryPath());
    if (SUCCEEDED(hr)) {
        PublishDictionary(data_);
    }
    return hr;
}

HRESULT CDictionary::LoadFile(const std::string& path) {
    return GuardComMethod([&] {
        tq::xml::XmlDocument document;
        if (FAILED(document.Load(path))) {
            return OpenFailure(path, document.ErrorText());
        }
        tq::xml::XmlElement root = document.DocumentElement();
        if (!root) {
            return OpenFailure(path, "no document element");
        }
        return LoadFromXML(root);
    });
}

HRESULT CDictionary::LoadFromXML(const tq::xml::XmlElement& documentElement) {
    // data_ is replaced at the very end, so a failure on the way leaves the previous snapshot in
    // place.
    return GuardComMethod([&]() -> HRESULT {
        // A copy that is not const, because Load of a range collection takes a pointer to a
        // modifiable element.
        for (tq::xml::XmlElement element : ChildElements(documentElement)) {
            const std::string name = element.TagName();
            if (name == "dictionary") {
                for (const tq::xml::XmlElement& entry : ChildElements(element)) {
                    if (entry.TagName() != "entry") {
                        continue;
                    }
                    const std::u16string token = AttributeText(entry, "ID");
                    tq::xml::XmlElement content = entry.FirstChild().AsElement();
                    if (!content) {
                        return ReportError(E_POINTER,
                                           "zelka.xml: the entry " + Utf8FromUtf16(token) +
                                               " does not begin with an element",
                                           GUID_NULL);
                    }
                    const std::string text = content.Text();
                    Variant value{std::string_view(text)};
                    // Only a numeric element is converted: "12.5" in it becomes the double 12.5,
                    // while under another tag it stays text. A numeric element without a number
                    // fails the whole load.
                    if (content.TagName() == "numeric") {
                        std::optional<double> number = RangeNumber(Utf16FromUtf8(text));
                        if (!number) {
                            return ReportError(DISP_E_TYPEMISMATCH,
                                               "zelka.xml: the entry " + Utf8FromUtf16(token) +
                                                   " is no number: " + text,
                                               GUID_NULL);
                        }
                        value = Variant(*number);
                    }
                    // When a token occurs twice, the later entry wins.
                    entries_[token] = std::move(value);
                }
            } else if (int section = SectionIndex(name); section >= 0) {
                // Throwing leaves the nested loops at once and carries the section's error to the
                // guard around them.
                ThrowIfFailed(ranges_[section]->Load(&element));
            }
        }
        // The entries are copied, so later changes to entries_ do not reach the snapshot; the
        // range tables are shared by pointer.
        auto data = std::make_shared<DictionaryData>();
        data->entries = entries_;
        for (std::size_t i = 0; i < ranges_.size(); ++i) {
            data->sections[i] = ranges_[i]->table();
        }
        data_ = std::move(data);
        return S_OK;
    });
}

} // namespace tq::device_model
