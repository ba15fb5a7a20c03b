// Array and variant fields over external binary storage: values in the
// VarChar cell up to 2,048 bytes and in the segment file beyond, the cell's
// reference form, compression with its picture exception and undo, the
// array's shape and its changes, defaults and schema checks.
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "fields/array/array_variant_fields.h"
#include "fields/blob/blob_fixture.h"
#include "storage/varchar/varchar_file.h"
#include "values/value_array.h"
#include "zshared/values/i_value_array.h"
#include "zshared/values/i_value_variant.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "zshared/values/value_variant.h"

namespace orx::test {
namespace {

smart_ptr<I_PropertyContainer> ArrayProps(long long type, long long count) {
    smart_ptr<I_PropertyContainer> c(new PropertyContainer);
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemType(type)));
    c->Add(smart_ptr<I_Property>(new Prop_ArrayItemCount(count)));
    return c;
}

// A variant holding n bytes of a binary value of the type.
smart_ptr<I_Value> VariantOfBytes(std::string const& bytes, std::uint32_t type = kTypeVarBinary) {
    // The held value is made for exactly the size of the bytes, filled, and then handed to the
    // variant. The variant's own image is one byte longer than the content, so sizes passed here
    // and image sizes in the tests differ by one.
    smart_ptr<I_Value> held = internal::CreateValue_Raw(type, 0, static_cast<std::uint32_t>(bytes.size()));
    static_cast<I_ValueBinary*>(held->QueryInterface(IID_I_ValueBinary))
        ->put_Data(reinterpret_cast<std::uint8_t const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
    smart_ptr<I_Value> v(new Value_Variant());
    static_cast<I_ValueVariant*>(v->QueryInterface(IID_I_ValueVariant))->put_HeldValue(held.get());
    return v;
}

class BinaryExTest : public BlobFieldTest {
protected:
    // The cast reaches the concrete class, whose PutCompressed, ReadFirstSegmentNumber and segment
    // size the tests call directly.
    FldBinaryEx_Imp* NewVariant(std::uint16_t flags = 0) {
        return dynamic_cast<FldBinaryEx_Imp*>(NewField("v", kTypeVariant, flags));
    }
    FldArray_Imp* NewArray(long long type, long long count, std::uint16_t flags = 0) {
        return dynamic_cast<FldArray_Imp*>(NewField("a", kTypeArray, flags, ArrayProps(type, count)));
    }
    // The stored image of a record, NULL as nullopt.
    static Bytes Image(I_FieldEx* f, RecID r) {
        // The read goes through the field's current value, which stays loaded afterwards. A test
        // may therefore call Image(f, r) and then look at f->get_Value() for the same record.
        f->ReadValue(r);
        smart_ptr<I_Value> v = f->get_Value();
        if (v->get_IsNull()) return std::nullopt;
        // The length is given explicitly because an image may contain zero bytes.
        return std::string(v->begin(), v->get_ByteLength());
    }
    static void Put(I_FieldEx* f, RecID r, I_Value const* v) {
        // The field's own value is filled and WriteValue then stores it under r. The dirty mark is
        // cleared last, so that the next record starts without a pending edit. A null v stores
        // NULL.
        smart_ptr<I_Value> value = f->get_Value(kValueAccessUpdate);
        if (v)
            value->Assign(*v);
        else
            value->put_IsNull(true);
        f->WriteValue(r);
        f->put_IsDirty(false);
    }
    // The raw item of record r in the field's VarChar file.
    static std::string Cell(FldBinaryEx_Imp* f, RecID r) {
        auto* storage = static_cast<BinaryExStorage*>(f->get_Storage().get());
        // The buffer is twice the 2,048-byte limit of an inline value. ReadRecord's result cuts it
        // to the real length, so a test can check the cell size as well as its bytes.
        std::string cell(4096, '\0');
        cell.resize(storage->get_VarCharFile()->ReadRecord(r, cell.data(), 4096));
        return cell;
    }
    static SegmentFile* Segments(FldBinaryEx_Imp* f) {
        return static_cast<BinaryExStorage*>(f->get_Storage().get())->get_SegmentFile();
    }
};

struct VariantCase {
    char const* name;
    std::uint16_t flags;
};

class VariantModel : public BinaryExTest, public testing::WithParamInterface<VariantCase> {};

TEST_P(VariantModel, ValuesOfEveryKindAndSizeRoundTrip) {
    FldBinaryEx_Imp* f = NewVariant(GetParam().flags);
    EXPECT_EQ(f->get_Type(), kTypeVariant);
    EXPECT_EQ(f->get_TypeString().toUtf8(), "Variant");
    std::mt19937 rng(4);
    std::map<RecID, Bytes> model;
    // The expected image is taken from the variant itself, type byte included, and not from the
    // content bytes. A null pointer and a variant that is NULL both become nullopt in the model.
    auto add = [&](smart_ptr<I_Value> v) {
        RecID r = table->AddRecord();
        Put(f, r, v.get());
        model[r] = v && !v->get_IsNull() ? Bytes(std::string(v->begin(), v->get_ByteLength())) : std::nullopt;
    };
    // Images of the limit and either side of it, a few MiB, numbers, texts.
    for (std::size_t n : {std::size_t(0), std::size_t(2046), std::size_t(2047), std::size_t(2048), std::size_t(3u << 20)})
        add(VariantOfBytes(SeededBytes(n, static_cast<unsigned>(n), true)));
    // The kind follows i % 4, while i % 9 == 5 replaces the value with NULL at i = 5, 14, 23 and
    // 32, once for each of the four kinds. The forms without kFieldNullable get these NULLs too,
    // and must give them back as NULL.
    for (int i = 0; i < 40; ++i) {
        smart_ptr<I_Value> v(new Value_Variant());
        switch (i % 4) {
            case 0: v->put_Long(static_cast<int>(rng())); break;
            case 1: v->put_Double(i * 0.5); break;
            case 2: v->put_String(String("text ") << i); break;
            // Contents run from 0 to 4,999 bytes, so the random lengths can fall on either side of
            // the inline limit.
            default: v = VariantOfBytes(SeededBytes(rng() % 5000, i)); break;
        }
        add(i % 9 == 5 ? nullptr : v);
    }
    auto check = [&] {
        for (auto const& [r, v] : model) ASSERT_EQ(Image(f, r), v) << r;
    };
    check();
    // The second check runs on the reopened field, so a value that had not reached the files would
    // show up here.
    Reopen(f);
    check();
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
    // Every long value's chain goes with it.
    for (auto const& [r, v] : model) Put(f, r, nullptr);
    // With each record set to NULL, the segment file must shrink back to where its data starts.
    // One chain left behind would keep it longer.
    EXPECT_EQ(Segments(f)->get_Length(), SegmentFile::kDataStart);
}

INSTANTIATE_TEST_SUITE_P(Forms, VariantModel,
                         testing::Values(VariantCase{"Plain", 0}, VariantCase{"Nullable", kFieldNullable},
                                         VariantCase{"Compressed", kFieldCompressed}),
                         [](auto const& info) { return std::string(info.param.name); });

TEST_F(BinaryExTest, CellsAreInlineUpTo2048BytesAndReferencesBeyond) {
    FldBinaryEx_Imp* f = NewVariant();
    // Variant images are a type byte and the content.
    RecID a = table->AddRecord();
    // 2,047 bytes of content and the type byte make 2,048, the largest image that stays in the
    // cell. The segment file therefore has no data yet.
    Put(f, a, VariantOfBytes(std::string(2047, 'x')).get());
    EXPECT_EQ(Cell(f, a).size(), 2048u);
    EXPECT_EQ(Segments(f)->get_Length(), SegmentFile::kDataStart);
    RecID b = table->AddRecord();
    // One more byte of content makes an image of 2,049 bytes, which goes to the segment file. The
    // cell then holds just a marker byte, 0x65, and the number of the first segment.
    Put(f, b, VariantOfBytes(std::string(2048, 'y')).get());
    std::string cell = Cell(f, b);
    ASSERT_EQ(cell.size(), 2u);
    EXPECT_EQ(static_cast<std::uint8_t>(cell[0]), 0x65);
    // Comparing with the single byte cell[1] works because the cell is 2 bytes long, the form used
    // for numbers up to 127.
    EXPECT_EQ(f->ReadFirstSegmentNumber(b), static_cast<std::uint8_t>(cell[1]));
    // The cell's two forms of a reference.
    std::uint8_t bytes[16];
    EXPECT_EQ(PutFirstSegmentNumber(bytes, 127), 2u);
    // 127 is 0x7F and fits in seven bits. 128 does not, so the top bit of the first number byte is
    // set and more bytes follow.
    EXPECT_EQ(bytes[1], 0x7F);
    EXPECT_GT(PutFirstSegmentNumber(bytes, 128), 2u);
    EXPECT_NE(bytes[1] & 0x80, 0);
    // The inner call fills the buffer and returns its length before the outer call reads it, so
    // this is a full round trip.
    EXPECT_EQ(GetFirstSegmentNumber(bytes, PutFirstSegmentNumber(bytes, 128)), 128u);
    // Too short or too long a cell is data.
    std::uint8_t one[1] = {0x65};
    // The marker alone carries no number. The result 0 means "no reference", which works because
    // segment numbers start at 1.
    EXPECT_EQ(GetFirstSegmentNumber(one, 1), 0u);
    std::uint8_t eleven[11] = {0x65, 1};
    // These 11 bytes begin just like a reference to segment 1, and the length alone makes them
    // data.
    EXPECT_EQ(GetFirstSegmentNumber(eleven, 11), 0u);
    // A deleted record refers to nothing.
    table->storage->DeleteRecord(b);
    // Only the record storage was told of the delete and the field got no call, yet it must answer
    // 0.
    EXPECT_EQ(f->ReadFirstSegmentNumber(b), 0u);
}

// The items 101, 1, 0 are stored as the bytes 65 01 00, which begin like a reference to segment 1
// and are short enough to be one. Taken as a reference, the value would be looked up in the
// segment file and lost.
TEST_F(BinaryExTest, AShortImageThatLooksLikeAReferenceIsKeptWhole) {
    FldArray_Imp* f = NewArray(kTypeByte, 3);
    RecID other = table->AddRecord();
    Put(f, other, nullptr);
    // A clone of the field's value already has the field's item type and count, so put_String only
    // has to fill in the items.
    smart_ptr<I_Value> v = f->get_Value()->Clone(false);
    v->put_String(String("{101,1,0}"));
    // Without the marker as its first byte the image would not resemble a reference, and the rest
    // of the test would prove nothing.
    ASSERT_EQ(static_cast<std::uint8_t>(v->begin()[0]), 0x65);
    RecID r = table->AddRecord();
    Put(f, r, v.get());
    // The length 3 is needed because the last byte is zero and would otherwise end the string
    // early.
    EXPECT_EQ(Image(f, r), std::string("\x65\x01\x00", 3));
    EXPECT_EQ(f->get_Value()->get_String().toUtf8(), "{101,1,0}");
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BinaryExTest, CompressionLeavesPicturesAndShortValuesAlone) {
    FldBinaryEx_Imp* f = NewVariant();
    RecID shortOne = table->AddRecord();
    Put(f, shortOne, VariantOfBytes("short").get());
    RecID picture = table->AddRecord();
    // The picture is as long as the text value below, so its held type is what sets the two apart
    // when the field is compressed.
    Put(f, picture, VariantOfBytes(SeededBytes(9000, 1, true), kTypePicture).get());
    RecID text = table->AddRecord();
    Put(f, text, VariantOfBytes(SeededBytes(9000, 2, true)).get());
    std::string shortCell = Cell(f, shortOne);
    // Switching compression on also converts the values already stored, which the next checks look
    // at one by one.
    f->PutCompressed(true);
    EXPECT_EQ(Cell(f, shortOne), shortCell);
    EXPECT_FALSE(Segments(f)->get_IsCompressed(f->ReadFirstSegmentNumber(picture)));
    EXPECT_TRUE(Segments(f)->get_IsCompressed(f->ReadFirstSegmentNumber(text)));
    // The expected image is built again from the same seed: 9,000 bytes of content and the type
    // byte make 9,001.
    EXPECT_EQ(Image(f, text), std::string(VariantOfBytes(SeededBytes(9000, 2, true))->begin(), 9001));
    // New long values are compressed as they are written.
    RecID later = table->AddRecord();
    Put(f, later, VariantOfBytes(SeededBytes(5000, 3, true)).get());
    EXPECT_TRUE(Segments(f)->get_IsCompressed(f->ReadFirstSegmentNumber(later)));
    f->PutCompressed(false);
    // The undo must leave each of the three chains uncompressed, including the one written while
    // compression was on. The picture was never compressed and must simply stay as it is.
    for (RecID r : {picture, text, later}) EXPECT_FALSE(Segments(f)->get_IsCompressed(f->ReadFirstSegmentNumber(r)));
    EXPECT_EQ(Image(f, later), std::string(VariantOfBytes(SeededBytes(5000, 3, true))->begin(), 5001));
}

TEST_F(BinaryExTest, AFailedCompressionPutsEveryRecordBack) {
    FldBinaryEx_Imp* f = NewVariant();
    std::map<RecID, std::string> model;
    // Images of 3,001 to 3,006 bytes are past the inline limit, so each of the six records has a
    // chain to convert.
    for (int i = 0; i < 6; ++i) {
        RecID r = table->AddRecord();
        smart_ptr<I_Value> v = VariantOfBytes(SeededBytes(3000 + i, i, true));
        Put(f, r, v.get());
        model[r] = std::string(v->begin(), v->get_ByteLength());
    }
    // Record 5's chain is damaged.
    std::uint32_t first = f->ReadFirstSegmentNumber(5);
    // Segment n begins at kDataStart + (n - 1) * segment size, as numbers start at 1. With a size
    // of 1,024, segment 3 would begin 2,048 bytes after kDataStart. The product is computed in 64
    // bits.
    Segments(f)->Write_ulong(SegmentFile::kDataStart + std::uint64_t(first - 1) * f->get_SegmentSize() + 12, 99);
    // The damaged record cannot be compared any more, so it leaves the model. Sound records remain
    // on both sides of it, 1 to 4 and 6.
    model.erase(5);
    EXPECT_EQ(ErrorOf([&] { f->PutCompressed(true); }), 0x99518u);
    // After the error the field must look as it did before the call: the flag is off, there is no
    // compressor, and the surviving values are uncompressed and readable.
    EXPECT_FALSE(f->GetCompressed());
    EXPECT_EQ(f->get_Compressor(), nullptr);
    for (auto const& [r, bytes] : model) {
        EXPECT_EQ(Image(f, r), bytes) << r;
        EXPECT_FALSE(Segments(f)->get_IsCompressed(f->ReadFirstSegmentNumber(r))) << r;
    }
}

TEST_F(BinaryExTest, FieldsRefuseValuesOfAnotherKind) {
    FldBinaryEx_Imp* v = NewVariant();
    FldArray_Imp* a = NewArray(kTypeLong, 4);
    RecID r = table->AddRecord();
    smart_ptr<I_Value> number = internal::CreateValue(kTypeLong);
    // A plain number is not a variant, although a variant could hold one. The field checks the
    // kind of the value object itself, in reading as in writing.
    EXPECT_EQ(ErrorOf([&] { v->WriteValue(r, number.get()); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { a->WriteValue(r, number.get()); }), 0xA000u);
    // The item type matches and only the count differs, 5 against 4, which is enough for a
    // refusal.
    smart_ptr<I_Value> otherShape(new Value_Array(kTypeLong, 5, true));
    EXPECT_EQ(ErrorOf([&] { a->WriteValue(r, otherShape.get()); }), 0xA000u);
    EXPECT_EQ(ErrorOf([&] { v->ReadValue(r, number.get()); }), 0xA000u);
    // A record past the null bits is not NULL.
    FldBinaryEx_Imp* n = dynamic_cast<FldBinaryEx_Imp*>(NewField("n", kTypeVariant, kFieldNullable));
    for (int i = 0; i < 20; ++i) table->AddRecord();
    smart_ptr<I_Value> held = VariantOfBytes("x");
    Put(n, table->storage->physical, held.get());
    EXPECT_FALSE(n->get_Value()->get_IsNull());
}

TEST_F(BinaryExTest, AnArrayFieldsShapeAndItsChanges) {
    smart_ptr<I_FieldEx> plain = MakeNewField(String("p"), kTypeArray);
    auto* defaults = dynamic_cast<FldArray_Imp*>(plain.get());
    // A field made without a table has a default item type and 20 items. Creating one in a table
    // is stricter, as the next call shows: without properties it is refused.
    EXPECT_EQ(defaults->get_ItemsType(), 8u);
    EXPECT_EQ(defaults->get_DimSize(), 20u);
    EXPECT_EQ(ErrorOf([&] { CreateFieldInstance(table.get(), String("x"), kTypeArray, 0, nullptr); }), 0x96501u);
    EXPECT_EQ(ErrorOf([&] { NewArray(kTypeString, 3); }), 0x96501u);
    // A count of zero has a code of its own, while missing properties and a string item type share
    // 0x96501.
    EXPECT_EQ(ErrorOf([&] { NewArray(kTypeLong, 0); }), 0xA000u);

    FldArray_Imp* f = NewArray(kTypeLong, 3, kFieldNullable);
    EXPECT_EQ(f->get_Properties()->get_Property(String("arrayitemcount"))->get_LongValue(), 3);
    // The refused fields above added no records, so these values go to records 1, 2 and 3, and the
    // NULL after them to record 4.
    for (char const* text : {"{1,2,3}", "{4,5,6}", "{7,8,9}"}) {
        smart_ptr<I_Value> v = f->get_Value()->Clone(false);
        v->put_String(String(text));
        Put(f, table->AddRecord(), v.get());
    }
    Put(f, table->AddRecord(), nullptr);
    // A new count keeps the items there are, and zero-fills the rest.
    f->put_DimSize(4);
    f->ReadValue(2);
    EXPECT_EQ(f->get_Value()->get_String().toUtf8(), "{4,5,6,0}");
    // Going from four items to two cuts record 3 from {7,8,9,0} to {7,8}. The 9 is lost for good.
    f->put_DimSize(2);
    f->ReadValue(3);
    EXPECT_EQ(f->get_Value()->get_String().toUtf8(), "{7,8}");
    // A new item type converts every item.
    f->put_ItemsType(kTypeDouble);
    f->ReadValue(1);
    EXPECT_EQ(f->get_Value()->get_String().toUtf8(), "{1,2}");
    EXPECT_TRUE(f->get_Value()->get_Type() == kTypeArray);
    f->ReadValue(4);
    // The NULL in record 4 must survive both changes of the count and the change of type, and not
    // turn into an array of zeros.
    EXPECT_TRUE(f->get_IsNull());
    EXPECT_TRUE(f->Diagnose(nullptr, kVerbose_None));
}

TEST_F(BinaryExTest, ArrayDefaultsAndSettingsGoToTheSchema) {
    smart_ptr<TestSchema> schema(new TestSchema);
    FldArray_Imp* f = NewArray(kTypeShort, 2, kFieldNullable);
    // With a schema and an object id set, put_DefaultValue writes the default through to the
    // schema at once.
    f->put_Schema(schema.get());
    f->put_SchemaObjectID(9);
    smart_ptr<I_Value> d = f->get_Value()->Clone(false);
    d->put_String(String("{258,3}"));
    ASSERT_EQ(d->get_String().toUtf8(), "{258,3}");
    f->put_DefaultValue(d.get());
    // The default is stored as hex of the image, low byte first: 258 is 0x0102 and gives 0201, and
    // 3 gives 0300.
    EXPECT_EQ(schema->GetProperty(9, kProp_DefaultValue).toUtf8(), "02010300");
    // An empty default is "NULL".
    smart_ptr<I_Value> none = f->get_Value()->Clone(false);
    none->put_IsNull(true);
    f->put_DefaultValue(none.get());
    EXPECT_EQ(schema->GetProperty(9, kProp_DefaultValue).toUtf8(), "NULL");
    f->WriteProperties();
    EXPECT_EQ(schema->GetPropertyAsLong(9, kProp_ItemType, nullptr), kTypeShort);
    EXPECT_EQ(schema->GetPropertyAsLong(9, kProp_ItemCount, nullptr), 2);
    // The item type is checked first, then the count.
    schema->SetProperty(9, kProp_ItemType, 9LL, true);
    // Both stored settings now differ from the field's type and count of 2, so the name in the
    // error tells which one was compared first.
    schema->SetProperty(9, kProp_ItemCount, 7LL, true);
    // ErrorOf yields just the code, and this test also needs the exception's argument.
    try {
        f->Check_AllFlags_Presented_In_Schema();
        ADD_FAILURE() << "no error";
    } catch (xException const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x8050Fu);
        EXPECT_EQ(String(e.get_Arg(1)).toUtf8(), "ItemType");
    }
    // The schema is a local that goes before the fixture does, and the field was given its raw
    // pointer, so it is detached first.
    f->put_Schema(nullptr);
}

}  // namespace
}  // namespace orx::test
