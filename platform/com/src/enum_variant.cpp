/*
 * Creates an IEnumVARIANT over a list of variants by telling SnapshotEnumerator how to copy one
 * out and how to free it.
 */
#include "com/enum_variant.h"

#include "snapshot_enumerator.h"

namespace tq::com {

namespace {

struct VariantItems {
    using Held = Variant;
    using Item = VARIANT;
    static HRESULT copy(const Variant& held, VARIANT* out) {
        // VariantCopy clears its destination first, so uninitialised memory has to become an empty
        // variant before.
        VariantInit(out);
        return VariantCopy(out, &held);
    }
    static void clear(VARIANT* item) { VariantClear(item); }
};

} // namespace

HRESULT CreateEnumVariant(std::vector<Variant> items, IUnknown* owner, IEnumVARIANT** out) {
    return detail::SnapshotEnumerator<IEnumVARIANT, VariantItems>::Create(std::move(items), owner,
                                                                          out);
}

} // namespace tq::com
