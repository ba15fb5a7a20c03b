// The database's diagnose asks every link of the database too: an ObjectPtr
// that points at a record its target table does not hold, or a binary link
// whose two sides no longer mirror each other, is named in the report, and
// the database is not sound until it is mended.
#include "links/binary_link_fixture.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {
namespace {

TEST_F(LinkTest, DatabaseDiagnoseNamesALinkThatPointsNowhere) {
    smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
    AddField(t.get(), "name", kTypeString, kFieldNullable, MaxLength(20));
    smart_ptr<I_TableEx> o = db->CreateTable(String("O"));
    smart_ptr<PropertyContainer> props = Props({{"Target", t.get()}}, {{"OnDeletion", 1}});
    props->Add(new Prop_Simple(String("LINK_NAME"), String("PointsAt")));
    I_FieldEx* ref =
        AddField(o.get(), "ref", kTypeObjectPtr, kFieldNullable, smart_ptr<I_PropertyContainer>(props.get()));
    for (int i = 1; i <= 3; ++i) {
        Add(t.get(), {{"name", "t" + std::to_string(i)}});
        Add(o.get(), {{"ref", std::to_string(i)}});
    }
    auto report = [&](bool* ok) {
        smart_ptr<String_Stream> out(new String_Stream());
        *ok = db->Diagnose(smart_ptr<I_OStream>(out.get()), kVerbose_VeryHigh);
        return out->get_String().toUtf8();
    };
    bool ok = false;
    report(&ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));

    // Record 2 of O is made to point at record 99 behind the link's back,
    // the pointer's index kept as a write straight to its cell needs.
    ASSERT_TRUE(o->put_RecID(2));
    ref->DeleteFromIndex(2, false);
    ref->get_Value(kValueAccessUpdate)->put_String(String("99"));
    ref->WriteValue(2);
    ref->AddToIndex(2);
    EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None));
    std::string text = report(&ok);
    EXPECT_FALSE(ok);
    EXPECT_NE(text.find("PointsAt"), std::string::npos) << text;
    EXPECT_NE(text.find("2 - Target table RecID: 99 - does not exist"), std::string::npos) << text;

    ref->DeleteFromIndex(2, false);
    ref->get_Value(kValueAccessUpdate)->put_String(String("2"));
    ref->WriteValue(2);
    ref->AddToIndex(2);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
}

// A pointer left naming a record that is gone, and the files closed and
// opened again: each diagnose level, quick or full, with a report or
// without, finds it, also when the ObjectPtr points into its own table or
// is indexed.
TEST_F(LinkTest, EveryDiagnoseLevelFindsAPointerNamingAMissingRecordAfterAReopen) {
    struct Case {
        char const* name;
        bool ownTable;
        bool indexed;
    };
    for (Case c : {Case{"into another table", false, false}, Case{"into its own table", true, false},
                   Case{"indexed", false, true}}) {
        SCOPED_TRACE(c.name);
        std::string suffix = std::to_string(c.ownTable) + std::to_string(c.indexed);
        smart_ptr<I_TableEx> t = db->CreateTable(String::fromUtf8("T" + suffix));
        AddField(t.get(), "name", kTypeString, kFieldNullable, MaxLength(20));
        smart_ptr<I_TableEx> o = c.ownTable ? t : db->CreateTable(String::fromUtf8("O" + suffix));
        smart_ptr<PropertyContainer> props = Props({{"Target", t.get()}}, {{"OnDeletion", 1}});
        I_FieldEx* ref = AddField(o.get(), "ref", kTypeObjectPtr, kFieldNullable | (c.indexed ? kFieldIndexed : 0),
                                  smart_ptr<I_PropertyContainer>(props.get()));
        if (!c.ownTable)
            for (int i = 1; i <= 3; ++i) Add(t.get(), {{"name", "t" + std::to_string(i)}});
        for (int i = 1; i <= 3; ++i) Add(o.get(), {{"ref", c.ownTable && i == 1 ? "<null>" : "1"}});
        ASSERT_TRUE(o->put_RecID(3));
        ref->DeleteFromIndex(3, false);
        ref->get_Value(kValueAccessUpdate)->put_String(String("77"));
        ref->WriteValue(3);
        ref->AddToIndex(3);
        Reopen();
        for (EVerboseLevel level : {kVerbose_None, kVerbose_Low, kVerbose_Normal, kVerbose_High}) {
            EXPECT_FALSE(db->Diagnose(nullptr, level)) << level;
            smart_ptr<String_Stream> out(new String_Stream());
            EXPECT_FALSE(db->Diagnose(smart_ptr<I_OStream>(out.get()), level)) << level;
        }
        o = db->get_Table(String::fromUtf8((c.ownTable ? "T" : "O") + suffix));
        ASSERT_TRUE(o && o->put_RecID(3));
        ref = o->get_Field(String("ref"));
        ref->DeleteFromIndex(3, false);
        ref->get_Value(kValueAccessUpdate)->put_String(String("1"));
        ref->WriteValue(3);
        ref->AddToIndex(3);
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
        EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_High));
    }
}

// A binary link whose two sides no longer mirror each other: the
// database's diagnose fails and carries the link's own finding.
TEST_F(BinaryLinkTest, DatabaseDiagnoseNamesADamagedLinkMirror) {
    MakeTables(10);
    smart_ptr<I_Link> link = MakeLink(AllKinds()[4]);
    LinkPair(link.get(), 1, 2);
    EXPECT_TRUE(db->Diagnose(nullptr, kVerbose_None));
    Binary(link.get())->get_RightSide().WriteCell(5, 2);
    EXPECT_FALSE(db->Diagnose(nullptr, kVerbose_None));
    smart_ptr<String_Stream> out(new String_Stream());
    EXPECT_FALSE(db->Diagnose(smart_ptr<I_OStream>(out.get()), kVerbose_VeryHigh));
    std::string text = out->get_String().toUtf8();
    EXPECT_NE(text.find("is not found in Index"), std::string::npos) << text;
}

}  // namespace
}  // namespace orx::test
