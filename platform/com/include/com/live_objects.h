#pragma once

#include "com/guid.h"
#include "com/unknown.h"

#include <mutex>
#include <unordered_set>

namespace tq::com {

// The objects of class T alive in this server (a class derives from LiveObjects<T> and
// answers GUID_NULL with QueryImplementation). A pointer that an interface
// answers for GUID_NULL is only trusted when it is one of them, so an object
// of another server can never pass for one of ours.
template <class T>
class LiveObjects {
public:
    LiveObjects(const LiveObjects&) = delete;
    LiveObjects& operator=(const LiveObjects&) = delete;

protected:
    LiveObjects() {
        std::lock_guard lock(mutex());
        objects().insert(this);
    }
    ~LiveObjects() {
        std::lock_guard lock(mutex());
        objects().erase(this);
    }

    // The object itself for a GUID_NULL query: no interface, no reference
    // added; only ImplementationOf makes sense of it.
    HRESULT QueryImplementation(void** out) {
        *out = static_cast<LiveObjects*>(this);
        return S_OK;
    }

private:
    template <class U>
    friend U* ImplementationOf(IUnknown* object);

    static bool Contains(const void* p) {
        std::lock_guard lock(mutex());
        return objects().count(static_cast<const LiveObjects*>(p)) != 0;
    }
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static std::unordered_set<const LiveObjects*>& objects() {
        static std::unordered_set<const LiveObjects*> set;
        return set;
    }
};

// The object of class T behind an interface of this server, or null for a
// null pointer, a foreign object or one of another class.
template <class T>
T* ImplementationOf(IUnknown* object) {
    if (object == nullptr) {
        return nullptr;
    }
    void* raw = nullptr;
    if (object->QueryInterface(GUID_NULL, &raw) != S_OK || raw == nullptr) {
        return nullptr;
    }
    if (!LiveObjects<T>::Contains(raw)) {
        return nullptr;
    }
    return static_cast<T*>(static_cast<LiveObjects<T>*>(raw));
}

} // namespace tq::com
