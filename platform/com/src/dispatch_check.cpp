/*
 * Inspects dispatch tables for entries that DispatchInvoke could not serve and for members that
 * contradict each other, and returns one line of text per finding; an empty list means none was
 * found. Checker first judges a member alone, trying its defaults with the same conversion
 * DispatchInvoke uses, and then compares it with the members after it. Thunks are tested for
 * presence but not called.
 */
#include "com/dispatch.h"

#include "dispatch_defaults.h"

#include <iterator>
#include <string>
#include <vector>

namespace tq::com {

namespace {

// Folds ASCII case just as the name lookup does, because names that differ only in case are one
// name to a caller.
bool SameName(const char* a, const char* b) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (; *a != 0 && *b != 0; ++a, ++b) {
        if (lower(*a) != lower(*b)) {
            return false;
        }
    }
    return *a == 0 && *b == 0;
}

bool IsPut(MemberKind kind) {
    return kind == MemberKind::PropertyPut || kind == MemberKind::PropertyPutRef;
}

bool IsOut(const ArgType& type) {
    return (type.vt & VT_BYREF) != 0;
}

const char* KindName(MemberKind kind) {
    switch (kind) {
    case MemberKind::Method:
        return "method";
    case MemberKind::PropertyGet:
        return "property get";
    case MemberKind::PropertyPut:
        return "property put";
    case MemberKind::PropertyPutRef:
        return "property put-ref";
    }
    // Reached only by a value outside the enumerators, so that a label can still be built.
    return "member";
}

// Collects the faults of one table. It refers to the table without copying it and serves a single
// run, since run() moves the list out.
class Checker {
public:
    explicit Checker(const DispatchTable& table)
        : table_(table), interface_(table.name != nullptr ? table.name : "(no name)") {}

    std::vector<std::string> run() {
        if (table_.name == nullptr || *table_.name == 0) {
            faults_.push_back("a dispatch table without an interface name");
        }
        const auto& members = table_.members;
        for (std::size_t i = 0; i < members.size(); ++i) {
            checkMember(i, members[i]);
            // Starting at i + 1 visits each pair once: three members give (0,1), (0,2) and (1,2).
            // The fault is then reported on the later member.
            for (std::size_t j = i + 1; j < members.size(); ++j) {
                checkPair(members[i], members[j]);
            }
        }
        return std::move(faults_);
    }

private:
    // Has to cope with a null or empty name, because it also labels the fault that reports one.
    std::string label(const DispatchMember& m) const {
        const char* name = m.name != nullptr && *m.name != 0 ? m.name : "(no name)";
        return interface_ + "." + name + " (" + KindName(m.kind) + ", DISPID " +
               std::to_string(m.dispid) + ")";
    }
    void fault(const DispatchMember& m, const std::string& what) {
        faults_.push_back(label(m) + ": " + what);
    }

    void checkMember(std::size_t index, const DispatchMember& m) {
        const Thunk& thunk = m.thunk;
        if (m.name == nullptr || *m.name == 0) {
            fault(m, "member " + std::to_string(index) + " has no name");
        }
        if (thunk.call == nullptr) {
            fault(m, "no thunk");
        }
        // The lookup returns this id for a name it does not know, so a caller could not tell such
        // a member from a failure.
        if (m.dispid == DISPID_UNKNOWN) {
            fault(m, "DISPID_UNKNOWN is not a member id");
        }
        // DispatchInvoke answers DISP_E_BADPARAMCOUNT for such a member whatever the caller
        // passes.
        if (thunk.args.size() > kMaxDispatchArgs) {
            fault(m, "more arguments than Invoke takes");
        }
        if (m.kind == MemberKind::PropertyGet && thunk.result == VT_EMPTY) {
            fault(m, "a property get without a result");
        }
        if (IsPut(m.kind)) {
            // The value is the last argument, after any index arguments, so back() needs at least
            // one.
            if (thunk.args.empty()) {
                fault(m, "a put without a value argument");
            } else {
                const ArgType& value = thunk.args.back();
                if (IsOut(value)) {
                    fault(m, "the value of a put is an [out] argument");
                } else if (m.kind == MemberKind::PropertyPutRef && value.vt != VT_DISPATCH &&
                           value.vt != VT_UNKNOWN && value.vt != VT_VARIANT) {
                    fault(m, "the value of a put-ref is not an interface");
                }
            }
            if (thunk.result != VT_EMPTY) {
                fault(m, "a put with a result");
            }
        }
        checkDefaults(m);
    }

    // Defaults cover the last arguments. With five arguments and two defaults, first is 3, and
    // values[0] belongs to the one reported as "argument 4".
    void checkDefaults(const DispatchMember& m) {
        const std::size_t count = m.thunk.args.size();
        if (m.optional.count > count) {
            fault(m, std::to_string(m.optional.count) + " defaults for " + std::to_string(count) +
                         " arguments");
            // Going on would wrap the subtraction below.
            return;
        }
        const std::size_t first = count - m.optional.count;
        for (std::size_t i = first; i < count; ++i) {
            const ArgType& type = m.thunk.args[i];
            const char* text = m.optional.values[i - first];
            const std::string which = "argument " + std::to_string(i + 1);
            // DispatchInvoke binds a missing [out] argument to scratch and does not read its
            // default.
            if (IsOut(type)) {
                fault(m, "a default for the [out] " + which);
                continue;
            }
            Variant value;
            // Runs the real conversion and drops the value, so a text that passes here also
            // converts during a call.
            if (FAILED(detail::DefaultArgument(text, type, &value))) {
                fault(m, std::string("the default \"") + (text != nullptr ? text : "") + "\" of " +
                             which + " does not convert to its type");
            }
        }
    }

    // Members may share a DISPID only as different accessors of one property under one name. The
    // tests are ordered and each conflict returns, so one mistake does not produce several
    // messages for the same pair.
    void checkPair(const DispatchMember& a, const DispatchMember& b) {
        // The missing name was already reported by checkMember, and SameName would read through
        // the null pointer.
        if (a.name == nullptr || b.name == nullptr) {
            return;
        }
        const bool sameName = SameName(a.name, b.name);
        if (a.dispid == b.dispid && a.kind == b.kind) {
            fault(b, "the same DISPID and kind as " + label(a));
            return;
        }
        // The lookup stops at the first match, so the second member's DISPID could not be found by
        // name.
        if (sameName && a.dispid != b.dispid) {
            fault(b, "the name is also on " + label(a));
            return;
        }
        if (a.dispid != b.dispid) {
            return;
        }
        if (!sameName) {
            fault(b, "the DISPID is also " + label(a));
            return;
        }
        // A call that passes the method and property flags together would match both, leaving the
        // choice to table order.
        if (a.kind == MemberKind::Method || b.kind == MemberKind::Method) {
            fault(b, "a method and a property share the DISPID with " + label(a));
            return;
        }
        // The two may stand in the table in either order. A pair with a put-ref leaves one pointer
        // null and is not compared.
        const DispatchMember* get = a.kind == MemberKind::PropertyGet   ? &a
                                    : b.kind == MemberKind::PropertyGet ? &b
                                                                        : nullptr;
        const DispatchMember* put = a.kind == MemberKind::PropertyPut   ? &a
                                    : b.kind == MemberKind::PropertyPut ? &b
                                                                        : nullptr;
        if (get != nullptr && put != nullptr && !put->thunk.args.empty()) {
            checkAccessors(*get, *put);
        }
    }

    // A get and a put of one property take the same index arguments; the put's
    // value has the get's result type.
    void checkAccessors(const DispatchMember& get, const DispatchMember& put) {
        const auto& indices = get.thunk.args;
        const auto& putArgs = put.thunk.args;
        // The put has one argument more, its value: a get taking VT_I4 and returning VT_BSTR pairs
        // with a put taking VT_I4 and VT_BSTR. If the sizes differ, the loop does not run and
        // cannot read past putArgs.
        bool same = indices.size() + 1 == putArgs.size();
        for (std::size_t i = 0; same && i < indices.size(); ++i) {
            same = indices[i].vt == putArgs[i].vt;
        }
        if (!same) {
            fault(put, "its index arguments differ from the get's");
        }
        // A get without a result was already reported, so it is not compared again. The caller
        // made sure that putArgs is not empty.
        if (get.thunk.result != VT_EMPTY && putArgs.back().vt != get.thunk.result) {
            fault(put, "its value type differs from the get's result");
        }
    }

    const DispatchTable& table_;
    std::string interface_;
    std::vector<std::string> faults_;
};

} // namespace

std::vector<std::string> CheckDispatchTable(const DispatchTable& table) {
    return Checker(table).run();
}

std::vector<std::string> CheckDispatchTables(std::initializer_list<const DispatchTable*> tables) {
    std::vector<std::string> faults;
    for (const DispatchTable* table : tables) {
        // A null entry becomes a fault of its own, and the remaining tables are still checked.
        if (table == nullptr) {
            faults.push_back("a null dispatch table");
            continue;
        }
        std::vector<std::string> more = CheckDispatchTable(*table);
        faults.insert(faults.end(), std::make_move_iterator(more.begin()),
                      std::make_move_iterator(more.end()));
    }
    return faults;
}

} // namespace tq::com
