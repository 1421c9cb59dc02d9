#pragma once

#include "com/embedded_object.h"
#include "dispatch_tables.h"
#include "range_collection_if.h"

#include "com/dispatch.h"
#include "com/variant.h"
#include "xml/xml_document.h"

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tq::device_model {

// The allowed values of one parameter: an interval (lower bound 0, minimum and
// maximum) or a list (lower bound 1, in file order). Values are kept as the
// texts of the file; a parameter turns them into its own type.
struct ParameterRange {
    LONG lowerBound = 1;
    std::vector<std::u16string> values;
};

// Owner type -> parameter keyword -> range (none where the file gives no
// usable form). Keys compare exactly.
using RangeTable =
    std::map<std::u16string, std::map<std::u16string, std::optional<ParameterRange>>>;

enum class RangeSection { Amplifier, Channel, Transducer, AuxFilter };

// One section of the ranges. Filled by Load while the dictionary loads, only
// read afterwards, from any thread.
class CRangeColl : public IRangeCollection {
public:
    using Interfaces = tq::com::InterfaceList<IRangeCollection>;

    explicit CRangeColl(std::shared_ptr<RangeTable> table = std::make_shared<RangeTable>())
        : table_(std::move(table)) {}

    HRESULT Load(tq::xml::XmlElement* section) override;
    HRESULT GetRange(BSTR ownerType, BSTR keyword, SAFEARRAY** range) override;

    const std::shared_ptr<RangeTable>& table() const { return table_; }

protected:
    ~CRangeColl() = default;

private:
    std::shared_ptr<RangeTable> table_;
};

// What a loaded dictionary file holds; shared, never changed after loading.
struct DictionaryData {
    std::map<std::u16string, Variant> entries;
    std::array<std::shared_ptr<const RangeTable>, 4> sections;
};

// The dictionary of the process: the one the root loaded last or, before
// any root, the file beside the server loaded on first use (so setup files
// work without a root). Null when no file could be read: no ranges then.
std::shared_ptr<const DictionaryData> CurrentDictionary();
void PublishDictionary(std::shared_ptr<const DictionaryData> data);
// A range table of the current dictionary as an object of its own; null
// when there is none.
HRESULT CurrentRangeCollection(RangeSection section, IRangeCollection** ranges);

// Where the data file lies: beside the server's library.
std::string DictionaryPath();

// The root's dictionary: token texts and numbers for clients, and the
// parameter ranges. Embedded in the root (tq::com::CComEmbeddedObject<CDictionary,
// IUnknown, IUnknown>); its range tables are embedded in it.
class CDictionary : public tq::com::DispatchImpl<IDictionary, kIDictionaryTable> {
public:
    using Interfaces = tq::com::InterfaceList<IDictionary, IDispatch>;

    CDictionary();
    CDictionary(const CDictionary&) = delete;
    CDictionary& operator=(const CDictionary&) = delete;

    HRESULT Translate(BSTR token, VARIANT* value) override;

    // Loads the file beside the server (DictionaryPath) and makes it the
    // process's dictionary. On failure the thread's error information says
    // "Failed to open zelka.xml" with the path and the reason.
    HRESULT Load();
    HRESULT LoadFile(const std::string& path);
    // Fills the entries and the range tables from the document element.
    HRESULT LoadFromXML(const tq::xml::XmlElement& documentElement);

    const std::shared_ptr<const DictionaryData>& data() const { return data_; }

protected:
    ~CDictionary();

private:
    using EmbeddedRanges = tq::com::CComEmbeddedObject<CRangeColl, IDictionary, IDictionary>;

    std::map<std::u16string, Variant> entries_;
    std::array<std::unique_ptr<EmbeddedRanges>, 4> ranges_;
    std::shared_ptr<const DictionaryData> data_;
};

} // namespace tq::device_model
