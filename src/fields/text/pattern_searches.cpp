// LIKE, ILIKE and REGEX searches of fields: a predicate made once from the
// pattern, answered by the field's index where it can, else by a scan. A
// string field turns a plain prefix pattern into its prefix search.
#include "fields/join_column.h"
#include "fields/text/pattern_searches.h"

#include "fields/field_imp.h"
#include "fields/i_fld_string.h"
#include "fields/text/pattern_predicates.h"
#include "indexes/i_index.h"
#include "kernel/objects/index_usability.h"
#include "tables/i_table_ex.h"
#include "zshared/values/value_string.h"

namespace orx {

bool CanBe_Optimized_To_StartWith(smart_ptr<I_Value> const& pattern, I_Localizable* localizable) {
    if (!pattern) return false;
    String s = pattern->get_String(-1);
    int n = s.length();
    char16_t const* p = s.c_str();
    int percent = -1;
    for (int i = 0; i < n; ++i) {
        if (p[i] == u'_') return false;
        if (p[i] == u'%' && percent < 0) percent = i;
    }
    if (percent < 0 || percent + 1 != n || n == 1) return false;
    pattern->put_String(p, p + percent);
    // The prefix is then compared through the field's collation.
    if (auto* text = static_cast<Value_string*>(pattern->QueryInterface(IID_Value_string)))
        text->put_Localizable(localizable);
    return true;
}

namespace {

bool Contains(String const& s, char16_t c) {
    char16_t const* p = s.c_str();
    for (int i = 0, n = s.length(); i < n; ++i)
        if (p[i] == c) return true;
    return false;
}

// A string index keeps one key for texts its collation takes as equal: "é"
// and "e" + U+0301 at every strength, "ab" and "a" U+0001 "b" below the
// identical one. A test of units (LIKE, REGEX), or of single characters
// through the collator (ILIKE), may answer differently for each of them, so
// the key says nothing certain of its records: such tests go to the index
// only when it compares code units.
bool KeysAreTheTexts(I_Localizable const* loc) { return !loc || !loc->get_Collator(); }

I_Localizable* LocalizableOf(I_FieldEx const* field, bool isString) {
    I_Unknown const* owner = isString ? static_cast<I_Unknown const*>(field) : field->get_TableEx();
    return owner ? static_cast<I_Localizable*>(owner->QueryInterface(IID_I_Localizable)) : nullptr;
}

smart_ptr<BitSet> WithinSelection(smart_ptr<BitSet> result, smart_ptr<BitSet> const& selection) {
    if (result && selection) result->Intersection(*selection);
    return result && result->get_IsEmpty() ? nullptr : result;
}

}  // namespace

smart_ptr<BitSet> Field_Imp::FindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                      ESearch kind) const {
    mGone.Check();
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false, [&](I_FieldEx& f, smart_ptr<BitSet> r) {
            return f.FindLike(pattern, escape, r, kind);
        });
    return DoFindLike(std::move(pattern), escape, std::move(selection), kind, false);
}

smart_ptr<BitSet> Field_Imp::FindILike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                       ESearch kind) const {
    mGone.Check();
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false, [&](I_FieldEx& f, smart_ptr<BitSet> r) {
            return f.FindILike(pattern, escape, r, kind);
        });
    return DoFindLike(std::move(pattern), escape, std::move(selection), kind, true);
}

smart_ptr<BitSet> Field_Imp::DoFindLike(smart_ptr<I_Value> pattern, char16_t escape, smart_ptr<BitSet> selection,
                                        ESearch kind, bool caseInsensitive) const {
    // A NULL pattern matches no value (its text would be the empty one).
    if (!pattern || pattern->get_IsNull()) return nullptr;
    I_FieldEx const* self = this;
    auto* text = static_cast<I_FldString*>(self->QueryInterface(I_FldString::kIID));
    I_Localizable* loc = LocalizableOf(self, text != nullptr);
    I_Collator* collator = caseInsensitive && loc ? loc->get_Collator() : nullptr;
    bool hashed = CheckFlags(kFieldIndexHashed);

    smart_ptr<Predicate_Field const> predicate;
    if (!text) {
        predicate = new Predicate_Field_Like_Value(*pattern, escape, collator);
    } else {
        // The prefix search always may use the index and compares through
        // the field's collation, whatever the caller asked.
        if (!CheckFlags(kFieldIndexByWords) && !hashed && !Contains(pattern->get_String(-1), escape) &&
            CanBe_Optimized_To_StartWith(pattern, loc))
            return text->FindStartsWith(smart_ptr<I_Value const>(pattern.get()), selection, kSearchUseIndex);
        predicate = new Predicate_Field_Like_Value_String(*pattern, escape, collator);
    }
    // Keys of numbers and dates do not depend on the collation; an index by
    // words answers with its words, whatever their texts.
    bool keysFit = !text || CheckFlags(kFieldIndexByWords) || KeysAreTheTexts(loc);
    if (I_Index* index = SearchIndex_(); keysFit && !hashed && IfLikeCanUseIndex(this, index, pattern.get(), kind))
        return WithinSelection(index->FindLike(predicate, PhysicalCount_()), selection);
    return Find_NotIndexed(selection, predicate, true, nullptr);
}

smart_ptr<BitSet> Field_Imp::FindRegEx(smart_ptr<I_Value> pattern, smart_ptr<BitSet> selection, ESearch kind) const {
    mGone.Check();
    if (!pattern || pattern->get_IsNull()) return nullptr;
    if (JoinColumn j = JoinColumn::Of(*this); j && j.get_Source())
        return j.Search(selection.get(), false,
                        [&](I_FieldEx& f, smart_ptr<BitSet> r) { return f.FindRegEx(pattern, r, kind); });
    smart_ptr<Predicate_Field const> predicate(new Predicate_Field_RegEx_Value(*pattern));
    I_FieldEx const* self = this;
    bool isString = self->QueryInterface(I_FldString::kIID) != nullptr;
    if ((!isString || KeysAreTheTexts(LocalizableOf(self, true))) && !CheckFlags(kFieldIndexHashed)) {
        I_Index* index = SearchIndex_();
        if (IsIndexSearchAvailable(this, index, pattern.get(), kind, 3, "FindRegEx"))
            return WithinSelection(index->FindRegEx(predicate, PhysicalCount_()), selection);
    }
    return Find_NotIndexed(selection, predicate, true, nullptr);
}

}  // namespace orx
