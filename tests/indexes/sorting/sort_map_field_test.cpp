// Sort maps of real fields whose index the field keeps in step: after any
// run of additions, updates (NULLs included) and deletions, a sort by the
// field agrees with the values the records hold.
#include <gtest/gtest.h>

#include <algorithm>

#include "fields/field_index_model.h"
#include "indexes/sorting/record_sorter.h"
#include "indexes/sorting/sort_map.h"

namespace orx {
namespace {

// Uses plain fields, not ones with an index the test fills, so the field's own writes must keep
// the index and its map up to date.
class SortMapOfField : public test::FieldTest {};

TEST_F(SortMapOfField, SortAgreesWithStoredValuesAfterChanges) {
    struct Case {
        char const* name;
        std::uint32_t type;
        std::uint16_t flags;
        // False where the map reads the cells directly, as for these integers without NULLs; the
        // short does so even though it is indexed.
        bool ownStorage;
    } cases[] = {
        {"double", kTypeDouble, kFieldIndexed | kFieldNullable, true},
        {"nullable long", kTypeLong, kFieldIndexed | kFieldNullable, true},
        {"long", kTypeLong, 0, false},
        {"short", kTypeShort, kFieldIndexed, false},
    };
    std::uint32_t seed = 1;
    for (Case const& c : cases) {
        I_FieldEx* field = NewField(c.name, c.type, c.flags);
        test::IndexedFieldModel model(*table, *field, seed++);
        // A fatal assertion in here leaves only the lambda, hence the HasFatalFailure after each
        // call. The expected order comes from values read back through the field, and the same
        // selection feeds both it and the sorter.
        auto check = [&](char const* step) {
            smart_ptr<I_SM> map = Get_SM(field, true);
            ASSERT_TRUE(map) << c.name;
            EXPECT_EQ(map->get_HaveOwnStorage(), c.ownStorage) << c.name;

            std::vector<std::pair<smart_ptr<I_Value>, RecID>> held;
            smart_ptr<BitSet> all = table->SelectAllRecords();
            smart_ptr<SetIterator> it = all->MakeNewIterator();
            for (RecID r = it->First(); r != 0; r = it->Next()) {
                // Each record needs a fresh value: held keeps the pointer, and one shared value
                // would show the last record's cell everywhere.
                smart_ptr<I_Value> v = field->get_Value()->Clone(false);
                field->ReadValue(r, v.get());
                held.emplace_back(v, r);
            }
            // NULLs are settled before Compare, which thus sees only real values.
            auto less = [](I_Value const& a, I_Value const& b) {
                if (a.get_IsNull() || b.get_IsNull()) return a.get_IsNull() && !b.get_IsNull();
                return a.Compare(b) < 0;
            };
            for (EOrder order : {kOrderAscending, kOrderDescending}) {
                auto sorted = held;
                // Descending swaps the arguments instead of reversing the list, so equal values
                // stay in record order in both directions, as the sorter leaves them.
                std::stable_sort(sorted.begin(), sorted.end(), [&](auto const& x, auto const& y) {
                    return order == kOrderAscending ? less(*x.first, *y.first) : less(*y.first, *x.first);
                });
                std::vector<RecID> want;
                for (auto const& p : sorted) want.push_back(p.second);
                smart_ptr<SortOrder> keys(new SortOrder);
                keys->AddKey(field, order);
                Sorter_OnTable sorter(smart_ptr<I_TableEx>(table.get()), smart_ptr<Set>(all.get()), keys, false);
                sorter.Sort();
                smart_ptr<ArraySet> got = sorter.MakeResult();
                ASSERT_TRUE(got) << c.name;
                ASSERT_EQ(std::vector<RecID>(got->begin(), got->end()), want) << c.name << " after " << step;
            }
        };
        for (int round = 0; round < 5; ++round) {
            model.RandomBatch(round == 0 ? 120 : 40);
            check("a batch");
            if (HasFatalFailure()) return;
            // Changes alone, the record count unchanged: one to NULL when
            // the field takes NULLs, one to another value.
            if (field->get_Nullable()) {
                // The check before has just asked for a map and the record count does not move
                // here, so the count cannot reveal that a built map is out of date; the changed
                // pair must.
                model.Update(model.RandomLive(), -1);
                check("an update to NULL");
                if (HasFatalFailure()) return;
            }
            model.Update(model.RandomLive(), round % test::IndexedFieldModel::kDomain);
            check("an update");
            if (HasFatalFailure()) return;
        }
    }
}

}  // namespace
}  // namespace orx
