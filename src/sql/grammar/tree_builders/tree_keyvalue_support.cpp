/*
 * Turns the parts read from a KEYVALUE statement into one node, choosing the factory by action,
 * owner and, for writes, the FOR clause. MakeKeyValueAction converts the names once, settles
 * deletes and gets itself and leaves the other actions to MakeWrite. SequenceNumber stands apart
 * and shares only the 0x55502 refusal with them.
 */
#include "sql/grammar/tree_builders/tree_keyvalue_support.h"

#include <charconv>
#include <limits>

#include "kernel/errors/exceptions.h"

namespace orx::zsql {

namespace {

using Parts = KeyValueActionParts;

SqlNodeRef MakeWrite(Parts& p, String const& store, String const& owner) {
    if (p.records && p.owner == Parts::kTable)
        throw xZSQL_Semantic(0x55502, String("KEYVALUE OF TABLE with FOR a list of records"));
    if (p.forRecord && p.owner == Parts::kLink)
        throw xZSQL_Semantic(0x55502, String("KEYVALUE OF LINK with FOR a record"));
    // FOR outranks the owner: a record list gives the link form and a record id the table form,
    // even while owner is still kDatabase. Without FOR the owner decides, so kTable alone reaches
    // the table factories with record at its default of 0.
    bool const link = p.records || (!p.forRecord && p.owner == Parts::kLink);
    bool const table = p.forRecord || (!p.records && p.owner == Parts::kTable);
    if (link) {
        switch (p.action) {
            case Parts::kInsert: return make_keyvalue_set_for_link(store, owner, p.keys, p.values, p.records);
            case Parts::kUpdate: return make_keyvalue_update_for_link(store, owner, p.keys, p.values, p.records);
            default: return make_keyvalue_upsert_for_link(store, owner, p.keys, p.values, p.records);
        }
    }
    if (table) {
        switch (p.action) {
            case Parts::kInsert: return make_keyvalue_set_for_table(store, owner, p.keys, p.values, p.record);
            case Parts::kUpdate: return make_keyvalue_update_for_table(store, owner, p.keys, p.values, p.record);
            default: return make_keyvalue_upsert_for_table(store, owner, p.keys, p.values, p.record);
        }
    }
    // With neither an owner nor a FOR, only the store name is passed on and the owner name goes
    // unused.
    switch (p.action) {
        case Parts::kInsert: return make_keyvalue_set_default(store, p.keys, p.values);
        case Parts::kUpdate: return make_keyvalue_update_default(store, p.keys, p.values);
        default: return make_keyvalue_upsert_default(store, p.keys, p.values);
    }
}

}  // namespace

long long SequenceNumber(std::string const& digits, bool negative, char const* clause) {
    unsigned long long magnitude = 0;
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    auto const top = static_cast<unsigned long long>(std::numeric_limits<long long>::max());
    // from_chars reports empty digits and values past 64 bits, and the end test refuses trailing
    // characters, as in 12x. The negative side reaches one further: 9223372036854775808 passes
    // only with the sign.
    if (error != std::errc() || end != digits.data() + digits.size() || magnitude > top + (negative ? 1 : 0)) {
        std::string text = std::string(clause) + " " + (negative ? "-" : "") + digits + " is out of range";
        throw xZSQL_Semantic(0x55502, String(text.c_str()));
    }
    if (!negative) return static_cast<long long>(magnitude);
    // That one magnitude has no positive long long to negate, so the minimum is returned directly.
    return magnitude > top ? std::numeric_limits<long long>::min() : -static_cast<long long>(magnitude);
}

SqlNodeRef MakeKeyValueAction(KeyValueActionParts& p) {
    String const store = String::fromUtf8(p.store);
    String const owner = String::fromUtf8(p.ownerName);
    // Deletes and gets go by owner alone; the FOR parts and the values are not read.
    if (p.action == Parts::kDelete) {
        if (p.owner == Parts::kTable) return make_keyvalue_delete_for_table(store, owner, p.keys, p.like, p.rlike);
        if (p.owner == Parts::kLink) return make_keyvalue_delete_for_link(store, owner, p.keys, p.like, p.rlike);
        return make_keyvalue_delete(store, p.keys, p.like, p.rlike);
    }
    if (p.action == Parts::kGet) {
        if (p.owner == Parts::kTable)
            return make_keyvalue_get_for_table(store, owner, p.keys, p.like, p.rlike, p.offset, p.limit);
        if (p.owner == Parts::kLink)
            return make_keyvalue_get_for_link(store, owner, p.keys, p.like, p.rlike, p.offset, p.limit);
        return make_keyvalue_get(store, p.keys, p.like, p.rlike, p.offset, p.limit);
    }
    return MakeWrite(p, store, owner);
}

}  // namespace orx::zsql
