// The per-thread node registry of tree copies.
#include "zshared/containers/node_registry.h"

namespace orx {

I_Unknown* NodeRegistry::Find(void const* source) const {
    if (mDepth == 0) return nullptr;
    auto it = mCopies.find(source);
    return it == mCopies.end() ? nullptr : it->second.get();
}

void NodeRegistry::Register(void const* source, I_Unknown* copy) {
    if (mDepth == 0 || copy == nullptr) return;
    mCopies[source] = smart_ptr<I_Unknown>(copy);
}

NodeRegistry& Get_Node_Registry() {
    thread_local NodeRegistry registry;
    return registry;
}

StNodeRegistry::StNodeRegistry() { ++Get_Node_Registry().mDepth; }

StNodeRegistry::~StNodeRegistry() {
    NodeRegistry& registry = Get_Node_Registry();
    if (--registry.mDepth != 0) return;
    // Clearing a map empties every bucket it has grown, however few entries
    // it holds: after one large copy, each small copy of the thread would
    // pay for the large one's table. A table grown past a small copy's goes
    // with the large copy.
    if (registry.mCopies.bucket_count() > NodeRegistry::kKeptBuckets)
        std::unordered_map<void const*, smart_ptr<I_Unknown>>().swap(registry.mCopies);
    else
        registry.mCopies.clear();
}

}  // namespace orx
