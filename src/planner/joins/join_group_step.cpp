// The step that joins a parenthesised join built on its own: a group whose
// steps the rows so far could not run one table at a time (a RIGHT or FULL
// step inside it, a group kept by RIGHT or FULL, an ON that meets a later
// table of it). The group's rows are made first by a builder of their own
// over its tables alone, so its inner steps answer as they are written;
// then each row so far meets the group's rows whose record of the link's
// table is linked to its record of the other: the link's partners are
// found once a row (JoinSearch, by the key probe where one serves), and each partner
// leads to its rows of the group through an index of them by that record.
// A key over several of the group's tables (a COALESCE, JoinPair::mRightSides)
// files each row of the group under the first of them it has a key of, and
// each row so far searches each of those tables once, over its own link.
// The cost is the group's rows plus the pairs made, never their product,
// unless no equality links the two (each with each, as written, the ON
// judging each pair as it is made, so that only those it keeps are held).
// The ON's rest then judges each pair, and the side the join keeps gets
// back each row of it that lost all of its pairs.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "planner/joins/join_builder.h"
#include "planner/joins/join_explain_step.h"
#include "planner/joins/join_expression_keys.h"
#include "planner/joins/join_row_value.h"
#include "planner/joins/join_search.h"
#include "zshared/containers/mem_ptr.h"

namespace orx {

namespace {

// The group's rows, one column a table in the order of `tables`.
std::vector<RecID> RowsInOrder(TableStorage_Join_Array const* built, std::vector<smart_ptr<TableOrAlias>> const& tables) {
    std::vector<RecID> rows;
    if (!built || !built->get_Rows() || built->get_RecordCount() == 0) return rows;
    std::uint32_t const c = built->get_ColumnCount();
    std::vector<std::uint32_t> from;
    for (auto const& ref : tables) {
        std::uint32_t const column = built->FindIndex(ref.get());
        if (column == 0 || column > c) throw xMethodError(0x9050B, "Join", "group");
        from.push_back(column - 1);
    }
    RecID const* all = built->get_Rows()->begin();
    RecID const n = built->get_RecordCount();
    rows.reserve(static_cast<std::size_t>(n) * from.size());
    for (RecID i = 0; i < n; ++i) {
        RecID const* row = all + static_cast<std::size_t>(i) * c;
        for (std::uint32_t column : from) rows.push_back(row[column]);
    }
    return rows;
}

}  // namespace

smart_ptr<TableStorage_Join> Join_Builder::RowsOf(JoinOperand const& side) {
    smart_ptr<TableStorage_Join_Array> rows(new TableStorage_Join_Array(nullptr, 1));
    rows->AppendOriginalTable(side.mTableRef);
    if (side.mSelection) ForEachInSet(*side.mSelection, [&](RecID r) { rows->Write(&r); });
    return smart_ptr<TableStorage_Join>(rows.get());
}

void Join_Builder::JudgeEveryPair(JoinPair const& head, TableOrAliasList const& built,
                                  TableStorage_Join_Array const* left, std::vector<RecID> const& groupRows,
                                  TableStorage_Join_Array& out) const {
    std::unique_ptr<JoinRowJudge> judge = MakeJudge(head.mGroupOn, built);
    std::uint32_t const m = left->get_ColumnCount();
    std::size_t const k = head.mGroupTables.size();
    std::size_t const width = m + k;
    if (judge->get_Columns() != width) throw xMethodError(0x9050B, "Join", "group");
    RecID const n = left->get_Rows() ? left->get_RecordCount() : 0;
    std::size_t const groupCount = groupRows.size() / k;
    bool const keepLeft = head.mGroupJoin == kJoin_LeftOuter || head.mGroupJoin == kJoin_FullOuter;
    bool const keepRight = head.mGroupJoin == kJoin_RightOuter || head.mGroupJoin == kJoin_FullOuter;
    std::vector<bool> leftMet(keepLeft ? n : 0, false), groupMet(keepRight ? groupCount : 0, false);
    // The pairs asked about, each with its row so far and its group row.
    std::vector<RecID> batch;
    std::vector<std::pair<RecID, std::size_t>> of;
    batch.reserve(JoinRowJudge::kBatch * width);
    auto judgeBatch = [&] {
        judge->ForEachKept(batch.data(), static_cast<RecID>(of.size()), m, [&](RecID j) {
            out.Write(batch.data() + static_cast<std::size_t>(j) * width);
            if (keepLeft) leftMet[of[j].first] = true;
            if (keepRight) groupMet[of[j].second] = true;
        });
        batch.clear();
        of.clear();
    };
    RecID const* leftRows = n ? left->get_Rows()->begin() : nullptr;
    for (RecID i = 0; i < n; ++i)
        for (std::size_t g = 0; g < groupCount; ++g) {
            batch.insert(batch.end(), leftRows + static_cast<std::size_t>(i) * m,
                         leftRows + static_cast<std::size_t>(i + 1) * m);
            batch.insert(batch.end(), groupRows.begin() + static_cast<std::ptrdiff_t>(g * k),
                         groupRows.begin() + static_cast<std::ptrdiff_t>((g + 1) * k));
            of.emplace_back(i, g);
            if (of.size() >= JoinRowJudge::kBatch) judgeBatch();
        }
    judgeBatch();
    // Each row of a side the join keeps that met no pair the ON passed
    // comes once without partner.
    std::vector<RecID> row(width, 0);
    for (RecID i = 0; i < leftMet.size(); ++i)
        if (!leftMet[i]) {
            std::copy(leftRows + static_cast<std::size_t>(i) * m, leftRows + static_cast<std::size_t>(i + 1) * m,
                      row.begin());
            out.Write(row.data());
        }
    std::fill(row.begin(), row.end(), 0);
    for (std::size_t g = 0; g < groupMet.size(); ++g)
        if (!groupMet[g]) {
            std::copy(groupRows.begin() + static_cast<std::ptrdiff_t>(g * k),
                      groupRows.begin() + static_cast<std::ptrdiff_t>((g + 1) * k), row.begin() + m);
            out.Write(row.data());
        }
}

void Join_Builder::JoinGroup(JoinPair const& head, Node_Explain* explain) {
    JoinExplainStep step(explain);
    smart_ptr<TableStorage_Join> const before = mStorage;  // the rows so far live through the step
    auto* left = dynamic_cast<TableStorage_Join_Array*>(before.get());
    std::size_t const k = head.mGroupTables.size();
    if (!left || head.mGroupPairs.empty() || k < 2) throw xMethodError(0x9050B, "Join", "group");

    smart_ptr<JoinPairArray> pairs(new JoinPairArray(static_cast<std::uint32_t>(head.mGroupPairs.size()), kOwnItems));
    for (auto const& pair : head.mGroupPairs) pairs->AddItem(pair);
    smart_ptr<TableOrAliasArray> tables(new TableOrAliasArray(static_cast<std::uint32_t>(k), kOwnItems));
    for (auto const& ref : head.mGroupTables) tables->AddItem(ref);
    smart_ptr<Join_Builder> group(new Join_Builder(pairs, tables));
    if (head.mGroupColumns.size() == k) group->put_ColumnsNamed(head.mGroupColumns);
    group->Build(explain);
    std::vector<RecID> const groupRows =
        RowsInOrder(dynamic_cast<TableStorage_Join_Array*>(group->get_Storage().get()), head.mGroupTables);
    std::size_t const groupCount = groupRows.size() / k;

    std::uint32_t const m = left->get_ColumnCount();
    std::uint32_t const leftColumn = left->FindIndex(head.mLeft->mTableRef.get());
    auto columnOf = [&](TableOrAlias const* ref) {
        for (std::size_t j = 0; j < k; ++j)
            if (head.mGroupTables[j].get() == ref) return j;
        throw xMethodError(0x9050B, "Join", "group");
    };
    if (leftColumn == 0 || leftColumn > m) throw xMethodError(0x9050B, "Join", "group");

    smart_ptr<TableStorage_Join_Array> out(new TableStorage_Join_Array(left->get_Table(), m + static_cast<std::uint32_t>(k)));
    auto originals = std::make_shared<TableOrAliasList>(*left->get_OriginalTablesOrder());
    originals->insert(originals->end(), head.mGroupTables.begin(), head.mGroupTables.end());
    out->put_OriginalTablesOrder(originals);

    std::vector<RecID> row(m + k);
    auto write = [&](std::size_t g) {
        std::copy(groupRows.begin() + static_cast<std::ptrdiff_t>(g * k),
                  groupRows.begin() + static_cast<std::ptrdiff_t>((g + 1) * k), row.begin() + m);
        out->Write(row.data());
    };
    RecID const n = left->get_RecordCount();
    RecID const* leftRows = left->get_Rows() ? left->get_Rows()->begin() : nullptr;
    auto readLeft = [&](RecID i) {
        std::copy(leftRows + static_cast<std::size_t>(i) * m, leftRows + static_cast<std::size_t>(i + 1) * m, row.begin());
    };
    // An equality of values over an earlier table and one of the group's
    // keys the group's rows by their value (a row whose record of that
    // table an outer step inside left missing by the value over NULLs),
    // each row so far meeting those of its own value; the ON judges each
    // pair after.
    // A disjunction of such equalities keys the rows by each of its terms
    // (JoinPair::mKeyAlternatives), a row so far meeting each row once.
    std::vector<JoinPair::ValueKey> const valueKeys = head.ValueKeys();
    struct Keyed {
        JoinExpressionKeys keys;
        I_ENode* earlierKey;
        std::uint32_t earlierColumn;
        // A key over several of the group's tables files the rows in place
        // of records (overRows); else byRecord leads from a record to its rows.
        bool overRows;
        std::unordered_map<RecID, std::vector<std::size_t>> byRecord;
        std::vector<RecID> const* overMissing = nullptr;
        // An earlier key over several tables of the rows so far, computed
        // once a row so far; null: earlierKey over earlierColumn's record.
        std::unique_ptr<JoinRowValue> earlierValue;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(valueKeys.size());
    bool byValues = !head.mLink && !valueKeys.empty() && leftRows && groupCount != 0;
    bool judgedAsMade = false;
    for (JoinPair::ValueKey const& key : valueKeys) {
        if (!byValues) break;
        I_ENode* const groupKey = key.values[1].get();
        std::uint32_t const earlierColumn = key.tables[0] ? left->FindIndex(key.tables[0].get()) : 0;
        byValues = key.values[0] && groupKey && key.reading != 0 && key.tables[1] && earlierColumn != 0 &&
                   earlierColumn <= m;
        if (!byValues) break;
        keyed.push_back({JoinExpressionKeys(key.reading, key.collator, key.values[0].get(), groupKey),
                         key.values[0].get(), earlierColumn,
                         !key.rowTables.empty(), {}, nullptr, nullptr});
        Keyed& into = keyed.back();
        if (into.overRows) {
            JoinRowValue value(*groupKey, key.rowTables, columnOf);
            byValues = into.keys.BuildOverRows(*groupKey, groupCount, [&](std::size_t g) {
                value.Bind([&](std::size_t column) { return groupRows[g * k + column]; });
            });
        } else {
            std::size_t const keyColumn = columnOf(key.tables[1].get());
            I_TableEx* table = key.tables[1]->get_Table();
            smart_ptr<BitSet> records = table ? table->SelectNoneRecords() : nullptr;
            if (!records) throw xMethodError(0x9050B, "Join", "group");
            for (std::size_t g = 0; g < groupCount; ++g) {
                RecID const r = groupRows[g * k + keyColumn];
                if (r != 0) records->Include(r);
                into.byRecord[r].push_back(g);
            }
            byValues = into.keys.BuildWithMissing(*groupKey, *records);
        }
        if (!key.earlierTables.empty()) {
            into.earlierValue = std::make_unique<JoinRowValue>(*into.earlierKey, key.earlierTables,
                                                               [&](TableOrAlias const* ref) {
                                                                   std::uint32_t const at = left->FindIndex(ref);
                                                                   return at == 0 || at > m ? JoinRowValue::kNoColumn
                                                                                            : std::size_t{at - 1};
                                                               });
            byValues = into.earlierValue->get_Placed();
        }
        into.overMissing = into.keys.FindOverMissing(*into.earlierKey);
    }
    if (byValues) {
        // The row so far that last met each row of the group.
        constexpr RecID kNone = ~RecID{0};
        std::vector<RecID> metBy(keyed.size() > 1 ? groupCount : 0, kNone);
        auto meet = [&](RecID i, std::size_t g) {
            if (!metBy.empty()) {
                if (metBy[g] == i) return;
                metBy[g] = i;
            }
            write(g);
        };
        for (RecID i = 0; i < n; ++i) {
            readLeft(i);
            for (Keyed& key : keyed) {
                RecID const l = row[key.earlierColumn - 1];
                std::vector<RecID> const* partners = nullptr;
                if (key.earlierValue) {
                    key.earlierValue->Bind([&](std::size_t column) { return row[column]; });
                    partners = key.keys.Find(*key.earlierKey, 0);
                } else {
                    partners = l == 0 ? key.overMissing : key.keys.Find(*key.earlierKey, l);
                }
                if (!partners) continue;
                for (RecID r : *partners) {
                    if (key.overRows) {
                        meet(i, r);
                        continue;
                    }
                    auto const it = key.byRecord.find(r);
                    if (it == key.byRecord.end()) continue;
                    for (std::size_t g : it->second) meet(i, g);
                }
            }
        }
    } else if (!head.mLink && head.mGroupOn) {
        JudgeEveryPair(head, *originals, left, groupRows, *out);
        judgedAsMade = true;
    } else if (!head.mLink) {
        for (RecID i = 0; leftRows && i < n; ++i) {
            readLeft(i);
            for (std::size_t g = 0; g < groupCount; ++g) write(g);
        }
    } else if (leftRows && groupCount != 0) {
        // The group's tables its key reads, each with the group's rows by
        // their record of it: a row goes under the first of them of which
        // it holds a record whose key is not NULL.
        struct KeySide {
            std::size_t column;
            I_FieldEx* key;
            smart_ptr<I_Value> held;
            std::unordered_map<RecID, std::vector<std::size_t>> byRecord;
            smart_ptr<BitSet> records;
            std::unique_ptr<JoinSearch> search;
        };
        JoinRows searched{smart_ptr<TableStorage_Join_Array>(left)};
        std::vector<KeySide> keySides;
        auto addSide = [&](TableOrAlias const* ref, I_FieldEx* key, JoinPair::RightSide const* right) {
            I_TableEx* table = ref ? ref->get_Table() : nullptr;
            KeySide side{columnOf(ref), key, nullptr, {}, table ? table->SelectNoneRecords() : nullptr, nullptr};
            if (!side.records) throw xMethodError(0x9050B, "Join", "group");
            if (key && key->get_Value()) side.held = key->get_Value()->Clone(false);
            side.search = std::make_unique<JoinSearch>(head, searched, right);
            keySides.push_back(std::move(side));
        };
        addSide(head.mRight->mTableRef.get(), head.mRightKey, nullptr);
        for (JoinPair::RightSide const& right : head.mRightSides) addSide(right.mTableRef.get(), right.mKey, &right);
        for (std::size_t g = 0; g < groupCount; ++g)
            for (std::size_t s = 0; s < keySides.size(); ++s) {
                KeySide& side = keySides[s];
                RecID const r = groupRows[g * k + side.column];
                if (r == 0) continue;
                if (s + 1 < keySides.size() && side.key && side.held) {
                    // What ReadValue answers is a length: the value tells NULL.
                    side.held->put_IsNull(true);
                    side.key->ReadValue(r, side.held.get());
                    if (side.held->get_IsNull()) continue;
                }
                side.byRecord[r].push_back(g);
                side.records->Include(r);
                break;
            }
        for (RecID i = 0; i < n; ++i) {
            readLeft(i);
            for (KeySide& side : keySides)
                side.search->ForEachPartner(i, *side.records, [&](RecID r) {
                    auto it = side.byRecord.find(r);
                    if (it == side.byRecord.end()) return;
                    for (std::size_t g : it->second) write(g);
                });
        }
    }
    mStorage = smart_ptr<TableStorage_Join>(out.get());
    // The entry counts the most rows the step held: those it paired, where
    // the ON judged them after, or those it kept.
    RecID const made = out->get_RecordCount();
    if (!judgedAsMade && (head.mGroupOn || head.mGroupJoin != kJoin_Inner))
        KeepRows(head.mGroupOn, head.mGroupJoin, static_cast<std::uint32_t>(k), nullptr, nullptr, left, &groupRows);
    String action = head.BuildExplainString();
    action << "(Group)";
    step.Finish(action, static_cast<std::uint32_t>(std::max(made, mStorage->get_RecordCount())));
}

}  // namespace orx
