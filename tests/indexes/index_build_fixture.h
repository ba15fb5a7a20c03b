// The fixture of the index building tests: a table of real fields, indexes
// over memory files, the reference index filled pair by pair in record
// order, and the comparison of two indexes pair by pair.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fields/field_fixture.h"
#include "fields/numeric/numeric_fields.h"
#include "indexes/building/alg_build_index.h"
#include "indexes/index_factory.h"
#include "indexes/kinds/index_string.h"
#include "indexes/index_style.h"
#include "indexes/building/value_sorter.h"
#include "storage/volume/cache_fixture.h"
#include "zshared/system/property_container.h"
#include "zshared/values/value_factory.h"
#include "support/converted_value.h"

namespace orx::test {

// A setting changed for one test and put back afterwards.
template <class T>
class StSetting {
public:
    StSetting(std::atomic<T>& setting, T value) : mSetting(setting), mOld(setting.load()) { setting.store(value); }
    ~StSetting() { mSetting.store(mOld); }
    StSetting(StSetting const&) = delete;
    StSetting& operator=(StSetting const&) = delete;

private:
    std::atomic<T>& mSetting;
    T mOld;
};

using Pairs = std::vector<std::pair<std::string, RecID>>;

// Every (key in index form, record id) of an index in walk order.
inline Pairs PairsOf(I_Index& index) {
    Pairs out;
    smart_ptr<I_IndexIterator> it = index.MakeNewIndexIterator();
    smart_ptr<I_Value> key = index.get_BaseValue()->Clone(false);
    std::vector<char> bytes(key->get_Allocated() + 8);
    for (RecID r = it->FirstPair(); r != 0; r = it->NextPair()) {
        it->get_Value(*key);
        std::uint32_t n = key->CopyToIndex(bytes.data(), false);
        out.emplace_back(std::string(bytes.data(), n), r);
    }
    return out;
}

class IndexBuild : public FieldTest {
protected:
    // A new index over a memory file; kind 0 takes the field's own, or a
    // not-unique index while that kind is not made.
    smart_ptr<I_Index> NewIndex(I_FieldEx* field, std::uint32_t kind = 0) {
        smart_ptr<TestFile> file = new TestFile();
        Attach(file, indexCache);
        auto make = [&](std::uint32_t k) {
            return CreateIndex(k, smart_ptr<I_FieldEx>(field), field->get_Value(), smart_ptr<I_File>(file.get()),
                               ++lastIndexID, String("idx"), nullptr, nullptr);
        };
        smart_ptr<I_Index> index = maker ? maker(field, smart_ptr<I_File>(file.get()))
                                         : make(kind ? kind : field->DefineIndexType(false));
        if (!index && kind == 0) index = make(kIndexKindNotUnique);
        EXPECT_TRUE(index);
        if (index) index->Create();
        return index;
    }

    // The reference: each record's pair added in record order.
    smart_ptr<I_Index> BuildPairByPair(I_FieldEx* field, std::uint32_t kind = 0) {
        smart_ptr<I_Index> index = NewIndex(field, kind);
        smart_ptr<I_Value> v = field->get_Value()->Clone(true);
        if (smart_ptr<BitSet> all = table->SelectAllRecords())
            all->ForEach([&](RecID id) {
                field->ReadValue(id, v.get());
                index->AddPair(v.get(), id);
            });
        return index;
    }

    // Records 1..n; every nullEvery-th is NULL (0: none).
    void Fill(I_FieldEx* field, RecID n, std::uint32_t nullEvery, std::function<void(I_Value&, RecID)> put) {
        for (RecID r = 1; r <= n; ++r) {
            RecID id = table->AddRecord();
            if (nullEvery && r % nullEvery == 0)
                field->put_IsNull(true, kValueAccessNew);
            else
                test::PutConverted(*field->get_Value(kValueAccessNew), [&](I_Value& v) { put(v, r); });
            field->WriteValue(id);
            field->put_IsDirty(false);
        }
    }

    static void ExpectSameIndex(I_Index& built, I_Index& reference) {
        EXPECT_TRUE(built.Diagnose(nullptr, 3));
        EXPECT_EQ(built.get_RecordCount(), reference.get_RecordCount());
        EXPECT_EQ(built.get_DistinctValuesCount(), reference.get_DistinctValuesCount());
        Pairs a = PairsOf(built), b = PairsOf(reference);
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            ASSERT_EQ(a[i], b[i]) << "pair " << i;
        }
    }

    // Makes the indexes in place of the factory when set.
    std::function<smart_ptr<I_Index>(I_FieldEx*, smart_ptr<I_File>)> maker;
    Cache indexCache{16u << 20, 4096, Cache::kMain};
    int lastIndexID = 0;
};

// A text field whose values come from a list (an empty optional entry is
// NULL); only what index building reads of a field is answered.
class TextListField : public ZLong {
public:
    using ZLong::ZLong;
    using ZLong::get_Value;

    std::uint32_t get_Type() const override { return kTypeString; }
    bool get_Nullable() const override { return true; }
    smart_ptr<I_Value> get_Value() const override { return mValue; }
    std::uint32_t ReadValue(RecID id, I_Value* value) const override {
        ++reads;
        std::u16string const& text = texts.at(id - 1);
        value->put_IsNull(nulls.at(id - 1));
        if (!nulls[id - 1]) value->put_String(text.data(), text.data() + text.size());
        return value->get_ByteLength();
    }
    smart_ptr<BitSet> FindNulls(smart_ptr<BitSet> selection, ESearch) const override {
        smart_ptr<BitSet> out(new BitSet(static_cast<RecID>(texts.size())));
        for (RecID r = 1; r <= texts.size(); ++r)
            if (nulls[r - 1] && (!selection || selection->Contains(r))) out->Include(r);
        return out->get_IsEmpty() ? nullptr : out;
    }

    std::vector<std::u16string> texts;
    std::vector<bool> nulls;
    mutable std::uint64_t reads = 0;

private:
    smart_ptr<I_Value> mValue = internal::CreateValue_String(kTypeString, 200, nullptr, true);
};

inline std::u16string Word(std::mt19937_64& rng) {
    // Short words too, so IgnoreLength has something to leave out.
    std::u16string w;
    std::size_t n = 1 + rng() % 7;
    for (std::size_t i = 0; i < n; ++i) w.push_back(static_cast<char16_t>(u'a' + rng() % 6));
    return w;
}

class IndexBuildText : public IndexBuild {
protected:
    TextListField* NewTextField(RecID n, std::uint32_t seed) {
        smart_ptr<TextListField> f = new TextListField(String("t"));
        f->FinishCreate(table.get(), kTypeLong, 0, nullptr);
        f->get_Storage()->Create();
        std::mt19937_64 rng(seed);
        for (RecID r = 1; r <= n; ++r) {
            table->AddRecord();
            std::u16string text = Word(rng);
            for (std::size_t w = rng() % 4; w > 0; --w) text += (rng() % 3 ? u" " : u", ") + Word(rng);
            if (r % 13 == 0) text = u"--";  // no word at all
            f->texts.push_back(text);
            f->nulls.push_back(r % 11 == 0);
        }
        fields.push_back(smart_ptr<I_FieldEx>(f.get()));
        return f.get();
    }

    void UseStringIndexes(bool byWords, bool unique = false) {
        style = nullptr;
        if (byWords) {
            style = new IndexStyle(nullptr, String("words"), true, 1);
            style->Add(smart_ptr<I_Property>(new Prop_Simple(String("byWords"), 1LL)));
            style->Add(smart_ptr<I_Property>(new Prop_IgnoreLength(2)));
        }
        maker = [this, unique](I_FieldEx* field, smart_ptr<I_File> file) {
            smart_ptr<I_Value> key = field->get_Value()->Clone(false);
            return CreateIndex_NotUnique_String(key, field, file, ++lastIndexID, String("s"), style.get(), unique,
                                                nullptr);
        };
    }

    smart_ptr<IndexStyle> style;
};

}  // namespace orx::test
