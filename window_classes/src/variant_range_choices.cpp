/*
 * Offers the values of a SAFEARRAY as the entries of an in-place combo box. EntryTexts words each
 * element for display, CommitText gives the plain text of the chosen one, and CurrentEntry finds
 * the element equal to the current value. All three read through Element, so entries count from 0
 * whatever the array's lower bound. ZelkaRangeWording builds a wording function that can be passed
 * to the constructor.
 */
#include "window_classes/variant_range_choices.h"

#include "window_classes/format_engineering.h"

#include "com/bstr.h"

#include <cmath>

namespace tq::window_classes {
namespace {

constexpr int kTransducerTypeColumn = 3;

} // namespace

QString VariantText(const VARIANT& value) {
    Variant text;
    if (FAILED(VariantChangeType(&text, &value, 0, VT_BSTR)) || text.bstrVal == nullptr)
        return {};
    const std::u16string_view view = BstrView(text.bstrVal);
    return QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
}

// Takes over the array: the destructor destroys it, so the caller must not.
VariantRangeChoices::VariantRangeChoices(SAFEARRAY* range, Wording wording)
    : range_(range), wording_(std::move(wording)) {}

VariantRangeChoices::~VariantRangeChoices() {
    if (range_ != nullptr)
        SafeArrayDestroy(range_);
}

// Returning false is what ends the loops over the entries; a null array has none. With bounds 1 to
// 3, entry 2 reads index 3 and entry 3 fails.
bool VariantRangeChoices::Element(int entry, Variant& element) const {
    LONG lower = 0;
    LONG upper = -1;
    // The array's own bounds: a list starts at 1, an interval at 0.
    if (range_ == nullptr || FAILED(SafeArrayGetLBound(range_, 1, &lower)) ||
        FAILED(SafeArrayGetUBound(range_, 1, &upper)) || entry < 0 || lower + entry > upper)
        return false;
    LONG index = lower + entry;
    return SUCCEEDED(SafeArrayGetElement(range_, &index, element.put()));
}

QStringList VariantRangeChoices::EntryTexts(int columnCode) const {
    QStringList texts;
    Variant element;
    for (int entry = 0; Element(entry, element); ++entry)
        texts << (wording_ ? wording_(element, columnCode) : VariantText(element));
    return texts;
}

QString VariantRangeChoices::CommitText(int entry, int) const {
    Variant element;
    if (!Element(entry, element))
        return {};
    // The committed text is independent of the wording: a boolean shown as "Yes" is committed as
    // "True".
    if (element.vt == VT_BOOL)
        return element.boolVal != VARIANT_FALSE ? QStringLiteral("True") : QStringLiteral("False");
    return VariantText(element);
}

int VariantRangeChoices::CurrentEntry(const QStringList& entries, const QString& cellText,
                                      int columnCode) const {
    // Without a current value the base class chooses by the cell's text.
    if (!current_)
        return InPlaceComboChoices::CurrentEntry(entries, cellText, columnCode);
    Variant element;
    for (int entry = 0; Element(entry, element); ++entry) {
        // The value compared as the element's type: "True" matches a boolean true, 20 a 20.0.
        Variant value;
        if (FAILED(VariantChangeType(&value, &*current_, 0, element.vt)))
            continue;
        // Booleans are compared by truth because any nonzero boolVal counts as true; doubles must
        // be exactly equal.
        const bool same = element.vt == VT_BOOL ? (value.boolVal != VARIANT_FALSE) ==
                                                      (element.boolVal != VARIANT_FALSE)
                          : element.vt == VT_R8 ? value.dblVal == element.dblVal
                                                : VariantText(value) == VariantText(element);
        if (same)
            return entry;
    }
    return -1;
}

VariantRangeChoices::Wording ZelkaRangeWording(std::function<QString(const QString&)> translate) {
    return [translate = std::move(translate)](const VARIANT& element, int columnCode) -> QString {
        switch (element.vt) {
        case VT_R8:
            // Takes the element as decibels of an amplitude ratio: 0 gives 1 and 20 gives 10.
            return FormatEngineering(std::pow(10.0, element.dblVal / 20.0));
        case VT_BSTR: {
            const QString keyword = VariantText(element);
            return translate ? translate(keyword) : keyword;
        }
        case VT_BOOL:
            if (columnCode == kTransducerTypeColumn)
                return element.boolVal != VARIANT_FALSE ? QStringLiteral("Voltage")
                                                        : QStringLiteral("Lumivo");
            return element.boolVal != VARIANT_FALSE ? QStringLiteral("Yes") : QStringLiteral("No");
        default:
            // An unworded type still yields an entry, if an empty one, so list positions keep
            // matching array positions.
            return {};
        }
    };
}

} // namespace tq::window_classes
