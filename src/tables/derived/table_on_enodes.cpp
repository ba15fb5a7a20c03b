#include "tables/derived/table_on_enodes.h"

#include <algorithm>

#include "fields/i_field_ex.h"
#include "fields/i_fld_string.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx {

TableOnENodes::TableOnENodes(I_DatabaseEx* db, smart_ptr<Rows> rows, String name, smart_ptr<ColumnNames> names)
    : TableOnValues_imp(db, std::move(name), std::move(names)), mRows(std::move(rows)) {
    Populate(mRows ? mRows->get_Count() : 0);
}

TableOnENodes::~TableOnENodes() { mRecord = nullptr; }

namespace {

// What the values of one column across every row ask of it. A column whose
// values are all numbers, texts or NULLs takes a type every one of them fits
// (the widest number, the longest text, a text without a limit where texts
// meet numbers, dates or booleans), as a set operation's branches do, so no
// later row's value is cut or read as 0; any other mix keeps the first
// row's type.
struct ColumnOfRows {
    bool other = false, text = false, unlimited = false, integer = false, top = false, real = false, dated = false;
    std::uint32_t length = 0;

    void Take(I_ENode* node) {
        if (!node) return;
        switch (node->get_ResultType()) {
            case I_ENode::kNull: break;
            case I_ENode::kInt: (node->get_ResultValueType() == kTypeULLong ? top : integer) = true; break;
            case I_ENode::kDouble: real = true; break;
            case I_ENode::kString:
                text = true;
                if (node->GetLengthType() == 1)
                    length = std::max<std::uint32_t>(length, node->max_length(0));
                else
                    unlimited = true;
                break;
            case I_ENode::kDateTime:
            case I_ENode::kDate:
            case I_ENode::kTime: dated = true; break;
            default: other = true; break;
        }
    }

    // The type every value fits, or 0 where the first row's type stands.
    std::uint32_t Type() const {
        if (other) return 0;
        bool const number = integer || top || real;
        if (text) return number || dated || unlimited ? kTypeText : kTypeString;
        if (dated) return 0;
        if (real || (top && integer)) return kTypeDouble;
        if (top) return kTypeULLong;
        return integer ? kTypeLLong : 0;
    }
};

}  // namespace

void TableOnENodes::MakeFields() {
    if (mRowCount == 0) return;
    Row const* first = mRows->get_ItemAt(1).get();
    if (!first) return;
    for (std::uint32_t i = 1; i <= first->get_Count(); ++i) {
        I_ENode* node = first->get_ItemAt(i).get();
        if (!node) continue;
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        ColumnOfRows column;
        for (std::uint32_t r = 1; r <= mRowCount; ++r) column.Take(ItemOf(mRows.get(), r, i));
        std::uint32_t type = column.Type();
        if (type == kTypeString) props->Add(new Prop_MaxLen(column.length));
        if (type == 0) switch (node->get_ResultType()) {
            case I_ENode::kNull: type = kTypeLong; break;
            // The unsigned 64-bit keeps its type: as a signed one its top half
            // would read negative.
            case I_ENode::kInt: type = node->get_ResultValueType() == kTypeULLong ? kTypeULLong : kTypeLLong; break;
            case I_ENode::kDouble: type = kTypeDouble; break;
            case I_ENode::kString:
                if (node->GetLengthType() == 1) {
                    type = kTypeString;
                    props->Add(new Prop_MaxLen(node->max_length(0)));
                } else {
                    type = kTypeText;
                }
                break;
            case I_ENode::kDateTime: type = kTypeDateTime; break;
            case I_ENode::kDate: type = kTypeDate; break;
            case I_ENode::kTime: type = kTypeTime; break;
            case I_ENode::kEnum: {
                smart_ptr<I_Type> custom = node->get_CustomType();
                auto* enumerated =
                    custom ? static_cast<I_Type_Enumerated*>(custom->QueryInterface(IID_I_Type_Enumerated)) : nullptr;
                std::uint32_t count = enumerated ? enumerated->get_MaxIdentCount() : 0;
                if (count == 0xFF)
                    type = kTypeEnum8;
                else if (count == 0xFFFF)
                    type = kTypeEnum16;
                else
                    throw xFeatureError(0xA000, String("Not enum8 or enum16"));
                props->Add(new Prop_EnumType(smart_ptr<I_Unknown>(static_cast<I_Unknown*>(enumerated))));
                break;
            }
            case I_ENode::kMoney: type = kTypeMoney; break;
            case I_ENode::kArray:
                type = kTypeArray;
                props->Add(new Prop_ArrayItemType(node->get_ArrayResultValueType()));
                props->Add(new Prop_ArrayItemCount(node->get_ArrayItemsCount()));
                break;
            case I_ENode::kVariant: type = kTypeVariant; break;
            default: break;
        }
        if (type == 0) continue;
        I_FieldEx* field = MakeColumn(i, type, smart_ptr<I_PropertyContainer>(props.get()));
        mSources.push_back(i);
        // The DEFAULT marker answers function type 6.
        if (field && node->get_FuncType() == 6) field->put_DefaultValue(field->get_Value().get());
    }
}

void TableOnENodes::LoadRecord() {
    std::uint16_t count = get_FieldCount();
    for (std::uint16_t c = 1; c <= count; ++c) {
        I_FieldEx* field = get_FieldEx(c);
        smart_ptr<I_Value> target = field ? field->get_Value() : nullptr;
        if (!target) continue;
        I_ENode* node = ItemOf(mRows.get(), mCurrentRow, SourceOf(c));
        if (!node) {
            target->put_IsNull(true);
            continue;
        }
        if (field->QueryInterface(I_FldString::kIID)) {
            std::uint32_t length = node->max_length(0);
            if (length > field->get_MaxLength()) {
                field->put_MaxLength(length);
                target = field->get_Value();
            }
        }
        AssignToValue(target.get(), node, 0, false);
    }
}

}  // namespace orx
