#include "fields/text/fld_string_imp.h"

#include "database/i_database_ex.h"
#include "fields/field_imp.h"
#include "fields/join_column.h"
#include "fields/text/string_predicates.h"
#include "indexes/i_index.h"
#include "kernel/errors/exceptions.h"
#include "kernel/objects/index_usability.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"

namespace orx {

bool FldString_Imp::get_IndexByWords() const {
    smart_ptr<I_FldStorage> s = StringField_()->get_Storage();
    return s && (s->get_Flags() & kFieldIndexByWords) != 0;
}

void FldString_Imp::put_IndexByWords(bool on) {
    StringField_()->CheckUsable();
    Field_Imp* f = StringField_();
    I_Schema* schema = f->get_Schema();
    bool save = schema && schema->get_IsOpen() && !f->get_DbOpening();
    bool temporary = schema && f->get_TableEx() && f->get_TableEx()->get_IsTemporary();
    if (save && !temporary && schema->get_IsReadOnly()) throw xDBError(0x51503);
    smart_ptr<I_FldStorage> storage = f->get_Storage();
    if (!storage || get_IndexByWords() == on) return;
    PrepareIndexStyle(on);
    if (on)
        storage->put_Flags(kFieldIndexByWords);
    else
        storage->ClearFlags(kFieldIndexByWords);
    if (save) {
        if (temporary)
            schema->IncreaseObjectsChangesCounter();
        else
            schema->SetProperty(f->get_SchemaObjectID(), kProp_ByWords, on ? 1LL : 0LL, true);
    }
    // The index is made again, with the new style, on its next use.
    storage->ThrowOutIndexFile();
}

String FldString_Imp::TemporaryStyleName(std::uint32_t tableID, std::uint32_t fieldID) {
    String name("_tmp_");
    name << tableID << "_" << fieldID;
    return name;
}

void FldString_Imp::PrepareIndexStyle(bool byWords) {
    if (!mIndexStyle) {
        Field_Imp* f = StringField_();
        I_TableEx* table = f->get_TableEx();
        I_DatabaseEx* db = table ? table->get_DatabaseEx() : nullptr;
        if (!db) return;
        mIndexStyle = db->CreateIndexStyle(TemporaryStyleName(table->get_ID(), f->get_ID()), true);
        if (!mIndexStyle) return;
    }
    smart_ptr<I_Property> p = mIndexStyle->get_Property(String("byWords"));
    if (!byWords) {
        if (p) mIndexStyle->Remove(String("byWords"));
    } else if (!p) {
        mIndexStyle->Add(smart_ptr<I_Property>(new Prop_ByWords));
    }
}

String FldString_Imp::SplitToWords(String const& text) const {
    smart_ptr<I_FldStorage> s = StringField_()->get_Storage();
    smart_ptr<I_Index> index = s ? s->get_IndexFile(true) : nullptr;
    return index ? index->SplitToWords(text) : String();
}

std::string const& FldString_Imp::ConvertToStorageEncoding(I_Value const& value, std::uint32_t capacity) {
    if (auto* s = static_cast<Value_string const*>(value.QueryInterface(IID_Value_string)))
        return mStorageForm.Encode(s->get_Text(), s->get_Length(), capacity);
    String text = value.get_String();
    return mStorageForm.Encode(text.c_str(), static_cast<std::uint32_t>(text.length()), capacity);
}

smart_ptr<BitSet> FldString_Imp::FindStartsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                                ESearch search) const {
    return FindText_(ETextSearch::kStartsWith, std::move(value), std::move(selection), search);
}

smart_ptr<BitSet> FldString_Imp::FindEndsWith(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                              ESearch search) const {
    return FindText_(ETextSearch::kEndsWith, std::move(value), std::move(selection), search);
}

smart_ptr<BitSet> FldString_Imp::FindContains(smart_ptr<I_Value const> value, smart_ptr<BitSet> selection,
                                              ESearch search) const {
    return FindText_(ETextSearch::kContains, std::move(value), std::move(selection), search);
}

smart_ptr<BitSet> FldString_Imp::FindText_(ETextSearch how, smart_ptr<I_Value const> value,
                                           smart_ptr<BitSet> selection, ESearch search) const {
    StringField_()->CheckUsable();
    Field_Imp* f = StringField_();
    if (!value || value->get_IsNull()) return nullptr;
    smart_ptr<I_Value> current = f->get_Value();
    // A fixed-width field never holds a text longer than its own maximum.
    if (f->get_Type() != kTypeText && value->get_Length() > current->get_MaxChars()) return nullptr;
    if (JoinColumn j = JoinColumn::Of(*f); j && j.get_Source()) {
        return j.Search(selection.get(), false, [&](I_FieldEx& source, smart_ptr<BitSet> r) -> smart_ptr<BitSet> {
            auto* text = static_cast<I_FldString*>(source.QueryInterface(I_FldString::kIID));
            if (!text) return nullptr;
            switch (how) {
                case ETextSearch::kStartsWith: return text->FindStartsWith(value, r, search);
                case ETextSearch::kEndsWith: return text->FindEndsWith(value, r, search);
                case ETextSearch::kContains: break;
            }
            return text->FindContains(value, r, search);
        });
    }

    // An empty prefix compares whole keys, as a prefix length of 0 does in
    // the index: it finds the empty texts. Every text ends with and
    // contains the empty text.
    if (value->get_Length() == 0) {
        if (how != ETextSearch::kStartsWith) return f->FindNotNulls(std::move(selection), search);
        smart_ptr<BitSet> r = f->FindValue(value, selection, search);
        return (r && r->get_IsEmpty()) ? nullptr : r;
    }

    static char const* const kNames[] = {"FindStartsWith", "FindEndsWith", "FindContains"};
    int which = static_cast<int>(how);
    smart_ptr<I_FldStorage> storage = f->get_Storage();
    smart_ptr<I_Index> index = storage ? storage->get_IndexFile(true) : nullptr;
    // An index keeps only the head of a long text: it finds prefixes, but a
    // suffix or a part further in only when no stored text can be long.
    std::uint16_t mode = how == ETextSearch::kStartsWith ? 0 : 0x1;
    // Under a collation one key stands for several texts, and a suffix or a
    // part of one need not be a suffix or a part of another: those tests read
    // the stored texts. The prefix search takes its candidates from the
    // index and tests each stored text itself.
    I_Localizable* loc = StringLocalizable_();
    bool keysAreTexts = !loc || !loc->get_Collator() || f->CheckFlags(kFieldIndexByWords);
    if (!f->CheckFlags(kFieldIndexHashed) && (keysAreTexts || how == ETextSearch::kStartsWith) &&
        IsIndexSearchAvailable(f, index.get(), value.get(), search, mode, kNames[which])) {
        RecID size = f->get_TableEx() ? f->get_TableEx()->get_PhysicalRecordCount() : 0;
        smart_ptr<BitSet> r;
        switch (how) {
            case ETextSearch::kStartsWith: r = index->FindStartsWith(*value, size); break;
            case ETextSearch::kEndsWith: r = index->FindEndsWith(*value, size); break;
            case ETextSearch::kContains: r = index->FindContains(*value, size); break;
        }
        if (r && selection) r->Intersection(*selection);
        const_cast<Field_Statistics&>(f->get_Statistics()).Increment(Field_Statistics::kIndexSearches);
        return (r && r->get_IsEmpty()) ? nullptr : r;
    }
    if (!value->QueryInterface(IID_Value_string)) return nullptr;
    // The search text compares by the field's collation, not its own.
    smart_ptr<I_Value> v = value->Clone(true);
    static_cast<Value_string*>(v->QueryInterface(IID_Value_string))->put_Localizable(StringLocalizable_());
    smart_ptr<Predicate_Field const> p;
    switch (how) {
        case ETextSearch::kStartsWith: p = new Predicate_Field_StartsWith_Value(*v); break;
        case ETextSearch::kEndsWith: p = new Predicate_Field_EndsWith_Value(*v); break;
        case ETextSearch::kContains: p = new Predicate_Field_Contains_Value(*v); break;
    }
    return f->Find_NotIndexed(std::move(selection), std::move(p), true, nullptr);
}

}  // namespace orx
