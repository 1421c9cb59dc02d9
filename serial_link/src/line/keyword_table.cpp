/*
 * Turns the text of an answer's value into a typed AnswerValue, with the keyword's ValueType
 * choosing the check and the conversion. Cases that break out of the switch share the text result
 * at the end; the others return at once, leaving the output untouched unless they converted.
 */
#include "line/keyword_table.h"

#include "line/number_text.h"

namespace tq::line {

ValueVerdict ConvertValue(ValueType type, const NameTable& names, const std::string& value,
                          AnswerValue* out) {
    switch (type) {
    case ValueType::Name:
        if (!names.Contains(value)) {
            return ValueVerdict::Unconverted;
        }
        break;
    case ValueType::NameOrDigits:
        if (!AllDigits(value) && !names.Contains(value)) {
            return ValueVerdict::Unconverted;
        }
        break;
    case ValueType::AnyText:
        break;
    // Numbers are not refused: AtoiValue and AtofValue give 0 for text that holds none, so the
    // verdict is still Converted.
    case ValueType::Integer:
        out->kind = AnswerValue::Kind::Integer;
        out->integer = static_cast<std::int16_t>(AtoiValue(value));
        return ValueVerdict::Converted;
    case ValueType::Real:
        out->kind = AnswerValue::Kind::Real;
        out->real = AtofValue(value);
        return ValueVerdict::Converted;
    case ValueType::Configuration:
        return ValueVerdict::Unconverted;
    case ValueType::None:
    case ValueType::Error:
    case ValueType::Special:
        return ValueVerdict::Stop;
    }
    out->kind = AnswerValue::Kind::Text;
    out->text = value;
    return ValueVerdict::Converted;
}

} // namespace tq::line
