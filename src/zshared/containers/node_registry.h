// The node registry: while one tree is being copied, it maps each source
// node that has been copied to its copy, so that a subtree shared by several
// parents is copied once and stays shared in the copy.
//
// A copy operation opens the registry with StNodeRegistry; scopes nest, and
// the outermost one clears it. Outside a scope nothing is registered and
// nothing is found, so a stale entry can never pair a new node with the copy
// of a freed one. The registry holds a reference on every copy until it is
// cleared. One registry per thread.
#pragma once

#include <cstddef>
#include <unordered_map>

#include "zshared/system/i_unknown.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class NodeRegistry {
public:
    // The copy registered for `source` in the current copy, or null.
    I_Unknown* Find(void const* source) const;
    // Registers the pair; nothing outside a scope.
    void Register(void const* source, I_Unknown* copy);

    bool get_IsOpen() const { return mDepth > 0; }
    // The buckets the registry keeps between copies.
    std::size_t get_BucketCount() const { return mCopies.bucket_count(); }

    // The buckets a closed registry may keep: the table of a copy of a few
    // hundred nodes, which most copies are.
    static constexpr std::size_t kKeptBuckets = 1024;

private:
    friend class StNodeRegistry;
    unsigned mDepth = 0;
    std::unordered_map<void const*, smart_ptr<I_Unknown>> mCopies;
};

// The calling thread's registry.
NodeRegistry& Get_Node_Registry();

// Opens the registry for one copy of a tree; the outermost scope clears it.
class StNodeRegistry {
public:
    StNodeRegistry();
    ~StNodeRegistry();
    StNodeRegistry(StNodeRegistry const&) = delete;
    StNodeRegistry& operator=(StNodeRegistry const&) = delete;
};

// Copies `source` once per copy operation: the registered copy, or
// make() registered as its copy. T is an I_Unknown class; make answers a
// smart_ptr<T>.
template <class T, class Make>
smart_ptr<T> CopyThroughRegistry(T* source, Make make) {
    if (source == nullptr) return nullptr;
    NodeRegistry& registry = Get_Node_Registry();
    if (I_Unknown* found = registry.Find(source)) return smart_ptr<T>(dynamic_cast<T*>(found));
    smart_ptr<T> copy = make();
    if (copy) registry.Register(source, copy.get());
    return copy;
}

}  // namespace orx
