// print_array: writes the dumps of an array of tree nodes into a stream, one
// after the other, and a marker line for a null item.
#pragma once

#include <cstdint>

#include "expressions/i_node.h"
#include "values/array_forms.h"
#include "zshared/streams/i_stream.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

inline constexpr char kNullItemInArrayMessage[] = "ERROR: Oops, NULL item in the ArrayOfSmartPtrs.\n";

// T is a smart_ptr to a node class. Items that are not nodes write nothing.
// The references taken for a step are given back also when a Dump throws.
template <class T>
void print_array(I_OStream& stream, ArrayOfSmartPtrs<T> const& array) {
    for (std::uint32_t i = 1; i <= array.get_Count(); ++i) {
        T item = array.get_ItemAt(i);
        if (!item) {
            stream.put(kNullItemInArrayMessage, -1);
            continue;
        }
        smart_ptr<I_Node> node(static_cast<I_Node*>(item->QueryInterface(IID_I_Node)));
        if (node) node->Dump(stream);
    }
}

}  // namespace orx
