// Copies a child node of a statement tree once per tree copy, through the
// node registry, so that a node shared by two parents stays shared.
#pragma once

#include "expressions/i_node.h"
#include "zshared/containers/node_registry.h"

namespace orx::zsql {

template <class T>
smart_ptr<T> CopyNode(T* source) {
    return CopyThroughRegistry<T>(source, [source] {
        smart_ptr<I_Node> copy = source->Clone();
        return smart_ptr<T>(dynamic_cast<T*>(copy.get()));
    });
}

// A copy of an owning array of nodes, each item copied through the
// registry, with room for the items it holds (an item added later doubles
// it): a statement's copy kept room for ten items in each of its lists.
template <class List>
smart_ptr<List> CopyNodeList(List* source) {
    if (!source) return nullptr;
    smart_ptr<List> copy(new List(source->get_Count(), kOwnItems));
    for (std::uint32_t i = 1; i <= source->get_Count(); ++i) copy->AddItem(CopyNode(source->get_ItemAt(i).get()));
    return copy;
}

}  // namespace orx::zsql
