/*
 * Copies the pairs held by one link into other links, in two steps: a check function that throws
 * before anything is written, then a mover that does not repeat those checks, so a caller has to
 * run the check first. Movers read the pairs through ForEachLinked, which hands over one left
 * RecID with the set of its right RecIDs, except where one link on values is copied to another
 * column by column. The pairs are stored either one at a time with LinkRecords or as a bulk write
 * of the left RecID into a pointer field. ConvertLinkData chooses among the one-to-one movers by
 * the kinds of the two links.
 */
#include "links/link_conversion.h"

#include "fields/convert_data.h"
#include "fields/formulas.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/i_link2.h"
#include "links/i_link_on_values.h"
#include "tables/i_table_ex.h"

namespace orx {

namespace {

I_Link2* Two(I_Link* link) { return link ? static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID)) : nullptr; }

I_LinkOnValues* OnValues(I_Link* link) {
    return link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
}

// The errors raised here carry two texts, so where three links take part two of the names are
// joined into one of them.
String PairText(I_Link const* first, I_Link const* second) {
    return String() << first->get_LinkName() << ", " << second->get_LinkName();
}

// A link that is not seen as two sides (a link on several field pairs)
// cannot be judged: it is refused as a link whose left side is not "one".
bool LeftIsOne(I_Link* link) {
    I_Link2* two = Two(link);
    return two && two->get_LeftType() == kLinkSide_One;
}

// A null result of FindAllLinked is taken as "no pairs". The check functions call this last, after
// the links and tables are known to fit.
bool HoldsPairs(I_Link* link) {
    return link->FindAllLinked(link->get_Table(1), link->get_Table(2), kFromParentToChild) != nullptr;
}

// Every left record of the source with its linked right records, walked by
// the left table's navigation.
template <class F>
void ForEachLinked(I_Link* link, I_TableEx* left, I_TableEx* right, F&& f) {
    // The walk moves the left table's current record, so a callback must not navigate that table.
    // A null or empty table makes no calls at all.
    if (!left || !left->FirstRecord()) return;
    do {
        RecID l = left->get_RecID();
        smart_ptr<ArraySet> found = link->FindLinked(l, left, right, kFromParentToChild);
        // Left records without partners are skipped, so a callback gets a set with at least one
        // record and need not test for an empty one.
        if (found && !found->get_IsEmpty()) f(l, *found);
    } while (left->NextRecord());
}

// Writes the record id into the field of every record of the set.
void WriteRecID(I_FieldEx* field, RecID id, ArraySet const& records) {
    // The id goes into a copy of the field's value object, which gives it the field's own type and
    // leaves the field's current value alone.
    smart_ptr<I_Value> value = field->get_Value()->Clone(false);
    value->put_ULong(id);
    // One constant formula is applied to a copy of the set: id 4 with records {7, 9} puts 4 into
    // the field of records 7 and 9 in a single run.
    smart_ptr<ApplyFormula> task(new ApplyFormula(field, new ReplaceFormula(smart_ptr<I_Value const>(value.get())),
                                                  smart_ptr<Set>(new ArraySet(records)), String()));
    task->Run();
}

// The field's column replaced by the source's values, indexed afterwards.
void CopyColumn(I_FieldEx* target, I_FieldEx const* source) {
    // The index is off while the whole column is rewritten and switched on again over the finished
    // values. The target ends up indexed even if it was not before.
    target->put_Indexed(false);
    Convert_Data(target, source);
    target->put_Indexed(true);
}

// Callers compare the result with key fields by address, to tell a key that is the RecID itself
// from a key with a column of its own.
I_FieldEx* RecIDFieldOf(I_TableEx* table) { return table ? table->get_Field(String("RecID")) : nullptr; }

}  // namespace

// ---- one link into another ----------------------------------------------------------------

void ConvertLink_Checks(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    String s = source->get_LinkName(), t = target->get_LinkName();
    if (source.get() == target.get()) throw xLinkError(0x81525, s, t);
    if (!LeftIsOne(source.get())) throw xLinkError(0x81527, s, t);
    // The order of the tables matters because the movers pass each pair on as (left, right)
    // without swapping it.
    if (source->get_Table(1) != target->get_Table(1) || source->get_Table(2) != target->get_Table(2))
        throw xLinkError(0x81528, s, t);
    if (HoldsPairs(target.get())) throw xLinkError(0x81529, s, t);
}

void Convert_LinkData_To_BinaryLink(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    ForEachLinked(source.get(), source->get_Table(1), source->get_Table(2), [&](RecID l, ArraySet const& found) {
        for (RecID i = 1; i <= found.get_Count(); ++i) {
            // Set items count from 1. Left record 2 linked to {5, 7} gives the two calls {2, 5}
            // and {2, 7}.
            RecID pair[2] = {l, found.get_ItemAt(i)};
            target->LinkRecords(pair);
        }
    });
}

void Convert_LinkData_To_ObjectPtr(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    // The target link is itself a field here, reached through its field interface. One pointer per
    // right record is enough because ConvertLink_Checks has required a "one" left side: a right
    // record then has a single left record to name.
    auto* field = static_cast<I_FieldEx*>(target->QueryInterface(I_FieldEx::kIID));
    if (!field) return;
    ForEachLinked(source.get(), source->get_Table(1), source->get_Table(2),
                  [&](RecID l, ArraySet const& found) { WriteRecID(field, l, found); });
}

void Convert_LinkOnRecIDsData_To_RDB(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    I_LinkOnValues* values = OnValues(target.get());
    if (!values) return;
    // Only the first field pair of the target is read and filled.
    I_FieldEx* key = values->get_PrimaryKeyField(1);
    I_FieldEx* ptr = values->get_ForeignKeyField(1);
    if (!key || !ptr) return;
    I_TableEx* left = source->get_Table(1);
    I_FieldEx* recID = RecIDFieldOf(left);
    String s = source->get_LinkName(), t = target->get_LinkName();
    // A method field cannot take written values, so it is accepted as the key only when it is the
    // RecID field, which is not written. Both refusals come before the first write, so they leave
    // the target's columns as they were.
    if (key->get_IsMethod() && key != recID) throw xLinkError(0x81530, s, t);
    if (ptr->get_IsMethod()) throw xLinkError(0x81531, s, t);
    // With a key column of its own, left record 4 gets key value 4, and the pointers written next
    // with the value 4 find it.
    if (key != recID && recID) CopyColumn(key, recID);
    ForEachLinked(source.get(), left, source->get_Table(2),
                  [&](RecID l, ArraySet const& found) { WriteRecID(ptr, l, found); });
}

void Convert_RDBData_To_RDB(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    I_LinkOnValues* from = OnValues(source.get());
    I_LinkOnValues* to = OnValues(target.get());
    if (!from || !to) return;
    I_FieldEx* sourceKey = from->get_PrimaryKeyField(1);
    I_FieldEx* sourcePtr = from->get_ForeignKeyField(1);
    I_FieldEx* key = to->get_PrimaryKeyField(1);
    I_FieldEx* ptr = to->get_ForeignKeyField(1);
    if (!sourceKey || !sourcePtr || !key || !ptr) return;
    I_TableEx* left = source->get_Table(1);
    I_FieldEx* recID = RecIDFieldOf(left);
    String s = source->get_LinkName(), t = target->get_LinkName();
    if (key->get_IsMethod() && key != recID) throw xLinkError(0x81530, s, t);
    // The source's own pointer field is refused as the target: clearing or overwriting it would
    // destroy the pairs while they are still being read.
    if (ptr->get_IsMethod() || ptr == sourcePtr) throw xLinkError(0x81531, s, t);
    // A key shared with the source already holds the right values, and the RecID field is not
    // written.
    if (key != sourceKey && key != recID) CopyColumn(key, sourceKey);
    if (key == recID && sourceKey != recID) {
        // The pointers name source key values; a target keyed by RecID
        // must hold the RecIDs of the key records they name.
        ptr->put_Indexed(false);
        // The walk reaches only right records that have a left partner, so the column is cleared
        // first; a pointer that names no key stays NULL instead of keeping an old value. With
        // source keys 'A' and 'B' in records 1 and 2, a pointer 'B' becomes 2.
        FillByNull(ptr);
        ForEachLinked(source.get(), left, source->get_Table(2),
                      [&](RecID l, ArraySet const& found) { WriteRecID(ptr, l, found); });
        ptr->put_Indexed(true);
        return;
    }
    // Here the target's key holds the same values as the source's key, so the pointers are valid
    // unchanged and no walk is needed.
    CopyColumn(ptr, sourcePtr);
}

// The target's kind is looked at first. Kinds 2 and 0 accept any source, because their movers need
// nothing but FindLinked; kind 3 also depends on how the source stores its pairs.
void ConvertLinkData(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& target) {
    std::uint32_t from = source->get_Kind(), to = target->get_Kind();
    if (to == 3) {
        if (from == 3)
            Convert_RDBData_To_RDB(source, target);
        else if (from == 0 || from == 2)
            Convert_LinkOnRecIDsData_To_RDB(source, target);
    } else if (to == 2) {
        Convert_LinkData_To_BinaryLink(source, target);
    } else if (to == 0) {
        Convert_LinkData_To_ObjectPtr(source, target);
    }
}

// ---- two links into one, one link into two -----------------------------------------------------

void ConvertLinks_To_MM_Checks(smart_ptr<I_Link> const& first, smart_ptr<I_Link> const& second,
                               smart_ptr<I_Link> const& target) {
    String pair = PairText(first.get(), second.get()), t = target->get_LinkName();
    I_Link2* outcome = Two(target.get());
    if (!outcome || outcome->get_LeftType() != kLinkSide_Many || outcome->get_RightType() != kLinkSide_Many)
        throw xLinkError(0x81532, pair, t);
    if (first.get() == target.get() || second.get() == target.get() || first.get() == second.get())
        throw xLinkError(0x81525, pair, t);
    if (!LeftIsOne(first.get()) || !LeftIsOne(second.get())) throw xLinkError(0x81527, pair, t);
    if (first->get_Table(2) != second->get_Table(2)) throw xLinkError(0x81535, pair, t);
    I_TableEx* a = first->get_Table(1);
    I_TableEx* b = second->get_Table(1);
    I_TableEx* l = target->get_Table(1);
    I_TableEx* r = target->get_Table(2);
    if ((l == a && r != b) || (l == b && r != a)) throw xLinkError(0x81528, pair, t);
    if (HoldsPairs(target.get())) throw xLinkError(0x81529, pair, t);
}

// Joins the two links over their shared right table: from an outer record to its middle records,
// and from each of those through the other link to the far outer records. If the first link holds
// (1, 4) and the second (9, 4), the result is the pair {1, 9}.
void Convert_LinksData_To_MM(smart_ptr<I_Link> const& first, smart_ptr<I_Link> const& second,
                             smart_ptr<I_Link> const& target) {
    I_TableEx* a = first->get_Table(1);
    I_TableEx* b = second->get_Table(1);
    I_TableEx* shared = first->get_Table(2);
    // The link whose left table has more records is walked, the first one on a tie; the other is
    // only queried.
    bool fromFirst = a->get_RecordCount() >= b->get_RecordCount();
    I_Link* walked = fromFirst ? first.get() : second.get();
    I_Link* other = fromFirst ? second.get() : first.get();
    I_TableEx* outer = fromFirst ? a : b;
    I_TableEx* otherOuter = fromFirst ? b : a;
    ForEachLinked(walked, outer, shared, [&](RecID x, ArraySet const& middles) {
        for (RecID i = 1; i <= middles.get_Count(); ++i) {
            // The tables are passed in the opposite order to the walk, since the known record is
            // now in the shared table and the outer ones are sought. A null answer counts as zero
            // records.
            smart_ptr<ArraySet> far = other->FindLinked(middles.get_ItemAt(i), shared, otherOuter, kFromParentToChild);
            for (RecID j = 1, n = far ? far->get_Count() : 0; j <= n; ++j) {
                RecID y = far->get_ItemAt(j);
                // x comes from whichever table is walked, so the pair is put back into
                // first-then-second order: walking the second link with x = 7 and y = 3 gives {3,
                // 7}.
                RecID pair[2] = {fromFirst ? x : y, fromFirst ? y : x};
                // Two outer records that share two middle records meet twice.
                if (target->get_IsLinked(pair)) continue;
                target->LinkRecords(pair);
            }
        }
    });
}

void ConvertLink_Split_Checks(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& first,
                              smart_ptr<I_Link> const& second) {
    String s = source->get_LinkName(), pair = PairText(first.get(), second.get());
    if (first.get() == source.get() || second.get() == source.get() || first.get() == second.get())
        throw xLinkError(0x81525, s, pair);
    // The mover takes the middle table from the first link alone, so the second must have the same
    // one.
    if (first->get_Table(2) != second->get_Table(2)) throw xLinkError(0x81534, s, pair);
    I_TableEx* l = source->get_Table(1);
    I_TableEx* r = source->get_Table(2);
    I_TableEx* firstLeft = first->get_Table(1);
    I_TableEx* secondLeft = second->get_Table(1);
    if ((firstLeft == l && secondLeft != r) || (firstLeft == r && secondLeft != l)) throw xLinkError(0x81528, s, pair);
    if (HoldsPairs(first.get()) || HoldsPairs(second.get())) throw xLinkError(0x81529, s, pair);
}

void Convert_LinksData_Split_From_SingleLink(smart_ptr<I_Link> const& source, smart_ptr<I_Link> const& first,
                                             smart_ptr<I_Link> const& second) {
    I_TableEx* middle = first->get_Table(2);
    ForEachLinked(source.get(), source->get_Table(1), source->get_Table(2), [&](RecID l, ArraySet const& found) {
        for (RecID i = 1; i <= found.get_Count(); ++i) {
            RecID r = found.get_ItemAt(i);
            // Values are blanked before every new record, so that nothing set for an earlier one
            // carries over. Source pairs (1, 5) and (1, 6) make two middle records, m and n, with
            // (1, m) and (1, n) in the first link and (5, m) and (6, n) in the second.
            middle->SetBlank(kValueAccessNew);
            RecID m = middle->AddRecord();
            RecID toFirst[2] = {l, m};
            first->LinkRecords(toFirst);
            RecID toSecond[2] = {r, m};
            second->LinkRecords(toSecond);
        }
    });
}

}  // namespace orx
