/*
 * Checks the text of a registry file against a list of permitted keys and, if it passes, applies
 * it to the current store. Parsing, the key check and the value check finish before the store is
 * touched, so a refused file changes nothing. The variant that takes a path reads the bytes and
 * hands them to the text variant, which also gathers the affected hives into the bit mask that
 * Store::Write needs.
 */
#include "registry/reg_import.h"

#include "reg_format.h"
#include "store.h"
#include "text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tq::registry {

namespace {

// Compares whole names, folded, from the hive down. With the root HKCU\a\b, the keys HKCU\a\b and
// HKCU\a\b\c are inside, while HKCU\a\bc is not, though it begins with the same text. A root
// without names covers its whole hive.
bool Inside(const detail::KeyPath& key, const detail::KeyPath& root) {
    if (key.hive != root.hive || key.names.size() < root.names.size()) {
        return false;
    }
    for (std::size_t i = 0; i < root.names.size(); ++i) {
        if (detail::Fold(key.names[i]) != detail::Fold(root.names[i])) {
            return false;
        }
    }
    return true;
}

std::string KeyText(const detail::KeyPath& key) {
    std::string text = HiveName(key.hive);
    for (const std::string& name : key.names) {
        text += "\\" + name;
    }
    return text;
}

} // namespace

ImportResult ImportRegText(std::string_view fileBytes,
                           const std::vector<std::string>& allowedRoots) {
    std::vector<detail::KeyPath> roots;
    for (const std::string& text : allowedRoots) {
        auto root = detail::ParseKeyPath(text);
        if (!root) {
            return {Status::InvalidParameter, 0, "\"" + text + "\" is not a key path"};
        }
        roots.push_back(std::move(*root));
    }
    const detail::ParsedFile parsed = detail::ParseRegFile(fileBytes);
    if (!parsed.Ok()) {
        return {Status::InvalidData, parsed.errorLine, parsed.error};
    }
    unsigned hives = 0;
    for (const detail::RegChange& change : parsed.changes) {
        bool allowed = false;
        for (const detail::KeyPath& root : roots) {
            allowed = allowed || Inside(change.key, root);
        }
        // With no allowed roots this refuses the first change. Deletions and new keys are checked
        // just like values.
        if (!allowed) {
            return {Status::AccessDenied, change.line,
                    "line " + std::to_string(change.line) + ": the key " + KeyText(change.key) +
                        " lies outside the keys this file may change"};
        }
        // The checks of the store's own API: what it would refuse, it would also cut on the
        // next read.
        if (change.kind == detail::RegChange::Kind::SetValue &&
            !detail::IsStorableValue(change.value)) {
            return {Status::InvalidData, change.line,
                    "line " + std::to_string(change.line) +
                        ": a text holds a NUL character, which a registry text cannot"};
        }
        hives |= Store::Bit(change.key.hive);
    }
    // A file without changes succeeds without creating the store folder or taking its lock.
    if (hives == 0) {
        return {};
    }
    const Status status = Store::Current()->Write(hives, [&](detail::Node* trees[3]) {
        detail::ApplyChanges(parsed.changes, trees);
        return Status::Success;
    });
    if (status != Status::Success) {
        return {status, 0,
                std::string("the registry store cannot be changed: ") + StatusText(status)};
    }
    return {};
}

ImportResult ImportRegFile(const std::string& filePath,
                           const std::vector<std::string>& allowedRoots) {
    const int fd = open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Saved first, because building the message or closing the descriptor may overwrite errno.
        const int error = errno;
        return {error == ENOENT ? Status::NotFound : Status::IoError, 0,
                "cannot open " + filePath + ": " + std::strerror(error)};
    }
    std::string bytes;
    if (!detail::ReadAll(fd, bytes)) {
        const int error = errno;
        close(fd);
        return {Status::IoError, 0, "cannot read " + filePath + ": " + std::strerror(error)};
    }
    close(fd);
    ImportResult result = ImportRegText(bytes, allowedRoots);
    if (!result) {
        result.message = filePath + ": " + result.message;
    }
    return result;
}

} // namespace tq::registry
