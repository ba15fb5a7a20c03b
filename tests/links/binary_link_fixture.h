// Binary links over a disk database: a left table L and a right table R of
// plain records, links of every kind between them (or of L with itself),
// and the pairs of a link read back as text.
#pragma once

#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "links/binary_link_imp.h"
#include "links/i_link2_with_order.h"
#include "links/link_fixture.h"

namespace orx::test {

// Sets up two tables and a link between them, and turns links, sets and errors into values that a
// test can compare. MakeTables has to run before MakeLink, because the link properties look the
// tables up by name. Tests then change pairs through LinkPair and UnlinkPair and read them back
// with PairsOf or Items. In a KindCase, type 0 is a "many" side and type 1 a "one" side.
struct KindCase {
    char const* name;
    std::uint16_t leftType;
    std::uint16_t rightType;
    bool ordered;
};

inline std::ostream& operator<<(std::ostream& out, KindCase const& k) { return out << k.name; }

// Tests pick kinds by position, such as 1 for ManyToManyOrdered and 4 for OneToMany, so a new kind
// must go at the end.
inline std::vector<KindCase> const& AllKinds() {
    static std::vector<KindCase> const kinds = {
        {"ManyToMany", 0, 0, false}, {"ManyToManyOrdered", 0, 0, true}, {"ManyToOne", 0, 1, false},
        {"ManyToOneOrdered", 0, 1, true}, {"OneToMany", 1, 0, false},  {"OneToManyOrdered", 1, 0, true},
        {"OneToOne", 1, 1, false},
    };
    return kinds;
}

using Pairs = std::set<std::pair<RecID, RecID>>;

// Variadic text of what a call throws: "code arg1 arg2 ...", "0" for none.
inline std::string Failure(std::function<void()> const& f) {
    // Only xException becomes text; an exception of another type passes through to the test.
    try {
        f();
    } catch (xException const& e) {
        std::ostringstream out;
        // The code is written in hex and its arguments follow as text, so code 0x81519 with the
        // arguments lk and 3 gives "0x81519 lk 3".
        out << std::hex << "0x" << e.get_ErrorCode();
        for (int i = 0; i < e.get_ArgCount(); ++i) out << " " << String(e.get_Arg(i)).toUtf8();
        return out.str();
    }
    return "0";
}

class BinaryLinkTest : public LinkTest {
protected:
    // L and R with `records` records each.
    void MakeTables(RecID records = 10) {
        smart_ptr<I_TableEx> l = db->CreateTable(String("L"));
        AddField(l.get(), "n", kTypeLong, kFieldNullable);
        smart_ptr<I_TableEx> r = db->CreateTable(String("R"));
        AddField(r.get(), "n", kTypeLong, kFieldNullable);
        AddRecords("L", records);
        AddRecords("R", records);
    }

    void AddRecords(char const* table, RecID count) {
        I_TableEx* t = Table(table).get();
        // The count is read again for each record, so n goes on from the records already there:
        // three records in an empty table get 1, 2 and 3.
        for (RecID i = 0; i < count; ++i) Add(t, {{"n", std::to_string(t->get_RecordCount() + 1)}});
    }

    smart_ptr<PropertyContainer> LinkProps(KindCase const& kind, long long onDelete, char const* left = "L",
                                           char const* right = "R", long long storage = kStorage_Disk) {
        // Both names may be the same table, which makes a link of that table with itself.
        return Props({{"LeftTable", Table(left).get()}, {"RightTable", Table(right).get()}},
                     {{"LeftType", kind.leftType},
                      {"RightType", kind.rightType},
                      {"StorageType", storage},
                      {"OnDeletion", onDelete}});
    }

    smart_ptr<I_Link> MakeLink(KindCase const& kind, long long onDelete = kOnDelete_SetNull, char const* name = "lk",
                               char const* left = "L", char const* right = "R", bool temporary = false,
                               long long storage = kStorage_Disk) {
        smart_ptr<PropertyContainer> c = LinkProps(kind, onDelete, left, right, storage);
        // Order is not among the properties; it is chosen by the link class, kLink_Binary2 for
        // ordered kinds.
        return db->CreateLink(String(name), kind.ordered ? kLink_Binary2 : kLink_Binary,
                              smart_ptr<I_PropertyContainer const>(c.get()), temporary, true);
    }

    static Binary_Link_Imp* Binary(I_Link* link) { return dynamic_cast<Binary_Link_Imp*>(link); }

    static void LinkPair(I_Link* link, RecID l, RecID r) {
        // The array position gives the side: the left RecID comes first, the right one second.
        RecID pair[2] = {l, r};
        link->LinkRecords(pair);
    }
    static void UnlinkPair(I_Link* link, RecID l, RecID r) {
        RecID pair[2] = {l, r};
        link->UnlinkRecords(pair);
    }

    // Every pair, walked from the left table; the walk from the right table
    // must agree.
    static Pairs PairsOf(I_Link* link) {
        // The result is a set, so it says nothing about the order of a list; ordered links need
        // Items for that.
        I_Link2* two = Two(link);
        Pairs fromLeft, fromRight;
        I_TableEx* left = link->get_Table(1);
        I_TableEx* right = link->get_Table(2);
        // The bound is the physical count because RecIDs can exceed the record count: after record
        // 1 of 3 is deleted, two remain but RecID 3 may still be linked. A null result means that
        // the record has no links.
        for (RecID l = 1; l <= left->get_PhysicalRecordCount(); ++l)
            if (smart_ptr<ArraySet> found = two->FindLinkedFrom1ToMany(l))
                for (RecID i = 1; i <= found->get_Count(); ++i) fromLeft.insert({l, found->get_ItemAt(i)});
        // Pairs found from the right are stored left RecID first as well, otherwise the two sets
        // could not be compared.
        for (RecID r = 1; r <= right->get_PhysicalRecordCount(); ++r)
            if (smart_ptr<ArraySet> found = two->FindLinkedFromManyTo1(r))
                for (RecID i = 1; i <= found->get_Count(); ++i) fromRight.insert({found->get_ItemAt(i), r});
        EXPECT_EQ(fromLeft, fromRight) << "the two sides disagree";
        return fromLeft;
    }

    static std::string Items(smart_ptr<ArraySet> const& set) {
        // A null set and an empty one read differently: "null" and an empty string.
        if (!set) return "null";
        std::string out;
        // Set positions start at 1, and items come out in stored order, so this text also checks
        // the order.
        for (RecID i = 1; i <= set->get_Count(); ++i) out += (i > 1 ? "," : "") + std::to_string(set->get_ItemAt(i));
        return out;
    }
    static std::string Items(smart_ptr<BitSet> const& set) {
        if (!set) return "null";
        std::string out;
        set->ForEach([&](RecID r) { out += (out.empty() ? "" : ",") + std::to_string(r); });
        return out;
    }

    // PairsOf compares what the two lookups return, while this asks the link to check itself, so
    // tests use both.
    static bool Sound(I_Link* link) { return link->Diagnose(nullptr, kVerbose_None); }
};

}  // namespace orx::test
