// The layer every link object is made with: each operation of I_Link,
// I_Link2 and I_Link2_WithOrder takes the serialisation
// (kernel/objects/database_serial.h) and calls the link class's own, as the field
// layer does for fields (fields/serialised_field.h). The ObjectPtr field,
// which is a field and a link at once, takes both layers; the operations
// the two interfaces share by name are taken once, by the field's.
#pragma once

#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "fields/i_fld_object_ptr.h"
#include "kernel/objects/database_serial.h"
#include "kernel/objects/serialised_storage.h"
#include "links/i_link.h"
#include "links/i_link2.h"
#include "links/i_link2_with_order.h"

namespace orx {

// Each override builds a local guard, then makes a qualified Base:: call, which bypasses virtual
// dispatch; an unqualified call would land in the same override and recurse without end. Control
// thus goes caller, guard, link class, and the guard's destructor runs on return and on a throw
// alike. A virtual call the link class makes on itself enters these overrides again, so guards
// nest on one thread. The layers below stack by inheritance: for an ordered class C,
// SerialisedLink<C> is Shared over Core over Order over C, and for others Core sits directly on C.
template <class Base>
class SerialisedLinkCore : public SerialisedStorage<Base> {
public:
    using SerialisedStorage<Base>::SerialisedStorage;
    using S = StEntrySerial;

    // ---- identity, rules, tables ----
    bool get_IsStatic() const override { S s; return Base::get_IsStatic(); }
    void put_IsStatic(bool on) override { S s; Base::put_IsStatic(on); }
    // The String is returned by value: the result is built before the local guard is destroyed, so
    // the copying happens inside the serialised span. The same holds for the smart_ptr results
    // below.
    String get_LinkName() const override { S s; return Base::get_LinkName(); }
    void put_LinkName(String const& name) override { S s; Base::put_LinkName(name); }
    std::uint32_t get_Kind() const override { S s; return Base::get_Kind(); }
    std::uint32_t get_BranchCount() const override { S s; return Base::get_BranchCount(); }
    // A plain pointer comes back, so the guard covers finding the table and not what the caller
    // does with it afterwards.
    I_TableEx* get_Table(std::uint32_t branch) const override { S s; return Base::get_Table(branch); }
    smart_ptr<I_Unknown> get_Database() const override { S s; return Base::get_Database(); }
    I_DatabaseEx* get_DatabaseEx() const override { S s; return Base::get_DatabaseEx(); }
    bool get_IsSystem() const override { S s; return Base::get_IsSystem(); }
    I_SchemaStorable* get_LinkStorable() override { S s; return Base::get_LinkStorable(); }
    EOnDeletion get_OnDelete() const override { S s; return Base::get_OnDelete(); }
    void put_OnDelete(EOnDeletion rule) override { S s; Base::put_OnDelete(rule); }
    EOnUpdate get_OnUpdate() const override { S s; return Base::get_OnUpdate(); }
    void put_OnUpdate(EOnUpdate rule) override { S s; Base::put_OnUpdate(rule); }
    bool get_IsBetween(I_TableEx const* a, I_TableEx const* b) const override { S s; return Base::get_IsBetween(a, b); }
    I_TableEx* get_Owner() const override { S s; return Base::get_Owner(); }
    void put_Owner(I_TableEx* t) override { S s; Base::put_Owner(t); }
    std::uint32_t get_Count() const override { S s; return Base::get_Count(); }

    // ---- linked records ----
    bool get_IsLinked(RecID const* pair) const override { S s; return Base::get_IsLinked(pair); }
    // The guard spans this one call. A count taken here and a later FindLinked are two spans, so
    // the two can disagree unless the caller holds a guard of its own round both.
    std::uint32_t CountLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                              ERecursionDirection d) const override {
        S s;
        return Base::CountLinked(id, a, b, d);
    }
    smart_ptr<ArraySet> FindLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                   ERecursionDirection d) const override {
        S s;
        return Base::FindLinked(id, a, b, d);
    }
    smart_ptr<ArraySet> FindExclusivelyLinked(RecID id, I_TableEx const* a, I_TableEx const* b,
                                              ERecursionDirection d) const override {
        S s;
        return Base::FindExclusivelyLinked(id, a, b, d);
    }
    smart_ptr<BitSet> FindAllLinked(I_TableEx const* a, I_TableEx const* b, ERecursionDirection d) const override {
        S s;
        return Base::FindAllLinked(a, b, d);
    }
    // The set is taken by value and moved on, which hands over the reference this parameter
    // already holds instead of taking another. The parameter must not be read after the call.
    smart_ptr<BitSet> FindLinkedAsBitSet(smart_ptr<Set> set, I_TableEx const* a, I_TableEx const* b,
                                         ERecursionDirection d) const override {
        S s;
        return Base::FindLinkedAsBitSet(std::move(set), a, b, d);
    }
    // The level and the two flags go through untouched, so limits such as 0xFFFFFFFF keep the
    // meaning the link class gives them. However many levels the search walks, it runs under a
    // single guard and is not released between levels.
    smart_ptr<ArraySet> FindAncestors(RecID id, I_TableEx const* t, std::uint32_t level, bool onLevel,
                                      bool withStart) const override {
        S s;
        return Base::FindAncestors(id, t, level, onLevel, withStart);
    }
    smart_ptr<ArraySet> FindBrothers(RecID id, I_TableEx const* t, std::uint32_t level, bool onLevel,
                                     bool withStart) const override {
        S s;
        return Base::FindBrothers(id, t, level, onLevel, withStart);
    }
    smart_ptr<ArraySet> FindDescendants(RecID id, I_TableEx const* t, std::uint32_t level, bool onLevel,
                                        bool withStart) const override {
        S s;
        return Base::FindDescendants(id, t, level, onLevel, withStart);
    }

    // ---- changes and rules ----
    void LinkRecords(RecID const* pair) override { S s; Base::LinkRecords(pair); }
    // Both UnlinkRecords forms need an override here. A form left out would be hidden from callers
    // of this class by the other one, and a call through the interface would reach the link class
    // without the guard.
    void UnlinkRecords(RecID const* pair) override { S s; Base::UnlinkRecords(pair); }
    void UnlinkRecords(RecID id, I_TableEx const* t, ERecursionDirection d) override {
        S s;
        Base::UnlinkRecords(id, t, d);
    }
    bool IsDeletionAllowedFor(I_TableEx const* t, RecID id, ERecursionDirection d) const override {
        S s;
        return Base::IsDeletionAllowedFor(t, id, d);
    }
    // This only asks; UpdateLinkedRecords applies. RulesOfRewrittenKeys asks for every record
    // before it applies to the first, so each question and each change is a span of its own, and
    // an outer guard is needed where nothing may change in between.
    bool IsUpdateAllowedFor(I_TableEx const* t, RecID id, ERecursionDirection d) const override {
        S s;
        return Base::IsUpdateAllowedFor(t, id, d);
    }
    void DeleteLinkedRecords(RecID id, I_TableEx const* t, bool flag, ERecursionDirection d) override {
        S s;
        Base::DeleteLinkedRecords(id, t, flag, d);
    }
    void DeleteAllLinkedRecords(I_TableEx const* t, bool flag, ERecursionDirection d) override {
        S s;
        Base::DeleteAllLinkedRecords(t, flag, d);
    }
    // A rule may rewrite fields that are keys for another link, whose UpdateLinkedRecords then
    // runs before this one returns. With a cascade over three links, three of these guards are
    // alive at once on the thread. A refusal thrown at the innermost level unwinds through all of
    // them.
    void UpdateLinkedRecords(RecID id, I_TableEx* t, bool flag, ERecursionDirection d) override {
        S s;
        Base::UpdateLinkedRecords(id, t, flag, d);
    }
    // What Diagnose and get_Size ask of every kind.
    bool DiagnoseLink(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        S s;
        return Base::DiagnoseLink(std::move(stream), level);
    }
    std::uint64_t get_SizeOfLink() const override { S s; return Base::get_SizeOfLink(); }

    // ---- stores ----
    std::uint32_t get_KeyValueCount() const override { S s; return Base::get_KeyValueCount(); }
    I_KeyValue* get_KeyValue(std::uint32_t position) const override { S s; return Base::get_KeyValue(position); }
    I_KeyValue* get_KeyValue(String const& name) const override { S s; return Base::get_KeyValue(name); }
    void RemoveAllKeyValues() override { S s; Base::RemoveAllKeyValues(); }
    void Convert_25_26() override { S s; Base::Convert_25_26(); }

    // ---- I_Link2 ----
    std::uint16_t get_LeftType() const override { S s; return Base::get_LeftType(); }
    std::uint16_t get_RightType() const override { S s; return Base::get_RightType(); }
    bool get_IsRecursive() const override { S s; return Base::get_IsRecursive(); }
    // An ordered link's LinkRecords2 of a set stays in reach.
    using Base::LinkRecords2;
    // This declaration takes the place of the form with the same parameters that the
    // using-declaration brings in, so a call with two record ids is not ambiguous. A call with an
    // ArraySet goes on to the override in SerialisedLinkOrder.
    void LinkRecords2(RecID left, RecID right) override { S s; Base::LinkRecords2(left, right); }
    void UnlinkRecords2(RecID left, RecID right) override { S s; Base::UnlinkRecords2(left, right); }
    std::uint32_t CountLinkedFrom1ToMany(RecID left) const override { S s; return Base::CountLinkedFrom1ToMany(left); }
    std::uint32_t CountLinkedFromManyTo1(RecID right) const override {
        S s;
        return Base::CountLinkedFromManyTo1(right);
    }
    smart_ptr<ArraySet> FindLinkedFrom1ToMany(RecID left) const override {
        S s;
        return Base::FindLinkedFrom1ToMany(left);
    }
    smart_ptr<ArraySet> FindLinkedFromManyTo1(RecID right) const override {
        S s;
        return Base::FindLinkedFromManyTo1(right);
    }
    smart_ptr<BitSet> FindAllLinkedInManyTable() const override { S s; return Base::FindAllLinkedInManyTable(); }
    smart_ptr<BitSet> FindAllLinkedIn1Table() const override { S s; return Base::FindAllLinkedIn1Table(); }
    // The results go into the caller's own vector, not into a new ArraySet. The guard does not
    // protect that vector from other users, so it should belong to the calling thread.
    void AppendLinked(RecID id, bool down, std::vector<RecID>& out) const override {
        S s;
        Base::AppendLinked(id, down, out);
    }
    ELinkDirection DetectLinkDirection(I_TableEx const* a, I_TableEx const* b) const override {
        S s;
        return Base::DetectLinkDirection(a, b);
    }
    I_TableEx* get_OppositeTable(I_TableEx const* t) const override { S s; return Base::get_OppositeTable(t); }
    smart_ptr<ArraySet> FindLinkedWithDirection(RecID id, ELinkDirection direction,
                                                ERecursionDirection recursion) const override {
        S s;
        return Base::FindLinkedWithDirection(id, direction, recursion);
    }
};

// The operations a link shares by name with I_FieldEx (the ObjectPtr field
// takes them with its field layer).
template <class Base>
class SerialisedLinkShared : public Base {
public:
    using Base::Base;

    // The guard type is written out because Base is a template parameter: the alias S of the core
    // layer is not found by plain name lookup from here.
    std::int32_t get_ID() const override { StEntrySerial s; return Base::get_ID(); }
    bool get_IsTemporary() const override { StEntrySerial s; return Base::get_IsTemporary(); }
    bool Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) override {
        StEntrySerial s;
        return Base::Diagnose(std::move(stream), level);
    }
    std::uint64_t get_Size() const override { StEntrySerial s; return Base::get_Size(); }
};

// Chosen only for classes derived from I_Link2_WithOrder. For the rest the alias SerialisedLink
// merely names this template without instantiating it, which matters because the override below
// would not compile over a class that has no such virtual method.
template <class Base>
class SerialisedLinkOrder : public Base {
public:
    using Base::Base;
    using Base::LinkRecords2;

    void LinkRecords2(RecID id, smart_ptr<ArraySet> records) override {
        StEntrySerial s;
        Base::LinkRecords2(id, std::move(records));
    }
};

// Adds the operations that only the ObjectPtr field has. SerialisedLink does not include this
// layer, so whoever composes the field's class must put it in. A new virtual operation of that
// field needs its override here, or it runs without the guard.
template <class Base>
class SerialisedFldObjectPtr : public Base {
public:
    using Base::Base;
    using S = StEntrySerial;

    void RegisterAsLink(bool check) override { S s; Base::RegisterAsLink(check); }
    I_TableEx* get_Target() const override { S s; return Base::get_Target(); }
    void put_Target(I_TableEx* target) override { S s; Base::put_Target(target); }
    RecID get_TargetValue() const override { S s; return Base::get_TargetValue(); }
    void put_TargetValue(RecID id) override { S s; Base::put_TargetValue(id); }
};

// What the link factories make of a link class.
template <class C>
using SerialisedLink = SerialisedLinkShared<
    SerialisedLinkCore<std::conditional_t<std::is_base_of_v<I_Link2_WithOrder, C>, SerialisedLinkOrder<C>, C>>>;

}  // namespace orx
