// Compound indexes made from a table's fields: the key takes one empty part
// per field, of the field's own value class and in the fields' order; the
// index answers its fields; keys of fixed width go to pages of fixed-size
// keys and keys with a text part to the compound kind.
#include <gtest/gtest.h>

#include "fields/field_fixture.h"
#include "indexes/kinds/index_compound.h"
#include "indexes/index_factory.h"
#include "kernel/errors/exceptions.h"
#include "storage/volume/cache_fixture.h"

namespace orx::test {
namespace {

class CompoundIndexFields : public FieldTest {
protected:
    smart_ptr<IndexFields> List(std::initializer_list<I_FieldEx*> items) {
        smart_ptr<IndexFields> list = new IndexFields(static_cast<std::uint32_t>(items.size()), kNotOwnItems);
        for (I_FieldEx* f : items) list->AddItem(f);
        return list;
    }
    smart_ptr<I_File> IndexFile() {
        smart_ptr<TestFile> file = new TestFile();
        Attach(file, cache);
        files.push_back(file);
        return smart_ptr<I_File>(file.get());
    }
    std::vector<smart_ptr<TestFile>> files;
};

TEST_F(CompoundIndexFields, KeyHasOneEmptyPartPerField) {
    I_FieldEx* number = NewField("n", kTypeLong, kFieldNullable);
    I_FieldEx* text = NewField("s", kTypeString);
    number->get_Value()->put_Long(7);
    smart_ptr<I_ValueCompound> key = CreateValueCompound(List({text, number}));
    ASSERT_TRUE(key);
    ASSERT_EQ(key->get_PartCount(), 2u);
    EXPECT_EQ(key->get_Part(1)->get_Type(), text->get_Value()->get_Type());
    EXPECT_EQ(key->get_Part(2)->get_Type(), kTypeLong);
    EXPECT_TRUE(key->get_Part(2)->get_IsNull());  // an empty copy, not the field's 7
    EXPECT_TRUE(key->get_IsVariableLength());
    EXPECT_FALSE(CreateValueCompound(List({number}))->get_IsVariableLength());
    // A missing field has no value to copy.
    EXPECT_THROW(CreateValueCompound(List({number, nullptr})), xIndexError);
}

TEST_F(CompoundIndexFields, IndexAnswersItsFields) {
    I_FieldEx* a = NewField("a", kTypeLong);
    I_FieldEx* b = NewField("b", kTypeDouble);
    I_FieldEx* s = NewField("s", kTypeString);
    struct Case {
        std::vector<I_FieldEx*> fields;
        bool unique, compoundKind;
    };
    Case const cases[] = {{{a, b}, false, false}, {{a, b}, true, false}, {{s, a}, false, true}, {{a, s}, true, true}};
    for (Case const& c : cases) {
        smart_ptr<IndexFields> list = new IndexFields(2, kNotOwnItems);
        for (I_FieldEx* f : c.fields) list->AddItem(f);
        smart_ptr<I_Index> index = CreateCompoundIndex(c.unique, list, IndexFile(), 5, String(u"ab"), nullptr);
        ASSERT_TRUE(index);
        EXPECT_TRUE(index->get_IsCompound());
        EXPECT_EQ(index->get_IsUnique(), c.unique);
        EXPECT_EQ(dynamic_cast<Index_Compound*>(index.get()) != nullptr, c.compoundKind);
        EXPECT_EQ(index->get_FieldCount(), 2u);
        EXPECT_EQ(index->get_FieldEx(1), c.fields[0]);
        EXPECT_EQ(index->get_FieldEx(2), c.fields[1]);
        EXPECT_EQ(index->get_FieldEx(0), nullptr);
        EXPECT_EQ(index->get_FieldEx(3), nullptr);
        EXPECT_TRUE(index->get_DependOn(c.fields[1]));
        I_FieldEx* other = c.fields[0] == s || c.fields[1] == s ? b : s;
        EXPECT_FALSE(index->get_DependOn(other));

        // Pairs of the fields' values go in and are found by their first field.
        index->Create();
        smart_ptr<I_Value> key = index->get_BaseValue()->Clone(false);
        auto* parts = static_cast<I_ValueCompound*>(key->QueryInterface(IID_I_ValueCompound));
        for (RecID r = 1; r <= 50; ++r) {
            parts->get_Part(1)->put_String(String(std::to_string(r % 10).c_str()));
            parts->get_Part(2)->put_String(String(std::to_string(r).c_str()));
            index->AddPair(key.get(), r);
        }
        EXPECT_EQ(index->get_RecordCount(), 50u);
        EXPECT_EQ(index->get_DistinctValuesCount(), 50u);
        parts->get_Part(1)->put_String(String("3"));
        parts->get_Part(2)->put_String(String("13"));
        EXPECT_TRUE(index->ValueExists(*key, nullptr));
        index->Close();
    }
}

}  // namespace
}  // namespace orx::test
