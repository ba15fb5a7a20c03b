// A text field kept in a storage encoding holds what the encoding can carry:
// a character it lacks becomes its substitute, and a text past the field's
// room in bytes is cut. The index must hold what was stored, not what was
// written, so that a search through it finds what a scan of the stored
// texts finds: after adds, updates and deletes, after a close and open, and
// after the index is built again from the records.
#include <map>
#include <string>
#include <vector>

#include "database/database_fixture.h"
#include "support/error_of.h"
#include "zshared/containers/bit_set.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/values/value_string.h"
#include "support/converted_value.h"

namespace orx::test {
namespace {

constexpr long long kMaxLength = 6;

struct EncodingCase {
    char const* encoding;
    std::uint32_t type;
};

std::string NameOf(::testing::TestParamInfo<EncodingCase> const& info) {
    std::string name = info.param.type == kTypeVarChar ? "VarChar_" : info.param.type == kTypeText ? "Text_" : "String_";
    for (char const* c = info.param.encoding; *c; ++c) name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Texts each encoding carries or not, and texts at and past the room of a
// field of six characters (in bytes, for an encoding of several a
// character).
std::vector<std::u16string> const kTexts = {
    u"a",          u"A",           u"\u00E4",       u"ae",          u"c\u00F4te",   u"cot\u00E9",
    u"\u30A2",     u"\u30A4",      u"\u3042",       u"\u20AC \u0142", u"\u0416\u0436", u"",
    u"abcdef",     u"abcdefg",     u"\u30A2\u30A2\u30A2\u30A2\u30A2\u30A2", u"\u30A2\u30A2\u30A2\u30A2\u30A2\u30A4",
    u"\u00E4\u00E4\u00E4\u00E4\u00E4\u00E4", u"x\U0001F600y", u"\U0001F600\U0001F600\U0001F600",
};

class EncodedTextIndex : public DatabaseTest, public ::testing::WithParamInterface<EncodingCase> {
protected:
    static I_FieldEx* Field(I_TableEx* t) { return t->get_Field(String("s")); }

    // The table "T" of one text field "s" of the case's type and storage
    // encoding, with the flags given; the field is missing when it cannot be made.
    static smart_ptr<I_TableEx> MakeTable(I_Database& db, EncodingCase const& c, std::uint16_t flags) {
        smart_ptr<I_TableEx> t = db.CreateTable(String("T"));
        smart_ptr<PropertyContainer> props = new PropertyContainer;
        props->Add(new Prop_Simple(String("MaxLen"), kMaxLength));
        if (I_FieldEx* f = AddField(t.get(), "s", c.type, flags, props))
            static_cast<I_Localizable*>(f->QueryInterface(IID_I_Localizable))->put_StorageEncoding(c.encoding);
        return t;
    }

    // A text longer than the field is cut to it, as the value converts it:
    // the cut text is one the field may hold already.
    static void Write(I_FieldEx* f, std::u16string const& text, EValueAccess access) {
        test::PutConverted(*f->get_Value(access), [&](I_Value& v) { v.put_String(String(std::u16string_view(text))); });
        f->put_IsNull(false, access);
        f->put_IsDirty(true);
    }

    // The stored text of every record, read back.
    static std::map<RecID, std::u16string> Stored(I_TableEx* t) {
        std::map<RecID, std::u16string> out;
        for (bool more = t->FirstRecord(); more; more = t->NextRecord()) {
            I_FieldEx* f = Field(t);
            if (f->get_IsNull()) continue;
            auto* v = static_cast<Value_string*>(f->get_Value()->QueryInterface(IID_Value_string));
            out[t->get_RecID()] = std::u16string(v->get_Text(), v->get_Length());
        }
        return out;
    }

    // Every text written and every text stored, searched through the index
    // and by scan: both find the records that hold it.
    void ExpectSearchesAgree(I_TableEx* t, char const* when) {
        SCOPED_TRACE(when);
        std::map<RecID, std::u16string> const stored = Stored(t);
        std::vector<std::u16string> probes = kTexts;
        for (auto const& [id, text] : stored) probes.push_back(text);
        I_FieldEx* f = Field(t);
        for (std::u16string const& written : probes) {
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            v->put_String(String(std::u16string_view(written)));
            v->put_IsNull(false);
            // A value of the field's own kind holds at most its length.
            auto* held = static_cast<Value_string*>(v->QueryInterface(IID_Value_string));
            std::u16string const probe(held->get_Text(), held->get_Length());
            std::string expected;
            for (auto const& [id, text] : stored)
                if (text == probe) expected += std::to_string(id) + ",";
            for (ESearch kind : {kSearchUseIndex, kSearchScan}) {
                smart_ptr<BitSet> found = f->FindValue(smart_ptr<I_Value const>(v.get()), nullptr, kind);
                std::string ids;
                if (found) found->ForEach([&](RecID r) { ids += std::to_string(r) + ","; });
                EXPECT_EQ(ids, expected) << "probe " << String(std::u16string_view(probe)).toUtf8()
                                         << (kind == kSearchUseIndex ? " by the index" : " by scan");
            }
        }
    }
};

TEST_P(EncodedTextIndex, IndexSearchesFindWhatAScanOfTheStoredTextsFinds) {
    EncodingCase const& c = GetParam();
    {
        smart_ptr<I_Database> db = NewDatabase();
        db->Create();
        smart_ptr<I_TableEx> t = MakeTable(*db, c, kFieldIndexed | kFieldNullable);
        ASSERT_NE(Field(t.get()), nullptr);
        for (std::u16string const& text : kTexts) {
            t->SetBlank(kValueAccessNew);
            Write(Field(t.get()), text, kValueAccessNew);
            t->AddRecord();
        }
        ExpectSearchesAgree(t.get(), "after adding");
        // Updates into texts carried and not carried, and deletes.
        std::size_t const n = kTexts.size();
        for (RecID r = 1; r <= n; r += 3) {
            t->put_RecID(r);
            Write(Field(t.get()), kTexts[(r * 5) % n], kValueAccessUpdate);
            t->UpdateRecord(r);
        }
        for (RecID r = 2; r <= n; r += 4) t->DeleteRecord(r);
        ExpectSearchesAgree(t.get(), "after updates and deletes");
        db->Close();
    }
    smart_ptr<I_Database> db = NewDatabase();
    db->Open();
    smart_ptr<I_TableEx> t = db->get_Table(String("T"));
    ExpectSearchesAgree(t.get(), "after a reopen");
    for (RecID r = 3; r <= kTexts.size(); r += 5) {
        if (!t->get_RecordExists(r)) continue;
        t->put_RecID(r);
        Write(Field(t.get()), kTexts[(r * 7) % kTexts.size()], kValueAccessUpdate);
        t->UpdateRecord(r);
    }
    ExpectSearchesAgree(t.get(), "after updates past the reopen");
    Field(t.get())->Reindex();
    ExpectSearchesAgree(t.get(), "after a rebuild of the index");
    db->Close();
}

// A unique field judges a new text by what it would store: one stored as a
// text it holds already is refused, and leaves no trace.
TEST_P(EncodedTextIndex, AUniqueFieldRefusesATextStoredAsOneItHolds) {
    EncodingCase const& c = GetParam();
    smart_ptr<I_Database> db = NewDatabase();
    db->Create();
    smart_ptr<I_TableEx> t = MakeTable(*db, c, kFieldIndexed | kFieldUnique | kFieldNullable);
    ASSERT_NE(Field(t.get()), nullptr);
    std::map<std::u16string, RecID> held;
    std::map<std::u16string, std::uint32_t> refusal;
    for (std::u16string const& text : kTexts) {
        std::uint32_t const code = ErrorOf([&] {
            t->SetBlank(kValueAccessNew);
            Write(Field(t.get()), text, kValueAccessNew);
            t->AddRecord();
        });
        std::map<RecID, std::u16string> const stored = Stored(t.get());
        std::size_t const before = held.size();
        for (auto const& [id, s] : stored) held.emplace(s, id);
        // Taken: a new stored text. Refused: none, and nothing added.
        EXPECT_EQ(held.size(), code ? before : before + 1) << String(std::u16string_view(text)).toUtf8();
        EXPECT_EQ(stored.size(), held.size()) << String(std::u16string_view(text)).toUtf8();
        if (code) {
            EXPECT_EQ(code, 0x23503u);
        }
        refusal[text] = code;
    }
    ExpectSearchesAgree(t.get(), "after adding");
    // An update is judged as an add is: a text no record holds, which may
    // be stored as one a record holds, is first added as a new record (and
    // deleted again if taken), then written over record 1.
    for (std::u16string const& text : {std::u16string(u"\u30A6"), std::u16string(u"\u30A2\u30A2\u30A2\u30A2\u30A2\u30A6"),
                                       std::u16string(u"\u00E4\u00E4\u00E4\u00E4\u00E5")}) {
        SCOPED_TRACE(String(std::u16string_view(text)).toUtf8());
        std::map<RecID, std::u16string> const before = Stored(t.get());
        ASSERT_EQ(before.at(1), kTexts[0]);
        RecID added = 0;
        std::uint32_t const asAdd = ErrorOf([&] {
            t->SetBlank(kValueAccessNew);
            Write(Field(t.get()), text, kValueAccessNew);
            added = t->AddRecord();
        });
        if (!asAdd) t->DeleteRecord(added);
        std::uint32_t const asUpdate = ErrorOf([&] {
            t->put_RecID(1);
            Write(Field(t.get()), text, kValueAccessUpdate);
            t->UpdateRecord(1);
        });
        EXPECT_EQ(asUpdate, asAdd);
        if (asUpdate) {
            EXPECT_EQ(Stored(t.get()), before);
            continue;
        }
        t->put_RecID(1);
        Write(Field(t.get()), kTexts[0], kValueAccessUpdate);
        t->UpdateRecord(1);
    }
    ExpectSearchesAgree(t.get(), "after updates");
    db->Close();
}

// Native UTF-16 in both byte orders, single-byte code pages, and encodings
// of several bytes a character.
INSTANTIATE_TEST_SUITE_P(Encodings, EncodedTextIndex,
                         ::testing::Values(EncodingCase{"UTF-16", kTypeVarChar}, EncodingCase{"UTF-16BE", kTypeVarChar},
                                           EncodingCase{"windows-1252", kTypeVarChar},
                                           EncodingCase{"ISO-8859-1", kTypeVarChar},
                                           EncodingCase{"windows-1251", kTypeVarChar},
                                           EncodingCase{"US-ASCII", kTypeVarChar}, EncodingCase{"UTF-8", kTypeVarChar},
                                           EncodingCase{"Shift_JIS", kTypeVarChar},
                                           EncodingCase{"windows-1252", kTypeString},
                                           EncodingCase{"UTF-8", kTypeString}, EncodingCase{"Shift_JIS", kTypeString},
                                           EncodingCase{"windows-1252", kTypeText}, EncodingCase{"UTF-8", kTypeText}),
                         NameOf);

}  // namespace
}  // namespace orx::test
