// User types in a database: creating and dropping them with every refusal,
// their items in the schema read back at open, renames, flags and base
// types, and the cascade over derived types.
#include <gtest/gtest.h>

#include "kernel/objects/type_checks.h"
#include "schema/expect_error.h"
#include "schema/schema_doubles.h"
#include "schema/schema_fixture.h"
#include "schema/types/type_enum.h"
#include "zshared/system/property_container.h"

namespace orx::test {
namespace {

// Works on the database that SchemaTest keeps in db, through the interface Ex() gives. A test
// makes enumeration types with NewEnum, reaches their other interfaces through Enum and Goods, and
// looks them up again with TypeNamed. Checks made right after a change see the types in memory,
// while checks after Reopen see what was read from the stored schema, so type pointers are fetched
// again there. Where only the use of a type matters a ConsumerDouble plays the field, and the last
// test uses a real one. Expected counts and IDs build on the nine built-in types, so the first
// user type is number 10.
class TypeRegistry : public SchemaTest {
protected:
    smart_ptr<I_Type> NewEnum(char const* name) { return Ex().CreateType(String(name), tcEnumeratedType); }
    // The result of QueryInterface is dereferenced untested, so t must be an enumeration. The
    // reference holds no count of its own: Enum(TypeNamed("big")) is used after that temporary
    // pointer has gone, which relies on the database still holding the type.
    static I_Type_Enumerated& Enum(smart_ptr<I_Type> const& t) {
        return *static_cast<I_Type_Enumerated*>(t->QueryInterface(IID_I_Type_Enumerated));
    }
    static I_Goods* Goods(smart_ptr<I_Type> const& t) { return static_cast<I_Goods*>(t->QueryInterface(I_Goods::kIID)); }
    smart_ptr<I_Type> TypeNamed(char const* name) {
        return Ex().get_Type(String(name));
    }
};

TEST_F(TypeRegistry, CreateRefusesWhatCannotBeAUserType) {
    EXPECT_RAISES(Ex().CreateType(String("s"), tcStringType), 0x96508, "s");
    EXPECT_RAISES(Ex().CreateType(String("1st"), tcEnumeratedType), 0x96503, "1st");
    NewEnum("colour");
    // Names are compared without regard to case, and the error carries the name as the caller
    // wrote it.
    EXPECT_RAISES(NewEnum("COLOUR"), 0x96502, "COLOUR");
    // A category without a class takes an ID all the same.
    EXPECT_RAISES(Ex().CreateType(String("c"), static_cast<TYPE_CATEGORY>(9)), 0x96504);
    // The refusals of "s", "1st" and "COLOUR" used up no ID, but the one of category 9 did: colour
    // has 10, the failed "c" took 11, so size gets 12.
    EXPECT_EQ(NewEnum("size")->get_ID(), 12);
    // Nine built-in types plus colour and size; the failed "c" took an ID but no place in the
    // list.
    EXPECT_EQ(db->get_TypeCount(), 11u);
}

TEST_F(TypeRegistry, TypesAreFoundByPositionNameAndID) {
    smart_ptr<I_Type> t = NewEnum("colour");
    EXPECT_EQ(t->get_ID(), 10);
    // The unsigned argument selects the lookup by position, counted from 1. Position and ID are
    // both 10 here because no ID has been skipped yet.
    EXPECT_EQ(Ex().get_Type(10u), t);
    EXPECT_EQ(TypeNamed("Colour"), t);
    EXPECT_EQ(Ex().GetTypeByID(10), t);
    EXPECT_EQ(Ex().get_Type(11u), nullptr);
    EXPECT_EQ(Ex().GetTypeByID(99), nullptr);
    EXPECT_EQ(TypeNamed("Integer")->get_ID(), 1);
}

TEST_F(TypeRegistry, AnEnumerationTypeReadsBackWhole) {
    smart_ptr<I_Type> t = NewEnum("colour");
    I_Type_Enumerated& e = Enum(t);
    e.AddIdent(String("red"));
    e.AddIdent(String("green"));
    // The list holds pointers to the local strings below, so it must not own them: deleting them
    // would free stack memory.
    smart_ptr<StringPtrList> de(new StringPtrList(2, kNotOwnItems));
    String rot("rot"), gruen("gruen");
    de->AddItem(&rot);
    de->AddItem(&gruen);
    e.AddLocale(String("de"), de);
    t->put_DefaultValue(String("green"));
    t->put_IsFinal(true);
    Reopen();
    smart_ptr<I_Type> back = TypeNamed("colour");
    ASSERT_NE(back, nullptr);
    I_Type_Enumerated& b = Enum(back);
    EXPECT_EQ(back->get_ID(), 10);
    EXPECT_EQ(b.get_IdentCount(), 2u);
    EXPECT_EQ(b.get_IdentAsString(2), String("green"));
    EXPECT_EQ(b.get_LocaleIdentAsString(String("de"), 1), String("rot"));
    EXPECT_EQ(b.get_MaxIdentCount(), 255u);
    EXPECT_EQ(back->get_DefaultValue(), String("green"));
    EXPECT_TRUE(back->get_IsFinal());
    EXPECT_TRUE(back->get_IsInstantiable());
    // The longest identifier decides: "green" has 5 characters, "red" has 3.
    EXPECT_EQ(back->get_MaxChars(), 5u);
    // Numbering goes on from the types read back: the highest stored ID is 10, so the next is 11.
    EXPECT_EQ(NewEnum("size")->get_ID(), 11);
}

TEST_F(TypeRegistry, LongIdentifierTextsAndSixteenBitTypesReadBack) {
    smart_ptr<I_Type> t = NewEnum("big");
    // The maximum is raised before the identifiers are added, because 300 of them exceed the
    // default of 255.
    Enum(t).put_MaxIdentCount(65535);
    std::vector<String> names;
    for (int i = 0; i < 300; ++i) names.push_back(String::fromUtf8("identifier_" + std::to_string(i)));
    smart_ptr<StringPtrList> list(new StringPtrList(300, kNotOwnItems));
    // Pointers are taken only once names is complete, since a push_back that reallocates would
    // move the strings and leave earlier pointers dangling.
    for (auto& n : names) list->AddItem(&n);
    Enum(t).AddIdents(list);
    Reopen();
    I_Type_Enumerated& b = Enum(TypeNamed("big"));
    EXPECT_EQ(b.get_MaxIdentCount(), 65535u);
    ASSERT_EQ(b.get_IdentCount(), 300u);
    // Identifiers count from 1 and the generated names from 0, so number 300 is identifier_299.
    EXPECT_EQ(b.get_IdentAsString(300), String("identifier_299"));
    // Shorter again: the text leaves the long-text column.
    smart_ptr<I_Type> small = NewEnum("small");
    Enum(small).AddIdent(String("one"));
    Reopen();
    EXPECT_EQ(Enum(TypeNamed("small")).get_IdentAsString(1), String("one"));
}

TEST_F(TypeRegistry, RenamesAreCheckedAndWritten) {
    smart_ptr<I_Type> t = NewEnum("colour");
    NewEnum("size");
    EXPECT_RAISES(t->put_TypeName(String("size")), 0x96502, "size");
    EXPECT_RAISES(t->put_TypeName(String("9lives")), 0x96503, "9lives");
    // A name of 129 characters is refused with the same code as one that starts with a digit; the
    // leading underscore below is accepted.
    EXPECT_RAISES(t->put_TypeName(String(std::string(129, 'a').c_str())), 0x96503, std::string(129, 'a'));
    t->put_TypeName(String("_hue"));
    EXPECT_EQ(TypeNamed("_hue"), t);
    EXPECT_EQ(TypeNamed("colour"), nullptr);
    Reopen();
    EXPECT_NE(TypeNamed("_hue"), nullptr);
    EXPECT_EQ(TypeNamed("colour"), nullptr);
}

TEST_F(TypeRegistry, ARefusedRenameKeepsTheStoredName) {
    smart_ptr<I_Type> t = NewEnum("colour");
    NewEnum("size");
    EXPECT_RAISES(t->put_TypeName(String("SIZE")), 0x96502, "SIZE");
    // Without reopening, the lookup would only show the name in memory; this proves that the
    // refused name was not written either.
    Reopen();
    EXPECT_NE(TypeNamed("colour"), nullptr);
}

TEST_F(TypeRegistry, ATypeInUseRefusesChangesAndItsDrop) {
    smart_ptr<I_Type> t = NewEnum("colour");
    smart_ptr<ConsumerDouble> field(new ConsumerDouble(kObjectKind_Field, "field 'T.f'"));
    field->AddGoods(Goods(t));
    // The error names the type first and then the consumer that blocks the change.
    EXPECT_RAISES(t->put_IsInstantiable(false), 0x96509, "colour", "field 'T.f'");
    EXPECT_RAISES(Ex().DropType(t), 0x96509, "colour", "field 'T.f'");
    // The default value may still change while the type is in use, unlike the instantiable flag.
    t->put_DefaultValue(String(""));
    EXPECT_EQ(TypeNamed("colour"), t);
    field->UnregisterFromAllGoods();
    field = nullptr;
}

TEST_F(TypeRegistry, DroppedTypesLeaveTheSchema) {
    smart_ptr<I_Type> t = NewEnum("colour");
    EXPECT_RAISES(Ex().DropType(Ex().get_Type(1u)), 0x96508, "Integer");
    Ex().DropType(t);
    EXPECT_EQ(TypeNamed("colour"), nullptr);
    EXPECT_EQ(db->get_TypeCount(), 9u);
    Reopen();
    EXPECT_EQ(TypeNamed("colour"), nullptr);
    EXPECT_EQ(db->get_TypeCount(), 9u);
}

TEST_F(TypeRegistry, AReadOnlyDatabaseRefusesEveryChange) {
    // Made while the database is still writable, so that there is a type to refuse changes on.
    smart_ptr<I_Type> kept = NewEnum("colour");
    Reopen(true);
    smart_ptr<I_Type> t = TypeNamed("colour");
    ASSERT_NE(t, nullptr);
    EXPECT_RAISES(NewEnum("size"), 0x51503);
    EXPECT_RAISES(Ex().DropType(t), 0x51503);
    EXPECT_RAISES(t->put_TypeName(String("hue")), 0x51503);
    EXPECT_RAISES(t->put_IsFinal(true), 0x51503);
    EXPECT_RAISES(t->put_DefaultValue(String("")), 0x51503);
    EXPECT_RAISES(Enum(t).AddIdent(String("red")), 0x51503);
    EXPECT_RAISES(Enum(t).put_MaxIdentCount(65535), 0x51503);
    // The refused AddIdent must not have left "red" in the type in memory.
    EXPECT_EQ(Enum(t).get_IdentCount(), 0u);
}

TEST_F(TypeRegistry, BaseTypesAreLinkedAgainAtOpen) {
    smart_ptr<I_Type> a = NewEnum("a");
    smart_ptr<I_Type> b = NewEnum("b");
    // The link has two sides that are set separately: b records its base, and a lists b as
    // derived. The list on a is what makes the drop below fail.
    b->RegisterBaseType(a);
    a->RegisterDerivedType(b);
    EXPECT_RAISES(Ex().DropType(a), 0x96506, "a");
    Reopen();
    a = TypeNamed("a");
    b = TypeNamed("b");
    ASSERT_NE(b->get_BaseType(), nullptr);
    EXPECT_EQ(b->get_BaseType(), a);
    ASSERT_EQ(a->get_DerivedTypeCount(), 1u);
    EXPECT_EQ(a->get_DerivedType(1), b);
    // A null base clears the link on b; a's list needs its own call, as when the link was made.
    b->RegisterBaseType(nullptr);
    a->UnRegisterDerivedType(b);
    Reopen();
    EXPECT_EQ(TypeNamed("b")->get_BaseType(), nullptr);
}

TEST_F(TypeRegistry, ATypeWhoseBaseIsGoneIsNotRead) {
    smart_ptr<I_Type> a = NewEnum("a");
    smart_ptr<I_Type> b = NewEnum("b");
    b->RegisterBaseType(a);
    // Drops a while b still names it, as a damaged schema would.
    Ex().DropType(a);
    Reopen();
    EXPECT_EQ(TypeNamed("b"), nullptr);
    // Only the built-in types remain: a was dropped, and b was skipped because its base could not
    // be found.
    EXPECT_EQ(db->get_TypeCount(), 9u);
}

TEST_F(TypeRegistry, DerivedTypesDropDeepestFirst) {
    smart_ptr<I_Type> a = NewEnum("a");
    smart_ptr<I_Type> b = NewEnum("b");
    smart_ptr<I_Type> c = NewEnum("c");
    b->RegisterBaseType(a);
    a->RegisterDerivedType(b);
    c->RegisterBaseType(b);
    b->RegisterDerivedType(c);
    smart_ptr<I_DatabaseEx> ex(&Ex());
    String blocker;
    // c ends the chain a, b, c and has no consumer yet, so nothing stands in the way.
    EXPECT_TRUE(CheckDropDerivedTypesCascade(ex, c, blocker));
    smart_ptr<ConsumerDouble> field(new ConsumerDouble(kObjectKind_Field, "field 'T.f'"));
    field->AddGoods(Goods(c));
    // The check walks the whole chain: the consumer sits on c, two levels below a, and blocker
    // receives its name.
    EXPECT_FALSE(CheckDropDerivedTypesCascade(ex, a, blocker));
    EXPECT_EQ(blocker, String("field 'T.f'"));
    field->UnregisterFromAllGoods();
    field = nullptr;
    EXPECT_TRUE(CheckDropDerivedTypesCascade(ex, a, blocker));
    // Drops c before b, since a type that still lists a derived type refuses its drop; a itself
    // stays and loses b from its list.
    DropDerivedTypesCascade(ex, a);
    EXPECT_EQ(TypeNamed("b"), nullptr);
    EXPECT_EQ(TypeNamed("c"), nullptr);
    EXPECT_EQ(TypeNamed("a"), a);
    EXPECT_EQ(a->get_DerivedTypeCount(), 0u);
    Ex().DropType(a);
}

// Enumeration fields take their identifiers from a type and are its users.
TEST_F(TypeRegistry, EnumerationFieldsUseTheirTypeAcrossReopening) {
    smart_ptr<I_Type> t = NewEnum("colour");
    Enum(t).AddIdent(String("red"));
    Enum(t).AddIdent(String("green"));
    smart_ptr<I_TableEx> table = db->CreateTable(String("T"));
    smart_ptr<I_PropertyContainer> props(new PropertyContainer);
    // The field learns its type through this property, which takes the type as a plain I_Unknown.
    props->Add(smart_ptr<I_Property>(new Prop_EnumType(smart_ptr<I_Unknown>(t.get()))));
    I_FieldEx* f = AddField(table.get(), "c", kTypeEnum8, 0, props);
    ASSERT_NE(f, nullptr);
    EXPECT_RAISES(Ex().DropType(t), 0x96509, "colour", "field 'T.c'");
    // A field that stores its values as kTypeEnum8 depends on the narrow maximum, so widening is
    // refused while the field exists.
    EXPECT_RAISES(Enum(t).put_MaxIdentCount(65535), 0x96509, "colour", "field 'T.c'");
    Put(table.get(), "c", "green");
    table->AddRecord();
    table = nullptr;
    Reopen();
    t = TypeNamed("colour");
    table = db->get_Table(String("T"));
    table->put_RecID(1);
    EXPECT_EQ(Get(table.get(), "c"), "green");
    // Opening the table has registered the field as a user of the type again; the use is not lost
    // with the old objects.
    EXPECT_RAISES(Ex().DropType(t), 0x96509, "colour", "field 'T.c'");
    // Dropping the field ends its use of the type, which is what lets the next call succeed.
    table->DropField(table->get_Field(String("c")));
    Ex().DropType(t);
    EXPECT_EQ(TypeNamed("colour"), nullptr);
}

}  // namespace
}  // namespace orx::test
