#pragma once

#include "line/answer_grammar.h"
#include "line/name_table.h"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tq::line {

// How the general parser converts a keyword's value.
enum class ValueType : std::uint8_t {
    None,          // not converted; the keyword's further values are not read
    Name,          // must be an entry of the value's name table; kept as text
    AnyText,       // kept as text, whatever it reads
    NameOrDigits,  // decimal digits only, or an entry of the name table; kept as text
    Integer,       // 16-bit integer
    Real,          // double
    Error,         // read by the error reader only
    Configuration, // read by the configuration reader only
    Special,       // read by a dedicated reader only
};

// The base of a family's answer vocabulary: built once per process (Instance()), never
// copied.
class ProcessTables {
public:
    ProcessTables(const ProcessTables&) = delete;
    ProcessTables& operator=(const ProcessTables&) = delete;

protected:
    ProcessTables() = default;
    ~ProcessTables() = default;
};

// A value's type and the family's name table for it.
template <class Names>
struct ValueSpec {
    ValueType type = ValueType::None;
    Names names = Names::None;
};

template <class Names>
struct KeywordSpec {
    std::string_view shortForm;
    std::string_view longForm;
    ValueSpec<Names> first;
    ValueSpec<Names> second;
};

// Converts one value (neither empty nor "FAI") by its type; names is the
// value's name table, empty when it has none.
ValueVerdict ConvertValue(ValueType type, const NameTable& names, const std::string& value,
                          AnswerValue* out);

// The texts of a keyword table: every short form, then every long form.
template <class Names>
std::vector<std::string_view> KeywordTexts(std::span<const KeywordSpec<Names>> keywords) {
    std::vector<std::string_view> texts;
    texts.reserve(keywords.size() * 2);
    for (const KeywordSpec<Names>& keyword : keywords) {
        texts.push_back(keyword.shortForm);
    }
    for (const KeywordSpec<Names>& keyword : keywords) {
        texts.push_back(keyword.longForm);
    }
    return texts;
}

// One level of a family's keywords: lookup by short or long form and the
// types of each keyword's values.
template <class Names>
class KeywordTable {
public:
    explicit KeywordTable(std::span<const KeywordSpec<Names>> keywords)
        : keywords_(keywords), texts_(KeywordTexts(keywords)), table_(texts_) {}
    KeywordTable(const KeywordTable&) = delete;
    KeywordTable& operator=(const KeywordTable&) = delete;

    // The keyword's 1-based index, or 0.
    int Find(std::string_view text) const { return table_.Find(text); }
    // The type of value number valueNumber (1-based); from the third on: none.
    ValueSpec<Names> Value(int index, int valueNumber) const {
        if (index < 1 || static_cast<std::size_t>(index) > keywords_.size()) {
            return {};
        }
        const KeywordSpec<Names>& spec = keywords_[static_cast<std::size_t>(index) - 1];
        return valueNumber == 1 ? spec.first : valueNumber == 2 ? spec.second : ValueSpec<Names>{};
    }
    // Every short form, then every long form.
    const NameTable& Texts() const { return table_; }

private:
    std::span<const KeywordSpec<Names>> keywords_;
    std::vector<std::string_view> texts_;
    NameTable table_;
};

} // namespace tq::line
