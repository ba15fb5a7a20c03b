/*
 * Builds the name lists by asking the link, through QueryInterface, whether it is a link on values
 * or a field that is itself a link. LinkKeysPtrs2String makes that choice, and the functions for
 * keys and for pointers each keep one half of its result. A null link yields empty texts and no
 * direction.
 */
#include "links/link_texts.h"

#include "fields/i_field_ex.h"
#include "links/i_link_on_values.h"
#include "links/link2ex_imp.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

I_LinkOnValues* OnValues(I_Link const* link) {
    return link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
}

// The field of an ObjectPtr link (the link is that field).
I_FieldEx* FieldOf(I_Link const* link) {
    return link ? static_cast<I_FieldEx*>(link->QueryInterface(I_FieldEx::kIID)) : nullptr;
}

}  // namespace

ELinkDirection DetectLinkDirection_(I_Link const* link, I_TableEx const* a, I_TableEx const* b) {
    if (!link) return kLinkDirection_None;
    return DetectLinkDirection(link->get_Table(1), link->get_Table(2), a, b);
}

bool LinkKeysPtrs2String(I_Link const* link, String& keys, String& ptrs) {
    // Tried first, so a link offering both interfaces is described by its key and pointer fields.
    // With the pairs A-B and C-D, empty texts become "A C " and "B D ".
    if (I_LinkOnValues* values = OnValues(link)) {
        for (std::uint16_t i = 1, n = values->get_FieldCount(); i <= n; ++i) {
            if (I_FieldEx* key = values->get_PrimaryKeyField(i)) keys << key->get_Name() << " ";
            if (I_FieldEx* ptr = values->get_ForeignKeyField(i)) ptrs << ptr->get_Name() << " ";
        }
        return true;
    }
    if (I_FieldEx* field = FieldOf(link)) {
        keys = String("RecID");
        ptrs = field->get_Name();
        return true;
    }
    return false;
}

String LinkKeys2String(I_Link const* link) {
    String keys, ptrs;
    // The result can be ignored because both texts stay empty when it is false.
    LinkKeysPtrs2String(link, keys, ptrs);
    return keys;
}

String LinkPtrs2String(I_Link const* link) {
    String keys, ptrs;
    LinkKeysPtrs2String(link, keys, ptrs);
    return ptrs;
}

String LinkTables2String(I_Link const* link) {
    String text;
    if (!link) return text;
    for (std::uint32_t branch = 1, n = link->get_BranchCount(); branch <= n; ++branch)
        if (I_TableEx* table = link->get_Table(branch)) text << table->get_Name() << " ";
    return text;
}

}  // namespace orx
