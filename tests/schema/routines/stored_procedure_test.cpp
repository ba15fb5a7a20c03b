// Stored procedures in a database: creating, finding and dropping them,
// their text and function settings written at once and read back, renames.
#include <gtest/gtest.h>

#include "schema/expect_error.h"
#include "schema/i_goods.h"
#include "schema/schema_fixture.h"

namespace orx::test {
namespace {

class StoredProcedures : public SchemaTest {
protected:
    smart_ptr<I_StoredProcedure> New(char const* name, std::string const& text = "BEGIN END") {
        return Ex().CreateStoredProcedure(String(name), String::fromUtf8(text), nullptr);
    }
    smart_ptr<I_StoredProcedure> Named(char const* name) { return Ex().get_StoredProcedure(String(name)); }
    // Which column of the procedure's item holds its text.
    bool TextIsLong(smart_ptr<I_StoredProcedure> const& p) {
        auto* s = static_cast<I_SchemaStorable*>(p->QueryInterface(I_SchemaStorable::kIID));
        return s->get_Schema()->GetProperty(s->get_SchemaObjectID(), kProp_ProcText).isEmpty() &&
               !s->get_Schema()->GetPropertyText(s->get_SchemaObjectID(), kProp_ProcText).isEmpty();
    }
};

TEST_F(StoredProcedures, CreateChecksTheNameAndFindsByPositionNameAndID) {
    EXPECT_RAISES(New("1calc"), 0x92503, "1calc");
    smart_ptr<I_StoredProcedure> p = New("Calc");
    EXPECT_RAISES(New("CALC"), 0x92502, "CALC");
    smart_ptr<I_StoredProcedure> q = New("Other");
    EXPECT_EQ(p->get_ID(), 1);
    EXPECT_EQ(q->get_ID(), 2);
    EXPECT_EQ(Named("calc"), p);
    EXPECT_EQ(Ex().get_StoredProcedure(2u), q);
    EXPECT_EQ(Ex().GetStoredProcedureByID(2), q);
    EXPECT_EQ(Ex().get_StoredProcedureCount(), 2u);
    EXPECT_EQ(static_cast<I_Goods*>(p->QueryInterface(I_Goods::kIID))->DescribeSelf(), String("stored procedure 'Calc'"));
}

TEST_F(StoredProcedures, TextAndSettingsReadBack) {
    std::string shortText(503, 'a'), longText(504, 'b');
    smart_ptr<I_StoredProcedure> p = New("p", shortText);
    smart_ptr<I_StoredProcedure> f = New("f", longText);
    EXPECT_FALSE(TextIsLong(p));
    EXPECT_TRUE(TextIsLong(f));
    f->put_IsUDF(true);
    f->put_ReturnLength(40);
    f->put_ExpectedArgsCount(1, 3);
    f->put_ArgumentsDesc(String("x, y"));
    Reopen();
    p = Named("p");
    f = Named("f");
    EXPECT_EQ(p->get_Text().toUtf8(), shortText);
    EXPECT_EQ(f->get_Text().toUtf8(), longText);
    EXPECT_TRUE(f->get_IsUDF());
    EXPECT_FALSE(p->get_IsUDF());
    EXPECT_EQ(f->get_ReturnLength(), 40u);
    // The SQL layer fills these when it prepares the body.
    EXPECT_EQ(f->get_MinArgsCount(), 0u);
    EXPECT_EQ(f->get_MaxArgsCount(), 0u);
    EXPECT_TRUE(f->get_ArgumentsDesc().isEmpty());
    EXPECT_EQ(f->get_ID(), 2);
    EXPECT_EQ(New("g")->get_ID(), 3);
    // Shorter again: the text leaves the long-text column.
    f->put_Text(String("BEGIN END"));
    Reopen();
    EXPECT_EQ(Named("f")->get_Text(), String("BEGIN END"));
}

TEST_F(StoredProcedures, RenamesOfLetterCaseChangeNothing) {
    smart_ptr<I_StoredProcedure> p = New("Calc");
    New("Sum");
    std::uint64_t changes = Changes();
    p->put_Name(String("CALC"));
    EXPECT_EQ(p->get_Name(), String("Calc"));
    EXPECT_EQ(Changes(), changes);
    EXPECT_RAISES(p->put_Name(String("sum")), 0x92502, "sum");
    p->put_Name(String("Total"));
    EXPECT_EQ(Named("total"), p);
    EXPECT_EQ(Named("Calc"), nullptr);
    Reopen();
    EXPECT_NE(Named("Total"), nullptr);
    EXPECT_EQ(Named("Calc"), nullptr);
}

TEST_F(StoredProcedures, AReadOnlyDatabaseRefusesChanges) {
    New("p");
    Reopen(true);
    smart_ptr<I_StoredProcedure> p = Named("p");
    EXPECT_RAISES(New("q"), 0x51503);
    EXPECT_RAISES(p->put_Text(String("x")), 0x51503);
    EXPECT_RAISES(p->put_Name(String("P")), 0x51503);
    EXPECT_RAISES(p->put_IsUDF(true), 0x51503);
    EXPECT_RAISES(Ex().DropStoredProcedure(p), 0x51503);
    EXPECT_EQ(p->get_Text(), String("BEGIN END"));
}

TEST_F(StoredProcedures, DroppedProceduresLeaveTheSchema) {
    New("p");
    New("q");
    Ex().DropStoredProcedure(Named("p"));
    EXPECT_EQ(Named("p"), nullptr);
    Reopen();
    EXPECT_EQ(Named("p"), nullptr);
    EXPECT_EQ(Ex().get_StoredProcedureCount(), 1u);
    EXPECT_EQ(New("r")->get_ID(), 3);
}

}  // namespace
}  // namespace orx::test
