#include "planner/joins/join_key_probe.h"

#include <algorithm>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include "expressions/field_nodes/field_cell_run.h"
#include "fields/i_field_ex.h"
#include "links/link_on_values.h"
#include "planner/joins/join_explain_step.h"
#include "tables/i_table_ex.h"
#include "zshared/containers/bit_set.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

bool IsNumberField(I_FieldEx const* field) {
    std::uint32_t const type = field->get_Type();
    return type == kTypeBoolean || IsIntegerFieldType(type) || IsRealFieldType(type);
}

bool IsNaN(ExactNumber const& n) { return n.kind == ExactNumber::kReal && n.get_Real() != n.get_Real(); }

constexpr std::size_t kNoEntry = static_cast<std::uint32_t>(-1);

}  // namespace

JoinKeyProbe::JoinKeyProbe(I_FieldEx* from, I_FieldEx* to)
    : mFrom(from),
      mFromValue(from->get_Value()->Clone(false)),
      mToValue(to->get_Value()->Clone(false)),
      mToType(to->get_Type()) {}

bool JoinKeyProbe::Less(Entry const& a, Entry const& b) {
    if (a.key.kind != b.key.kind) return a.key.kind < b.key.kind;
    // Integers by their value, so that their distinct keys come ascending.
    if (a.key.bits != b.key.bits)
        return a.key.kind == ExactNumber::kSigned ? a.key.get_Signed() < b.key.get_Signed() : a.key.bits < b.key.bits;
    return a.id < b.id;
}

void JoinKeyProbe::IndexKeys() {
    mKeysIndexed = false;
    mKeyStarts.clear();
    if (mEntries.size() >= kNoEntry) return;
    std::vector<long long> keys;
    for (std::size_t i = 0; i < mEntries.size(); ++i) {
        if (mEntries[i].key.kind != ExactNumber::kSigned) return;
        long long const key = mEntries[i].key.get_Signed();
        if (keys.empty() || keys.back() != key) {
            keys.push_back(key);
            mKeyStarts.push_back(static_cast<std::uint32_t>(i));
        }
    }
    mKeyStarts.push_back(static_cast<std::uint32_t>(mEntries.size()));
    mKeys.Assign(std::move(keys));
    mKeysIndexed = true;
}

std::unique_ptr<JoinKeyProbe> JoinKeyProbe::New(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                                I_FieldEx*& toField) {
    auto* values = dynamic_cast<Link_On_Values*>(link);
    if (!values || !from || !to || from == to) return nullptr;
    I_FieldEx* key = values->get_KeyField();
    I_FieldEx* ptr = values->get_PTRField();
    if (!key || !ptr) return nullptr;
    I_TableEx const* keyTable = values->get_Table(1);
    I_TableEx const* ptrTable = values->get_Table(2);
    I_FieldEx* fromField = nullptr;
    if (from == keyTable && to == ptrTable) {
        fromField = key;
        toField = ptr;
    } else if (from == ptrTable && to == keyTable) {
        fromField = ptr;
        toField = key;
    } else {
        return nullptr;
    }
    // An indexed field is searched through its index already.
    if (toField->get_Indexed() || !IsNumberField(fromField) || !IsNumberField(toField)) return nullptr;
    std::unique_ptr<JoinKeyProbe> probe(new JoinKeyProbe(fromField, toField));
    probe->mFromTable = from;
    return probe;
}

namespace {

// The key of a searched record in the form numbers compare in; false for
// NULL and NaN, which meet nothing.
// The searched records are walked in ascending order: where the field's
// cells allow, they are read a chunk at a time (FieldCellRun), which spares
// the field's serialisation, storage and page cache for each record.
class SearchedKeys {
public:
    SearchedKeys(I_FieldEx* field, I_Value* held) : mField(field), mHeld(held), mRun(FieldCellRun::Make(field)) {}
    bool Of(RecID r, ExactNumber& n) {
        if (mRun) {
            if (mRun->Read(r, *mHeld)) return false;
        } else if (mField->ReadValue(r, mHeld) == 0 || mHeld->get_IsNull()) {
            return false;
        }
        return ExactNumber::Of(*mHeld, n) && !IsNaN(n);
    }

private:
    I_FieldEx* mField;
    I_Value* mHeld;
    std::unique_ptr<FieldCellRun> mRun;
};

}  // namespace

std::unique_ptr<JoinKeyProbe> JoinKeyProbe::Make(I_Link* link, I_TableEx const* from, I_TableEx const* to,
                                                 Set const& searched) {
    I_FieldEx* toField = nullptr;
    std::unique_ptr<JoinKeyProbe> probe = New(link, from, to, toField);
    if (!probe) return nullptr;
    probe->mEntries.reserve(searched.get_Count());
    SearchedKeys keys(toField, probe->mToValue.get());
    ForEachInSet(searched, [&](RecID r) {
        ExactNumber n{};
        if (keys.Of(r, n)) probe->mEntries.push_back({n, r});
    });
    std::sort(probe->mEntries.begin(), probe->mEntries.end(), &Less);
    probe->IndexKeys();
    return probe;
}

std::unique_ptr<JoinKeyProbe> JoinKeyProbe::MakeFromDriving(I_Link* link, I_TableEx const* from,
                                                            I_TableEx const* to, Set const& driving,
                                                            Set const& searched) {
    I_FieldEx* toField = nullptr;
    std::unique_ptr<JoinKeyProbe> probe = New(link, from, to, toField);
    if (!probe) return nullptr;
    probe->mByDriving = true;
    probe->mEntries.reserve(driving.get_Count());
    ForEachInSet(driving, [&](RecID l) {
        ExactNumber n{};
        if (probe->DrivingKey(l, n)) probe->mEntries.push_back({n, l});
    });
    std::sort(probe->mEntries.begin(), probe->mEntries.end(), &Less);
    // A driving record may come more than once (join rows repeat it).
    probe->mEntries.erase(std::unique(probe->mEntries.begin(), probe->mEntries.end(),
                                      [](Entry const& a, Entry const& b) { return !Less(a, b) && !Less(b, a); }),
                          probe->mEntries.end());
    probe->IndexKeys();
    // Each partner beside the entry it meets; a driving record is one entry.
    std::vector<std::pair<std::uint32_t, RecID>> pairs;
    std::vector<std::uint32_t> counts(probe->mEntries.size() + 1, 0);
    bool ascending = true;
    RecID last = 0;
    SearchedKeys keys(toField, probe->mToValue.get());
    auto const first = probe->mEntries.cbegin();
    ForEachInSet(searched, [&](RecID r) {
        ExactNumber n{};
        if (!keys.Of(r, n)) return;
        auto const [lo, hi] = probe->EqualKeys(n);
        if (lo == hi) return;
        ascending = ascending && r > last;
        last = r;
        for (auto it = lo; it != hi; ++it) {
            auto const e = static_cast<std::uint32_t>(it - first);
            pairs.emplace_back(e, r);
            ++counts[e + 1];
        }
    });
    // The entries by driving record, and where each one's partners start.
    std::size_t const entries = probe->mEntries.size();
    std::vector<std::uint32_t> byId(entries);
    for (std::uint32_t e = 0; e < entries; ++e) byId[e] = e;
    std::sort(byId.begin(), byId.end(),
              [&](std::uint32_t a, std::uint32_t b) { return probe->mEntries[a].id < probe->mEntries[b].id; });
    std::vector<std::uint32_t> start(entries);
    std::uint32_t at = 0;
    for (std::uint32_t e : byId) {
        start[e] = at;
        at += counts[e + 1];
    }
    probe->mDriving.resize(pairs.size());
    probe->mPartners.resize(pairs.size());
    // Walked in ascending order, each driving record's partners come
    // ascending as they are placed; else they are sorted after.
    for (auto const& [e, r] : pairs) {
        std::uint32_t const to = start[e]++;
        probe->mDriving[to] = probe->mEntries[e].id;
        probe->mPartners[to] = r;
    }
    if (!ascending) {
        std::vector<std::pair<RecID, RecID>> sorted(pairs.size());
        for (std::size_t i = 0; i < pairs.size(); ++i) sorted[i] = {probe->mDriving[i], probe->mPartners[i]};
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            probe->mDriving[i] = sorted[i].first;
            probe->mPartners[i] = sorted[i].second;
        }
    }
    probe->mEntries = {};
    probe->mKeys.Assign({});
    probe->mKeysIndexed = false;
    return probe;
}

bool JoinKeyProbe::DrivingKey(RecID driving, ExactNumber& key, FieldCellRun* run) {
    // Record 0 is the missing side of an earlier outer row; a deleted record
    // matches nothing.
    if (driving == 0 || !mFromTable->get_RecordExists(driving)) return false;
    if (run) {
        if (run->Read(driving, *mFromValue)) return false;
    } else if (mFrom->ReadValue(driving, mFromValue.get()) == 0 || mFromValue->get_IsNull()) {
        return false;
    }
    // The key as the searched field holds it, as the link's search converts it.
    if (!AssignsExactly(*mToValue, *mFromValue)) return false;
    return ExactNumber::Of(*mToValue, key) && !IsNaN(key);
}

namespace {

// Whether a field type's cells hold a C++ integer that a long long holds
// (Byte, Short, UShort, Long, ULong, LLong).
bool IsIntegerCell(std::uint32_t type) {
    return VisitNumberCell(type, [](auto zero) { return std::is_integral_v<decltype(zero)>; });
}

}  // namespace

void JoinKeyProbe::SettleDriving(Set const& driving, RecID most) {
    // A slot an id up to the greatest: worth it where the ids lie close.
    if (mByDriving || most == 0 || most / 4 > driving.get_Count()) return;
    mEntryIds.resize(mEntries.size());
    for (std::size_t i = 0; i < mEntries.size(); ++i) mEntryIds[i] = mEntries[i].id;
    mSettled.assign(std::size_t(most) + 1, {kUnsettled, kUnsettled});
    // Ascending, the driving field's cells are read a chunk at a time.
    std::unique_ptr<FieldCellRun> run = FieldCellRun::Make(mFrom);
    auto const begin = mEntries.cbegin();
    auto settle = [&](RecID r, bool found, ExactNumber const& n) {
        std::uint32_t lo = 0, hi = 0;
        if (found) {
            auto const [from, to] = EqualKeys(n);
            lo = static_cast<std::uint32_t>(from - begin);
            hi = static_cast<std::uint32_t>(to - begin);
        }
        mSettled[r] = {lo, hi};
    };
    // Integers into integers: the key is the driving cell's integer (one
    // past the searched type's range meets no entry, as AssignsExactly
    // refuses it), read without a value between; the records that exist
    // known from one set of them.
    smart_ptr<BitSet> existing = mFromTable->SelectAllRecords();
    if (run && existing && IsIntegerCell(mToType) &&
        VisitNumberCell(mFrom->get_Type(), [&](auto zero) {
            using T = decltype(zero);
            if constexpr (std::is_integral_v<T>) {
                if (run->get_Width() != sizeof(T)) return false;
                ForEachInSet(driving, [&](RecID r) {
                    if (r > most) return;
                    char const* cell = existing->Contains(r) ? run->Cell(r) : nullptr;
                    T v{};
                    if (cell) std::memcpy(&v, cell, sizeof(T));
                    settle(r, cell != nullptr, ExactNumber::Signed(static_cast<long long>(v)));
                });
                return true;
            } else {
                return false;
            }
        }))
        return;
    ForEachInSet(driving, [&](RecID r) {
        if (r > most) return;
        ExactNumber n{};
        bool const found = DrivingKey(r, n, run.get());
        settle(r, found, n);
    });
}

std::pair<std::vector<JoinKeyProbe::Entry>::const_iterator, std::vector<JoinKeyProbe::Entry>::const_iterator>
JoinKeyProbe::EqualKeys(ExactNumber const& key) const {
    if (mKeysIndexed) {
        std::size_t at = 0;
        if (key.kind != ExactNumber::kSigned || !mKeys.Find(key.get_Signed(), at))
            return {mEntries.end(), mEntries.end()};
        return {mEntries.begin() + mKeyStarts[at], mEntries.begin() + mKeyStarts[at + 1]};
    }
    auto const lo = std::lower_bound(mEntries.begin(), mEntries.end(), Entry{key, 0}, &Less);
    auto hi = lo;
    while (hi != mEntries.end() && hi->key.kind == key.kind && hi->key.bits == key.bits) ++hi;
    return {lo, hi};
}

bool JoinKeyProbe::Find(RecID driving, RecID const*& first, RecID const*& last) {
    if (mByDriving) {
        auto const [lo, hi] = std::equal_range(mDriving.begin(), mDriving.end(), driving);
        if (lo == hi) return false;
        first = mPartners.data() + (lo - mDriving.begin());
        last = mPartners.data() + (hi - mDriving.begin());
        return true;
    }
    if (driving < mSettled.size() && mSettled[driving].first != kUnsettled) {
        auto const [lo, hi] = mSettled[driving];
        if (lo == hi) return false;
        first = mEntryIds.data() + lo;
        last = mEntryIds.data() + hi;
        return true;
    }
    ExactNumber n{};
    if (!DrivingKey(driving, n)) return false;
    auto const [lo, hi] = EqualKeys(n);
    if (lo == hi) return false;
    // The ids of one key stand together in ascending order.
    mFound.clear();
    for (auto it = lo; it != hi; ++it) mFound.push_back(it->id);
    first = mFound.data();
    last = first + mFound.size();
    return true;
}

}  // namespace orx
