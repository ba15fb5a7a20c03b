// ObjectRegistry: one of the database's lists of schema objects of a kind
// (user types, sequences, stored procedures, key-value stores, views,
// triggers) with its name map: lookups by position from 1, by name and by
// ID, each logging its warning when it finds nothing and the warnings mode
// is on; an object is listed once. No lock: the database holds its mutex
// around every use.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "values/hash_map.h"
#include "zshared/containers/smart_ptr.h"
#include "zshared/strings/string.h"

namespace orx {

// The name an object is listed under; kinds whose name has another getter
// bring their own.
struct ObjectNameOf {
    template <class T>
    String operator()(T const& object) const {
        return object.get_Name();
    }
};

template <class T, class NameOf = ObjectNameOf>
class ObjectRegistry {
public:
    // The warnings of the lookups: a title, then the texts that the
    // position, the name or the ID follows.
    struct Warnings {
        char const* title;
        char const* atPosition;
        char const* withName;
        char const* idTitle;
        char const* withID;
    };

    explicit ObjectRegistry(Warnings warnings) : mWarnings(warnings) {}

    std::uint32_t Count() const { return static_cast<std::uint32_t>(mItems.size()); }
    std::vector<smart_ptr<T>> const& Items() const { return mItems; }
    HashMap& Names() { return mNames; }

    smart_ptr<T> At(std::uint32_t position) const {
        if (position >= 1 && position <= mItems.size()) return mItems[position - 1];
        if (Warn()) LogWarning(mWarnings.title, String(mWarnings.atPosition) << position);
        return nullptr;
    }
    smart_ptr<T> Named(String const& name) const {
        if (auto* object = static_cast<T*>(mNames.Find(name))) return smart_ptr<T>(object);
        if (Warn()) LogWarning(mWarnings.title, String(mWarnings.withName) << name);
        return nullptr;
    }
    smart_ptr<T> ByID(std::int32_t id) const {
        for (auto const& object : mItems)
            if (object->get_ID() == id) return object;
        if (Warn()) LogWarning(mWarnings.idTitle, String(mWarnings.withID) << id);
        return nullptr;
    }
    bool Contains(T const* object) const { return Find(object) != mItems.end(); }

    // Appends the object under its name (not an empty one), once only; a
    // name that a rename listed already is not listed twice.
    void Add(smart_ptr<T> const& object) {
        if (!object || Contains(object.get())) return;
        mItems.push_back(object);
        String name = NameOf()(*object);
        if (!name.isEmpty() && mNames.Find(name) != object.get()) mNames.Add(name, object.get());
    }
    // Takes the object and its name out; false when it is not listed.
    bool Remove(T const* object) {
        auto at = Find(object);
        if (at == mItems.end()) return false;
        smart_ptr<T> keep = *at;
        mNames.Remove(NameOf()(*keep), keep.get());
        mItems.erase(at);
        return true;
    }
    // Lists the object under its new name; false when it is not listed
    // under its current one.
    bool Rename(T* object, String const& newName) {
        return object && mNames.Change(NameOf()(*object), newName, object);
    }
    void Clear() {
        mNames.DisposeItems();
        mItems.clear();
    }
    // The largest ID listed, at least `floor`.
    std::int32_t MaxID(std::int32_t floor) const {
        for (auto const& object : mItems) floor = std::max(floor, object->get_ID());
        return floor;
    }

private:
    static bool Warn() { return gWarningsMode.get_value() != 0; }
    typename std::vector<smart_ptr<T>>::const_iterator Find(T const* object) const {
        return std::find_if(mItems.begin(), mItems.end(), [&](auto const& o) { return o.get() == object; });
    }

    Warnings mWarnings;
    std::vector<smart_ptr<T>> mItems;
    HashMap mNames;
};

}  // namespace orx
