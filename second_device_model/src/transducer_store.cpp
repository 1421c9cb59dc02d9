/*
 * Reads and writes one position text per transducer in the current user's registry, under a key
 * path built from type and serial. Both directions build the path with PathOf, so a position is
 * found again under the key it was stored in. Failures become ModelError with the registry's
 * status text, except that a key not found on reading means no position.
 */
#include "transducer_store.h"

#include "method_guard.h"

#include "registry/registry.h"

namespace tq::rv40data {
namespace {

using tq::registry::Hive;
using tq::registry::Key;
using tq::registry::Status;

std::string PathOf(std::uint32_t type, std::string_view serial) {
    return std::string(kTransducerStoreKey) + "\\" + std::to_string(type) + "\\" +
           TransducerKeyName(serial);
}

std::string StoreError(const char* what, Status status) {
    return std::string(what) + " the transducer store: " + tq::registry::StatusText(status);
}

} // namespace

std::string TransducerKeyName(std::string_view serial) {
    constexpr char kHex[] = "0123456789ABCDEF";
    // Dots are escaped only when they are the whole serial: ".." becomes "%2E%2E", while "1.5"
    // stays as it is.
    const bool dots = serial == "." || serial == "..";
    std::string name;
    for (const char c : serial) {
        // A plain char may be negative for bytes from 0x80 up, which would pass the control
        // character test and spoil the table index.
        const auto byte = static_cast<unsigned char>(c);
        // Escaping "%" itself keeps names distinct: the serial "A\B" becomes "A%5CB", and the
        // serial "A%5CB" becomes "A%255CB".
        if (c == '\\' || c == '%' || byte < 0x20 || byte == 0x7F || (dots && c == '.')) {
            name += '%';
            name += kHex[byte >> 4];
            name += kHex[byte & 0x0F];
        } else {
            name += c;
        }
    }
    return name;
}

std::optional<std::string> FindTransducerPosition(std::uint32_t type, std::string_view serial) {
    Key key;
    const Status opened =
        key.Open(Hive::CurrentUser, PathOf(type, serial), tq::registry::Access::Read);
    if (opened == Status::NotFound) {
        return std::nullopt;
    }
    if (opened != Status::Success) {
        throw ModelError(StoreError("Cannot open", opened));
    }
    std::string position;
    const Status read = key.QueryString("Position", position);
    if (read != Status::Success) {
        throw ModelError(StoreError("Cannot read the position from", read));
    }
    return position;
}

void StoreTransducerPosition(std::uint32_t type, std::string_view serial,
                             std::string_view position) {
    Key key;
    Status status = key.Create(Hive::CurrentUser, PathOf(type, serial));
    // One status carries both steps, so the value is written only under a key that was obtained,
    // and either failure raises the same error.
    if (status == Status::Success) {
        status = key.SetString("Position", position);
    }
    if (status != Status::Success) {
        throw ModelError(StoreError("Cannot write the position to", status));
    }
}

} // namespace tq::rv40data
