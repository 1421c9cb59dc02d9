#pragma once

// The drop-down's choices taken from a parameter's range: a one-dimensional array of variants
// with its own lower bound, owned by the choices (and so by the editor). How an element reads
// is the program's wording; choosing element e commits "True" or "False" for a boolean and the
// element's own text form otherwise (the raw number or protocol value, not the display text).

#include "window_classes/in_place_combo.h"

#include "com/safearray.h"
#include "com/variant.h"

#include <functional>
#include <optional>

namespace tq::window_classes {

class VariantRangeChoices : public InPlaceComboChoices {
public:
    using Wording = std::function<QString(const VARIANT& element, int columnCode)>;

    // Takes ownership of range (null gives no choices).
    VariantRangeChoices(SAFEARRAY* range, Wording wording);
    ~VariantRangeChoices() override;
    VariantRangeChoices(const VariantRangeChoices&) = delete;
    VariantRangeChoices& operator=(const VariantRangeChoices&) = delete;

    // The parameter's value, so that the editor opens on its element even where the cell's
    // text is worded otherwise (a unit after the number, say).
    void SetCurrentValue(const VARIANT& value) { current_ = Variant(value); }

    QStringList EntryTexts(int columnCode) const override;
    QString CommitText(int entry, int columnCode) const override;
    int CurrentEntry(const QStringList& entries, const QString& cellText,
                     int columnCode) const override;

private:
    bool Element(int entry, Variant& element) const;

    SAFEARRAY* range_;
    Wording wording_;
    std::optional<Variant> current_;
};

// The text of a variant as the platform converts it (C locale), empty when it has none.
QString VariantText(const VARIANT& value);

// The first program's wording: a double v (decibels) as FormatEngineering of 10^(v/20), a text
// through translate (the dictionary's display text), a boolean as "Voltage" or "Lumivo" in the
// transducer type column (code 3) and "Yes" or "No" elsewhere, anything else empty.
VariantRangeChoices::Wording ZelkaRangeWording(std::function<QString(const QString&)> translate);

} // namespace tq::window_classes
