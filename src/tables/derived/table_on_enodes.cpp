/*
 * Chooses the columns of a table of expressions from their result types alone, and evaluates a row
 * when it is loaded. MakeFields looks at each position over all the rows and notes in mSources
 * which expression a column shows. LoadRecord goes back through SourceOf to that expression in the
 * current row and assigns its result to the field's value. mLoadedRow and mKeepLoaded carry over
 * from one load to the next, so that a row already held can serve once more.
 */
#include "tables/derived/table_on_enodes.h"

#include "fields/i_field_ex.h"
#include "fields/i_fld_string.h"
#include "kernel/objects/assign_to_value.h"
#include "kernel/errors/exceptions.h"
#include "schema/i_type.h"
#include "tables/derived/common_column_type.h"
#include "tables/derived/enumeration_column.h"
#include "zshared/values/field_types.h"
#include "zshared/system/property_container.h"

namespace orx {

TableOnENodes::TableOnENodes(I_DatabaseEx* db, smart_ptr<Rows> rows, String name, smart_ptr<ColumnNames> names)
    : TableOnValues_imp(db, std::move(name), std::move(names)), mRows(std::move(rows)) {
    // Called here and not in the base constructor, where mRows would not be set yet and a virtual
    // call would not reach this class's overrides.
    Populate(mRows ? mRows->get_Count() : 0);
}

// Members of this class are destroyed before those of its base, so the record is released here
// while mRows still exists.
TableOnENodes::~TableOnENodes() { mRecord = nullptr; }

std::uint32_t TableOnENodes::SourceType(I_ENode& node, std::uint32_t* maxLength) {
    if (maxLength) *maxLength = 0;
    if (node.get_IsOfNoType()) return kTypeEmpty;
    // A type the column rule does not widen (an enumeration, money, an
    // array, ...) stands for itself.
    switch (node.get_ResultType()) {
        case I_ENode::kNull: return kTypeEmpty;
        // Integers count as one signed 64-bit type whatever their width; only the unsigned 64-bit
        // one is kept apart.
        case I_ENode::kInt: return node.get_ResultValueType() == kTypeULLong ? kTypeULLong : kTypeLLong;
        case I_ENode::kDouble: return kTypeDouble;
        case I_ENode::kString:
            if (node.GetLengthType() != 1) return kTypeText;
            if (maxLength) *maxLength = node.max_length(0);
            return kTypeString;
        case I_ENode::kDateTime: return kTypeDateTime;
        case I_ENode::kDate: return kTypeDate;
        case I_ENode::kTime: return kTypeTime;
        case I_ENode::kEnum: return kTypeEnum16;
        case I_ENode::kMoney: return kTypeMoney;
        case I_ENode::kArray: return kTypeArray;
        case I_ENode::kVariant: return kTypeVariant;
        default: return kTypeObjectPtr;
    }
}

void TableOnENodes::MakeFields() {
    if (mRowCount == 0) return;
    Row const* first = mRows->get_ItemAt(1).get();
    if (!first) return;
    for (std::uint32_t i = 1; i <= first->get_Count(); ++i) {
        I_ENode* node = first->get_ItemAt(i).get();
        // A position with no expression in the first row makes no column, even if later rows have
        // one there.
        if (!node) continue;
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        // Every row's value fits the column: the type of the row that
        // stands (the first, or the first after NULLs), or a wider one.
        CommonColumnType column;
        std::uint32_t standing = 1;
        bool widened = false;
        for (std::uint32_t r = 1; r <= mRowCount; ++r) {
            I_ENode* value = ItemOf(mRows.get(), r, i);
            if (!value) continue;
            std::uint32_t maxLength = 0;
            std::uint32_t const type = SourceType(*value, &maxLength);
            CommonColumnType::EStep const step = column.Take(type, maxLength);
            if (step == CommonColumnType::kTaken) standing = r;
            if (step == CommonColumnType::kWidened) widened = true;
        }
        // Once any row has widened the column, the type gathered over all rows decides. Otherwise
        // 0 leaves the choice to the standing row below.
        std::uint32_t type = widened ? column.get_Type() : 0;
        if (type == kTypeString) props->Add(new Prop_MaxLen(column.get_MaxLength()));
        // The standing row's own expression gives details that SourceType leaves out, such as the
        // item type of an array or the size of an enumeration.
        I_ENode* own = widened ? nullptr : ItemOf(mRows.get(), standing, i);
        if (own) switch (own->get_IsOfNoType() ? I_ENode::kNull : own->get_ResultType()) {
            // A column of nothing but NULLs still needs a type, or it would be dropped below.
            case I_ENode::kNull: type = kTypeLong; break;
            // The unsigned 64-bit keeps its type: as a signed one its top half
            // would read negative.
            case I_ENode::kInt: type = own->get_ResultValueType() == kTypeULLong ? kTypeULLong : kTypeLLong; break;
            case I_ENode::kDouble: type = kTypeDouble; break;
            case I_ENode::kString:
                if (own->GetLengthType() == 1) {
                    type = kTypeString;
                    props->Add(new Prop_MaxLen(own->max_length(0)));
                } else {
                    type = kTypeText;
                }
                break;
            case I_ENode::kDateTime: type = kTypeDateTime; break;
            case I_ENode::kDate: type = kTypeDate; break;
            case I_ENode::kTime: type = kTypeTime; break;
            case I_ENode::kEnum: type = EnumerationColumn(*own, *props); break;
            case I_ENode::kMoney: type = kTypeMoney; break;
            case I_ENode::kArray:
                type = kTypeArray;
                props->Add(new Prop_ArrayItemType(own->get_ArrayResultValueType()));
                props->Add(new Prop_ArrayItemCount(own->get_ArrayItemsCount()));
                break;
            case I_ENode::kVariant: type = kTypeVariant; break;
            default: break;
        }
        if (type == 0) continue;
        I_FieldEx* field = MakeColumn(i, type, smart_ptr<I_PropertyContainer>(props.get()));
        // Keeps column numbers and expression positions matched when one is skipped: if the second
        // of three makes no column, the list holds 1 and 3, and column 2 shows expression 3.
        mSources.push_back(i);
        // The DEFAULT marker answers function type 6.
        if (field && node->get_FuncType() == 6) field->put_DefaultValue(field->get_Value().get());
    }
}

void TableOnENodes::LoadRecord() {
    std::uint16_t count = get_FieldCount();
    bool asRead = mKeepLoaded && mLoadedRow != 0 && mLoadedRow == mCurrentRow;
    // Cleared whether or not the row can be reused, which limits the permission to a single load.
    mKeepLoaded = false;
    for (std::uint16_t c = 1; c <= count && asRead; ++c) {
        I_FieldEx const* field = get_FieldEx(c);
        // One field changed since the load is enough to have the whole row evaluated again.
        asRead = !field || field->get_IsAsRead();
    }
    if (asRead) return;
    // No row counts as loaded while the fields are being filled, so an expression that throws
    // halfway cannot leave a mixed row marked as held.
    mLoadedRow = 0;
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
                // Fetched again so that the assignment goes to the value the field has after its
                // length changed.
                target = field->get_Value();
            }
        }
        AssignToValue(target.get(), node, 0, false);
    }
    mLoadedRow = mCurrentRow;
}

}  // namespace orx
