// The data steps of a clone: the records of a list of tables with the pairs
// of their key-value stores, the pairs of the binary links between them,
// and the values that name records (ObjectPtr values, the pointer values of
// links on values whose key is the record's own RecID, the RecIDs that begin
// each key of a table's or a link's store, both sides of a link pair).
//
// The target's tables are empty and give each added record the next RecID,
// while the source is read in ascending RecID order, so the k-th existing
// record of a source table becomes record k of its copy and the holes close
// up. Each table's translation is therefore known before the first record is
// copied: it is kept here, beside the copy, rather than in temporary fields
// of the target's tables. A pointer into a table copied earlier is translated
// as its record is added; a pointer into a table copied later (or its own)
// is added as 0 and set once every record is in.
//
// A record or value that cannot be copied is logged ("Exception catched
// during cloning") and counted; the copy goes on, and the driver reports the
// count as an error at the end.
#include <algorithm>
#include <unordered_map>
#include <vector>

#include "database/cloning/clone_columns.h"
#include "database/cloning/database_clone.h"
#include "fields/i_fld_blob.h"
#include "fields/i_fld_object_ptr.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"
#include "links/i_link_on_values.h"
#include "links/link_on_values.h"
#include "schema/i_key_value_ex.h"
#include "schema/i_key_value_iterator.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/i_value_compound.h"
#include "zshared/containers/array_set.h"
#include "zshared/containers/set.h"

namespace orx {

namespace {

// One column of a target table whose values name records of a table.
struct PointerColumn {
    std::uint16_t position;
    std::string pointsTo;  // the name of the table pointed at (UTF-8)
    bool objectPtr;        // an ObjectPtr (checked as it is written)
};

// A pointer value set once every record is in.
struct LatePointer {
    RecID record;
    std::uint16_t position;
    RecID value;
};

// A BLOB-family column whose stored bytes (compressed ones as they are)
// go over unchanged: both sides store them alike.
struct RawBlob {
    I_FldBlobEx* from = nullptr;
    I_FldBlobEx* to = nullptr;
};

I_FldBlobEx* BlobSideOf(I_FieldEx* field) {
    return field ? static_cast<I_FldBlobEx*>(field->QueryInterface(I_FldBlobEx::kIID)) : nullptr;
}

RawBlob RawBlobOf(I_FieldEx* source, I_FieldEx* target) {
    I_FldBlobEx* from = BlobSideOf(source);
    I_FldBlobEx* to = BlobSideOf(target);
    // Texts are decoded by the storage form of the field that stores them,
    // which each side chooses for itself: they go over as values.
    if (!from || !to || source->QueryInterface(IID_I_Localizable) || target->QueryInterface(IID_I_Localizable))
        return {};
    if (source->get_Type() != target->get_Type() || from->get_Compressed() != to->get_Compressed()) return {};
    return {from, to};
}

// False for a record without stored bytes: its value (NULL or empty) is
// copied as a value.
bool CopyStoredBytes(RawBlob const& blob, RecID r) {
    if (blob.from->ReadStartSegmentValue(r) == 0) return false;
    std::uint32_t size = blob.from->get_DataSize_IgnoreCompression();
    std::uint32_t full = blob.from->get_DataSize();
    std::vector<char> bytes(size);
    if (size) blob.from->ReadData_IgnoreCompression(bytes.data(), size);
    blob.to->WriteData_IgnoreCompression(bytes.data(), size, full);
    return true;
}

class CloneDataPass {
public:
    CloneDataPass(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target, smart_ptr<TableExList> const& tables,
                  bool flushEachStep)
        : mSource(std::move(source)), mTarget(std::move(target)), mTables(tables), mFlushEachStep(flushEachStep) {}

    std::uint32_t Run() {
        MakeMaps();
        FindPointerColumns();
        std::vector<I_TableEx*> order = CopyOrder();
        SwitchValueLinkChecks(false);
        try {
            for (I_TableEx* s : order) CopyTable(*s);
            SetLatePointers();
            for (I_TableEx* s : order) CopyTablePairs(*s);
            CopyBinaryLinks(*mSource);
            Flush();
        } catch (...) {
            SwitchValueLinkChecks(true);
            throw;
        }
        SwitchValueLinkChecks(true);
        return mFailures;
    }

private:
    static std::string Key(I_TableEx const& t) { return t.get_Name().toUtf8(); }

    smart_ptr<I_TableEx> TargetOf(I_TableEx const& s) const { return mTarget->get_Table(s.get_Name()); }

    void MakeMaps() {
        for (std::uint32_t i = 1; i <= mTables->get_Count(); ++i) {
            I_TableEx* s = mTables->get_ItemAt(i);
            RecIDMap& map = mMaps[Key(*s)];
            map.to.assign(static_cast<std::size_t>(s->get_PhysicalRecordCount()) + 1, 0);
            RecID next = 0;
            if (smart_ptr<BitSet> all = s->get_RecordCount() ? s->SelectAllRecords() : nullptr)
                all->ForEach([&](RecID r) {
                    if (r < map.to.size()) map.to[r] = ++next;
                });
        }
    }

    // ObjectPtr fields, and the pointer fields of links on values whose key
    // is an identity field (its value is the record's RecID).
    void FindPointerColumns() {
        for (std::uint32_t i = 1; i <= mTables->get_Count(); ++i) {
            I_TableEx* s = mTables->get_ItemAt(i);
            smart_ptr<I_TableEx> t = TargetOf(*s);
            if (!t) continue;
            for (std::uint16_t f = 1; f <= s->get_FieldCount(); ++f) {
                I_FieldEx* field = t->get_FieldEx(f);
                auto* ptr = field ? static_cast<I_FldObjectPtr*>(field->QueryInterface(I_FldObjectPtr::kIID)) : nullptr;
                if (ptr && ptr->get_Target())
                    mPointers[Key(*s)].push_back({f, Key(*ptr->get_Target()), true});
            }
        }
        for (std::uint32_t i = 1; i <= mTarget->get_LinkCount(); ++i) {
            smart_ptr<I_Link> link = mTarget->get_Link(i);
            auto* values = link ? static_cast<I_LinkOnValues*>(link->QueryInterface(I_LinkOnValues::kIID)) : nullptr;
            if (!values || values->get_FieldCount() != 1) continue;
            I_FieldEx* key = values->get_PrimaryKeyField(1);
            I_FieldEx* ptr = values->get_ForeignKeyField(1);
            if (!key || !ptr || !key->get_Identity() || !key->get_TableEx() || !ptr->get_TableEx()) continue;
            I_TableEx* pt = ptr->get_TableEx();
            for (std::uint16_t f = 1; f <= pt->get_FieldCount(); ++f)
                if (pt->get_FieldEx(f) == ptr) mPointers[Key(*pt)].push_back({f, Key(*key->get_TableEx()), false});
        }
    }

    // The tables pointed at first, so most pointers are translated as their
    // records are added; the tables of a cycle keep the list's order.
    std::vector<I_TableEx*> CopyOrder() const {
        std::vector<I_TableEx*> left, order;
        for (std::uint32_t i = 1; i <= mTables->get_Count(); ++i) left.push_back(mTables->get_ItemAt(i));
        auto done = [&](std::string const& name) {
            return std::any_of(order.begin(), order.end(), [&](I_TableEx* t) { return Key(*t) == name; });
        };
        auto listed = [&](std::string const& name) {
            return std::any_of(left.begin(), left.end(), [&](I_TableEx* t) { return Key(*t) == name; });
        };
        while (!left.empty()) {
            auto ready = std::find_if(left.begin(), left.end(), [&](I_TableEx* t) {
                auto it = mPointers.find(Key(*t));
                if (it == mPointers.end()) return true;
                return std::all_of(it->second.begin(), it->second.end(), [&](PointerColumn const& c) {
                    return c.pointsTo == Key(*t) || done(c.pointsTo) || !listed(c.pointsTo);
                });
            });
            if (ready == left.end()) ready = left.begin();
            order.push_back(*ready);
            left.erase(ready);
        }
        return order;
    }

    // While records arrive, a pointer may name a record whose table comes
    // later: links on values do not check their pairs meanwhile.
    void SwitchValueLinkChecks(bool on) {
        for (std::uint32_t i = 1; i <= mTarget->get_LinkCount(); ++i)
            if (auto* link = dynamic_cast<Link_On_Values*>(mTarget->get_Link(i).get())) link->put_IntegrityCheck(on);
    }

    void Failed(I_TableEx const& s, RecID r, char const* what, String const& why) {
        ++mFailures;
        LogWarning(what, String() << s.get_Name() << ". RecID " << static_cast<unsigned int>(r) << ". " << why);
    }

    void CopyTable(I_TableEx& s) {
        std::string key = Key(s);
        mCopied.push_back(key);
        if (s.get_RecordCount() == 0) return;
        smart_ptr<I_TableEx> t = TargetOf(s);
        if (!t) return;
        RecIDMap const& own = mMaps[key];
        std::uint16_t n = s.get_FieldCount();
        // Per column: the map its values go through (null: copied as they
        // are) and whether the value waits until every record is in.
        std::vector<RecIDMap const*> via(n + 1, nullptr);
        std::vector<bool> late(n + 1, false);
        for (PointerColumn const& c : mPointers[key]) {
            auto m = mMaps.find(c.pointsTo);
            if (m == mMaps.end()) continue;
            via[c.position] = &m->second;
            late[c.position] = c.objectPtr && std::find(mCopied.begin(), mCopied.end() - 1, c.pointsTo) == mCopied.end() - 1;
        }
        smart_ptr<BitSet> all = s.SelectAllRecords();
        if (all && CanCopyByColumns(s, *t)) {
            // No check can fail on a fresh target: the values come from a
            // sound source, the pointers translated, all of them at once.
            CopyByColumns(s, *t, *all, via);
            StepDone();
            return;
        }
        std::vector<I_FieldEx*> from(n + 1, nullptr), to(n + 1, nullptr);
        for (std::uint16_t f = 1; f <= n; ++f) {
            from[f] = s.get_FieldEx(f);
            to[f] = t->get_FieldEx(f);
            // Calculated fields (identities among them) compute their own.
            if (from[f] && from[f]->get_IsMethod()) from[f] = nullptr;
        }
        std::vector<RawBlob> raw(n + 1);
        for (std::uint16_t f = 1; f <= n; ++f) raw[f] = RawBlobOf(from[f], to[f]);
        t->put_IndexChanges(false);
        try {
            all->ForEach([&](RecID r) {
                try {
                    t->SetBlank(kValueAccessNew);
                    for (std::uint16_t f = 1; f <= n; ++f) {
                        if (!from[f] || !to[f]) continue;
                        if (raw[f].from && CopyStoredBytes(raw[f], r)) continue;
                        from[f]->ReadValue(r);
                        smart_ptr<I_Value> v = from[f]->get_Value();
                        if (via[f] && v && !v->get_IsNull()) {
                            RecID pointed = static_cast<RecID>(v->get_ULong());
                            RecID mapped = (*via[f])(pointed);
                            if (late[f]) {
                                if (mapped) mLate[key].push_back({own(r), f, mapped});
                                mapped = 0;
                            }
                            smart_ptr<I_Value> w = to[f]->get_Value(kValueAccessNew);
                            w->put_ULong(mapped);
                            to[f]->put_IsDirty(true);
                            continue;
                        }
                        to[f]->put_Value(*v);
                        to[f]->put_IsDirty(true);
                    }
                    RecID made = t->AddRecord_WithOut_Triggers_ex();
                    if (made != own(r))
                        Failed(s, r, "Exception catched during cloning", String("The copy took another RecID."));
                } catch (xException const& e) {
                    Failed(s, r, "Exception catched during cloning", e.get_ErrorString());
                }
            });
        } catch (...) {
            t->put_IndexChanges(true);
            throw;
        }
        t->put_IndexChanges(true);
        StepDone();
    }

    void SetLatePointers() {
        for (auto& [key, values] : mLate) {
            smart_ptr<I_TableEx> t;
            for (std::uint32_t i = 1; i <= mTables->get_Count() && !t; ++i)
                if (Key(*mTables->get_ItemAt(i)) == key) t = TargetOf(*mTables->get_ItemAt(i));
            if (!t) continue;
            for (LatePointer const& p : values) {
                try {
                    t->put_RecID(p.record);
                    I_FieldEx* f = t->get_FieldEx(p.position);
                    f->get_Value(kValueAccessUpdate)->put_ULong(p.value);
                    f->put_IsDirty(true);
                    t->UpdateRecord_WithOut_OnEachStatement_Triggers_ex(p.record);
                } catch (xException const& e) {
                    Failed(*t, p.record, "Exception catched during cloning", e.get_ErrorString());
                }
            }
        }
        StepDone();
    }

    // The keys of a table's store begin with the RecID of a record: the
    // pairs of a record without copy are left out.
    void CopyTablePairs(I_TableEx& s) {
        if (s.get_RecordCount() == 0) return;
        smart_ptr<I_TableEx> t = TargetOf(s);
        if (!t) return;
        std::vector<RecIDMap const*> parts{&mMaps[Key(s)]};
        for (std::uint32_t k = 1; k <= s.get_KeyValueCount(); ++k) {
            I_KeyValue* store = s.get_KeyValue(k);
            if (!store || store->get_IsTemporary()) continue;
            CopyPairs(s, store, t->get_KeyValue(store->get_Name()), parts);
        }
        StepDone();
    }

    // The pairs of the binary links between two tables of the list, and
    // the pairs of their stores, whose keys begin with the two RecIDs.
    void CopyBinaryLinks(I_DatabaseEx& source) {
        for (std::uint32_t i = 1; i <= source.get_LinkCount(); ++i) {
            smart_ptr<I_Link> link = source.get_Link(i);
            if (!link || link->get_IsTemporary()) continue;
            if (link->get_Kind() != kLink_Binary && link->get_Kind() != kLink_Binary2) continue;
            I_TableEx* l = link->get_Table(1);
            I_TableEx* r = link->get_Table(2);
            auto left = l ? mMaps.find(Key(*l)) : mMaps.end();
            auto right = r ? mMaps.find(Key(*r)) : mMaps.end();
            smart_ptr<I_Link> mine = mTarget->get_Link(link->get_LinkName());
            auto* from = static_cast<I_Link2*>(link->QueryInterface(I_Link2::kIID));
            auto* to = mine ? static_cast<I_Link2*>(mine->QueryInterface(I_Link2::kIID)) : nullptr;
            if (left == mMaps.end() || right == mMaps.end() || !from || !to) continue;
            auto* ordered = static_cast<I_Link2_WithOrder*>(mine->QueryInterface(I_Link2_WithOrder::kIID));
            if (ordered)
                CopyOrderedPairs(*l, *r, *from, *ordered, left->second, right->second);
            else
                CopyPairsOneByOne(*l, *from, *to, left->second, right->second);
            std::vector<RecIDMap const*> parts{&left->second, &right->second};
            for (std::uint32_t k = 1; k <= link->get_KeyValueCount(); ++k) {
                I_KeyValue* store = link->get_KeyValue(k);
                if (store && !store->get_IsTemporary()) CopyPairs(*l, store, mine->get_KeyValue(store->get_Name()), parts);
            }
            StepDone();
        }
    }

    void CopyPairsOneByOne(I_TableEx const& l, I_Link2& from, I_Link2& to, RecIDMap const& left,
                           RecIDMap const& right) {
        smart_ptr<BitSet> lefts = from.FindAllLinkedIn1Table();
        if (!lefts) return;
        lefts->ForEach([&](RecID a) {
            smart_ptr<ArraySet> rights = from.FindLinkedFrom1ToMany(a);
            for (RecID k = 1; rights && k <= rights->get_Count(); ++k) {
                RecID b = rights->get_ItemAt(k);
                RecID ma = left(a), mb = right(b);
                if (!ma || !mb) {
                    Failed(l, a, "Exception catched during cloning", String("A link pair names no copied record."));
                    continue;
                }
                try {
                    to.LinkRecords2(ma, mb);
                } catch (xException const& e) {
                    Failed(l, a, "Exception catched during cloning", e.get_ErrorString());
                }
            }
        });
    }

    // An ordered link keeps, for each record of its ordered side (the left
    // one, or the right one when each left record has one partner), the
    // list of its partners in the order given: each list goes over whole.
    void CopyOrderedPairs(I_TableEx const& l, I_TableEx const& r, I_Link2& from, I_Link2_WithOrder& to,
                          RecIDMap const& left, RecIDMap const& right) {
        bool onLeft = from.get_RightType() != kLinkSide_One;
        I_TableEx const& owner = onLeft ? l : r;
        RecIDMap const& own = onLeft ? left : right;
        RecIDMap const& other = onLeft ? right : left;
        smart_ptr<BitSet> keys = onLeft ? from.FindAllLinkedIn1Table() : from.FindAllLinkedInManyTable();
        if (!keys) return;
        keys->ForEach([&](RecID k) {
            smart_ptr<ArraySet> partners = onLeft ? from.FindLinkedFrom1ToMany(k) : from.FindLinkedFromManyTo1(k);
            RecID mk = own(k);
            RecID n = partners ? partners->get_Count() : 0;
            if (!mk) {
                if (n) Failed(owner, k, "Exception catched during cloning", String("A link pair names no copied record."));
                return;
            }
            smart_ptr<ArraySet> mapped(new ArraySet(n));
            for (RecID i = 1; i <= n; ++i) {
                if (RecID m = other(partners->get_ItemAt(i)))
                    mapped->Append(m);
                else
                    Failed(owner, k, "Exception catched during cloning", String("A link pair names no copied record."));
            }
            try {
                if (mapped->get_Count()) to.LinkRecords2(mk, mapped);
            } catch (xException const& e) {
                Failed(owner, k, "Exception catched during cloning", e.get_ErrorString());
            }
        });
    }

    // Every pair of the store, the first parts of each key (RecIDs of the
    // tables the maps are of) translated; a pair naming a record without
    // copy is left out and counted.
    void CopyPairs(I_TableEx const& owner, I_KeyValue* store, I_KeyValue* copy, std::vector<RecIDMap const*> const& parts) {
        auto* from = store ? static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        auto* to = copy ? static_cast<I_KeyValueEx*>(copy->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        if (!from || !to) return;
        smart_ptr<I_KeyValueIterator> it = from->MakeNewIterator();
        I_Value* key = nullptr;
        Value_Variant* value = nullptr;
        for (bool more = it && it->First_RawValue(key, value); more; more = it->Next_RawValue(key, value)) {
            smart_ptr<I_Value> mine = key->Clone(true);
            auto* compound = static_cast<I_ValueCompound*>(mine->QueryInterface(IID_I_ValueCompound));
            if (!compound || compound->get_PartCount() < parts.size()) continue;
            RecID missing = 0;
            for (std::uint32_t p = 0; p < parts.size() && !missing; ++p) {
                I_Value* part = compound->get_Part(p + 1);
                auto r = static_cast<RecID>(part->get_ULong());
                RecID mapped = (*parts[p])(r);
                if (!mapped) missing = r ? r : 1;
                part->put_ULong(mapped);
            }
            if (missing) {
                Failed(owner, missing, "Exception catched during cloning", String("A key-value pair names no copied record."));
                continue;
            }
            to->Insert_Raw(smart_ptr<I_Value const>(mine.get()), smart_ptr<Value_Variant const>(value));
        }
    }

    void Flush() {
        if (I_Database* db = PublicSideOf(mTarget.get())) db->Flush();
    }
    // After each table, link and pass of pointers, unless the target is
    // of no use before the clone is done.
    void StepDone() {
        if (mFlushEachStep) Flush();
    }

    smart_ptr<I_DatabaseEx> mSource;
    smart_ptr<I_DatabaseEx> mTarget;
    smart_ptr<TableExList> mTables;
    std::unordered_map<std::string, RecIDMap> mMaps;
    std::unordered_map<std::string, std::vector<PointerColumn>> mPointers;
    std::unordered_map<std::string, std::vector<LatePointer>> mLate;
    std::vector<std::string> mCopied;
    std::uint32_t mFailures = 0;
    bool mFlushEachStep;
};

void CopyPairs(I_KeyValueEx& from, I_KeyValueEx& to) {
    smart_ptr<I_KeyValueIterator> it = from.MakeNewIterator();
    I_Value* key = nullptr;
    Value_Variant* value = nullptr;
    for (bool more = it && it->First_RawValue(key, value); more; more = it->Next_RawValue(key, value))
        to.Insert_Raw(smart_ptr<I_Value const>(key), smart_ptr<Value_Variant const>(value));
}

}  // namespace

std::uint32_t CloneData(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target,
                        smart_ptr<TableExList> const& tables, bool flushEachStep) {
    if (!source || !target || !tables) return 0;
    return CloneDataPass(std::move(source), std::move(target), tables, flushEachStep).Run();
}

void LoadData_KeyValue(smart_ptr<I_DatabaseEx> source, smart_ptr<I_DatabaseEx> target) {
    I_Database* to = PublicSideOf(target.get());
    if (!to) return;
    for (std::uint32_t k = 1, n = source->get_KeyValueCount(); k <= n; ++k) {
        smart_ptr<I_KeyValue> store = source->get_KeyValue(k);
        if (!store || store->get_IsTemporary()) continue;
        auto* from = static_cast<I_KeyValueEx*>(store->QueryInterface(I_KeyValueEx::kIID));
        smart_ptr<I_KeyValue> copy = to->get_KeyValue(store->get_Name());
        auto* mine = copy ? static_cast<I_KeyValueEx*>(copy->QueryInterface(I_KeyValueEx::kIID)) : nullptr;
        if (from && mine) CopyPairs(*from, *mine);
    }
    to->Flush();
}

}  // namespace orx
