// Bulk reads of a field's stored cells: the bytes ReadCellBytes hands out
// for a set of records must be the bytes each record's value keeps, NULL
// marked, over the widths of every type it reads and their extreme values;
// fields of other types are refused with nothing written.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

#include "fields/field_fixture.h"
#include "fields/i_cell_reader.h"

namespace orx::test {
namespace {

// Each type is tried without and with NULLs. Values go in one record at a time through a cloned
// value, then come back twice: in bulk through ReadCellBytes and singly through ReadValue. The two
// must agree byte for byte. Types whose cells can't be handed out this way follow at the end.
TEST_F(FieldTest, CellBytesAreTheBytesEachValueKeeps) {
    struct Case {
        std::uint32_t type;
        // Signed for lo and unsigned for hi, so one row can hold both the lowest 64-bit signed
        // number and the highest unsigned one.
        long long lo;
        unsigned long long hi;
        bool real;
    };
    Case const cases[] = {
        {kTypeByte, 0, 255, false},
        {kTypeShort, -32768, 32767, false},
        {kTypeUShort, 0, 65535, false},
        {kTypeLong, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), false},
        {kTypeULong, 0, std::numeric_limits<std::uint32_t>::max(), false},
        {kTypeLLong, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max(), false},
        {kTypeULLong, 0, std::numeric_limits<unsigned long long>::max(), false},
        {kTypeFloat, -3, 3, true},
        {kTypeDouble, -1000000, 1000000, true},
    };
    constexpr RecID kRecords = 3000;  // cells over several pages of each width
    for (RecID r = 1; r <= kRecords; ++r) table->AddRecord();
    int made = 0;
    for (Case const& c : cases) {
        for (bool nullable : {false, true}) {
            SCOPED_TRACE(std::to_string(c.type) + (nullable ? " nullable" : ""));
            std::string const name = "f" + std::to_string(made++);
            I_FieldEx* f = NewField(name.c_str(), c.type, nullable ? kFieldNullable : 0);
            smart_ptr<I_Value> v = f->get_Value()->Clone(false);
            for (RecID r = 1; r <= kRecords; ++r) {
                // The clone is reused, so the NULL set for record 7 is cleared before record 8 is
                // filled.
                v->put_IsNull(false);
                if (nullable && r % 7 == 0) {
                    v->put_IsNull(true);
                } else if (c.real) {
                    // For float, record 3 gets -3 + 0.75 = -2.25 and record 1 gets 3 - 1/3, which
                    // has no exact binary form and so tests the rounded bytes too.
                    v->put_Double(r % 3 == 0 ? c.lo + r * 0.25 : c.hi - r / 3.0);
                } else if (r % 5 == 1) {
                    c.lo < 0 ? v->put_LLong(c.lo) : v->put_ULLong(0);
                } else if (r % 5 == 2) {
                    // A negative lo marks a signed type, whose hi fits a long long; the largest
                    // unsigned 64-bit value would not, hence the other setter.
                    c.lo < 0 ? v->put_LLong(static_cast<long long>(c.hi)) : v->put_ULLong(c.hi);
                } else {
                    // At most 99, which fits every width down to the single byte.
                    v->put_LLong(static_cast<long long>(r % 100));
                }
                f->WriteValue(r, v.get());
            }
            // Scattered, a run, the first and the last record.
            std::vector<std::uint32_t> ids;
            // One pass upward gives ascending ids without repeats: 1, 3, 14, 25 and so on, with
            // 1201 to 1299 unbroken.
            for (RecID r = 1; r <= kRecords; ++r)
                if (r == 1 || r % 11 == 3 || (r > 1200 && r < 1300) || r == kRecords) ids.push_back(r);
            auto const* cells = dynamic_cast<I_CellReader const*>(f);
            ASSERT_NE(cells, nullptr);
            std::uint32_t const width = f->get_Value()->get_BinaryRepresentationByteLength();
            std::vector<char> bytes(ids.size() * width);
            // The preset 2 counts as NULL below, so an entry left unwritten fails for any record
            // that has a value.
            std::vector<std::uint8_t> nulls(ids.size(), 2);
            ASSERT_TRUE(cells->ReadCellBytes(ids.data(), bytes.data(), nulls.data(), ids.size()));
            std::vector<char> kept(width);
            for (std::size_t k = 0; k < ids.size(); ++k) {
                f->ReadValue(ids[k], v.get());
                ASSERT_EQ(nulls[k] != 0, v->get_IsNull()) << ids[k];
                // Bytes handed out for a NULL record are not compared; only its mark counts.
                if (v->get_IsNull()) continue;
                ASSERT_EQ(v->get_BinaryRepresentationByteLength(), width);
                v->ToBinaryRepresentation(kept.data());
                EXPECT_EQ(std::memcmp(kept.data(), bytes.data() + k * width, width), 0) << ids[k];
            }
            // Ids must not run downwards: 5 before 4 makes the call return false.
            std::uint32_t const descending[] = {5, 4};
            EXPECT_FALSE(cells->ReadCellBytes(descending, bytes.data(), nulls.data(), 2));
        }
    }
    // Cells that are not the bytes their values keep.
    for (std::uint32_t type : {kTypeBoolean, kTypeMedium, kTypeDate, kTypeVarChar}) {
        SCOPED_TRACE(type);
        std::string const name = "g" + std::to_string(type);
        I_FieldEx* f = NewField(name.c_str(), type);
        auto const* cells = dynamic_cast<I_CellReader const*>(f);
        ASSERT_NE(cells, nullptr);
        std::uint32_t const ids[] = {1, 2, 3};
        // The markers 'x' and 2 show whether a refused call touched either buffer.
        char bytes[64] = {'x'};
        std::uint8_t nulls[3] = {2, 2, 2};
        EXPECT_FALSE(cells->ReadCellBytes(ids, bytes, nulls, 3));
        EXPECT_EQ(bytes[0], 'x');
        EXPECT_EQ(nulls[0], 2);
    }
}

}  // namespace
}  // namespace orx::test
