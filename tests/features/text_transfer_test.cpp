// Export and import of delimited text: the registries and entry points, the
// lines the exporter writes, the tokens the importer reads (quotes, escapes,
// delimiters inside quotes, chunks, encodings), its warnings and skipped
// lines, the record limit, and texts exported and imported back unchanged.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "database/create_database.h"
#include "database/i_database.h"
#include "features/exporter_factory.h"
#include "features/i_exporter.h"
#include "features/i_importer.h"
#include "features/transfer.h"
#include "features/transfer_tasks.h"
#include "fields/i_field_ex.h"
#include "kernel/logs/logs.h"
#include "kernel/process/startup.h"
#include "support/error_of.h"
#include "support/file_bytes.h"
#include "support/temp_folder.h"
#include "tables/i_table_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"
#include "zshared/values/i_value.h"
#include "zshared/system/property_container.h"
#include "storage/volume/i_file_iterator.h"
#include "zshared/values/storage_type.h"

namespace orx::test {
namespace {

// Drives text export and import through a RAM database and a temporary folder. Options become a
// property container, Table and Add fill a table, Export or Import runs against a file, and the
// outcome is compared as bytes or as rows from RowsOf. Tests that create a table in a loop drop it
// at the end of each turn, so that its name is free for the next. The last test joins both
// directions, exporting random texts and importing them into a second table.
struct Option {
    char const* name;
    std::string text;  // a text option, or "#n" for the number n
};

smart_ptr<I_PropertyContainer const> Options(std::vector<Option> const& options) {
    smart_ptr<PropertyContainer> props(new PropertyContainer);
    for (Option const& o : options) {
        // A leading "#" makes the rest a number, so "#5" becomes 5, and std::stoll throws if no
        // digits follow. An empty text stays a text option, which is how a test passes an empty
        // delimiter.
        if (!o.text.empty() && o.text[0] == '#')
            props->Add(smart_ptr<I_Property>(new Prop_Simple(String(o.name), std::stoll(o.text.substr(1)))));
        else
            props->Add(smart_ptr<I_Property>(new Prop_Simple(String(o.name), String::fromUtf8(o.text))));
    }
    return smart_ptr<I_PropertyContainer const>(props.get());
}

class TextTransfer : public ::testing::Test {
protected:
    void SetUp() override {
        ZephrineInit(8 << 20);
        db = CreateDatabase(kStorage_RAM);
        db->put_Location(At(folder.path() / "t.zdb"));
        db->Create();
    }
    // The database is closed and released before the kernel shuts down; left to the fixture's
    // destructor, the release would come after ZephrineShutDown.
    void TearDown() override {
        db->Close();
        db = nullptr;
        ZephrineShutDown();
    }

    // A table of the given fields (all nullable).
    smart_ptr<I_TableEx> Table(char const* name, std::vector<std::pair<char const*, std::uint32_t>> const& fields) {
        smart_ptr<I_TableEx> t = db->CreateTable(String(name));
        for (auto const& [f, type] : fields) {
            smart_ptr<I_FieldEx> field = t->CreateField(String(f), type, kFieldNullable, nullptr);
            // Leaves room for the longest text of the round trip test, which is about 1500 bytes.
            if (type == kTypeVarChar) field->put_MaxLength(2000);
        }
        return t;
    }
    // Adds a record of texts; a null pointer is a NULL.
    void Add(I_TableEx& t, std::vector<char const*> const& values) {
        // The buffer is cleared first, so fields beyond the given values stay blank instead of
        // keeping the previous record's content.
        t.SetBlank(kValueAccessNew);
        for (std::size_t i = 0; i < values.size(); ++i) {
            // Fields are numbered from 1, the vector from 0.
            I_FieldEx* f = t.get_FieldEx(static_cast<std::uint16_t>(i + 1));
            // Values of all types are set from text, so "1" goes into a number and "2024-02-29"
            // into a date.
            if (values[i]) f->get_Value(kValueAccessNew)->put_String(String::fromUtf8(values[i]));
            else f->put_IsNull(true, kValueAccessNew);
        }
        t.AddRecord();
    }
    // Each record's values as texts, "<null>" for NULL.
    static std::vector<std::vector<std::string>> RowsOf(I_TableEx& t) {
        std::vector<std::vector<std::string>> rows;
        for (bool more = t.FirstRecord(); more; more = t.NextRecord()) {
            std::vector<std::string> row;
            for (std::uint16_t i = 1; i <= t.get_FieldCount(); ++i) {
                I_FieldEx* f = t.get_FieldEx(i);
                // NULL is tested first, so that it stays distinct from an empty text, which gives
                // "".
                row.push_back(f->get_IsNull() ? "<null>" : f->get_Value()->get_String().toUtf8());
            }
            rows.push_back(row);
        }
        return rows;
    }
    // The name is the same for each call, so a test is done with one input before it writes the
    // next.
    std::filesystem::path File(std::string const& content) { return folder.Write("in.txt", content); }

    TempFolder folder;
    smart_ptr<I_Database> db;
};

using Rows = std::vector<std::vector<std::string>>;

TEST_F(TextTransfer, FormatsWithoutAWriterOrReaderAreRefusedWithTheirNumber) {
    smart_ptr<I_TableEx> t = Table("T", {{"n", kTypeLong}});
    std::filesystem::path file = folder.path() / "out.txt";
    for (std::uint32_t format : {1u, 2u, 7u}) {
        try {
            Export(format, t, At(file), nullptr);
            ADD_FAILURE() << format;
        } catch (xException const& e) {
            EXPECT_EQ(e.get_ErrorCode(), 0xA501u);
            // The first argument of the error is the refused format number as text.
            EXPECT_EQ(String(e.get_Arg(0)).toUtf8(), std::to_string(format));
        }
        EXPECT_EQ(ErrorOf([&] { Import(format, t, At(File("1\n")), nullptr); }), 0xA501u) << format;
    }
    // A null table has its own error code, the same for export and import.
    EXPECT_EQ(ErrorOf([&] { Export(0, nullptr, At(file), nullptr); }), 0x99513u);
    // Files that cannot be made or opened are coded errors.
    EXPECT_NE(ErrorOf([&] { Export(0, t, At(folder.path() / "no" / "out.txt"), nullptr); }), 0u);
    EXPECT_NE(ErrorOf([&] { Import(0, t, At(folder.path() / "missing.txt"), nullptr); }), 0u);
    EXPECT_EQ(ErrorOf([&] { Import(0, nullptr, At(file), nullptr); }), 0x99513u);
    // A second registration keeps the first.
    EXPECT_FALSE(RegisterExporter(0, [](smart_ptr<I_TableEx> const&, smart_ptr<I_FileIterator> const&,
                                        smart_ptr<I_PropertyContainer const> const&) -> I_Exporter* { return nullptr; }));
    EXPECT_FALSE(RegisterImporter(0, nullptr));
    // The exporter factory offered above returns null, so a non-null exporter shows that the first
    // registration still answers.
    EXPECT_TRUE(CreateExporter(0, t, nullptr, nullptr));
}

TEST_F(TextTransfer, TheExporterWritesOneLinePerRecord) {
    smart_ptr<I_TableEx> t = Table("T", {{"n", kTypeLong}, {"s", kTypeVarChar}, {"d", kTypeDate}});
    Add(*t, {"1", "ab", "2024-02-29"});
    // A NULL number, a text with a quote and a NULL date. On export a NULL leaves nothing between
    // the delimiters, while the empty text of the next record is written as a pair of quotes.
    Add(*t, {nullptr, "a\"b", nullptr});
    Add(*t, {"-3", "", "1999-01-02"});
    struct Case {
        char const* what;
        std::vector<Option> options;
        std::string expected;
    } const cases[] = {
        {"defaults", {}, "1,\"ab\",2024-02-29\r\n,\"a\"\"b\",\r\n-3,\"\",1999-01-02\r\n"},
        {"header, tab, empty record delimiter",
         {{"HasColumnHeader", "#1"}, {"FieldDelimiter", "\t"}, {"RecordDelimiter", ""}},
         "\"n\"\t\"s\"\t\"d\"\n1\t\"ab\"\t2024-02-29\n\t\"a\"\"b\"\t\n-3\t\"\"\t1999-01-02\n"},
        {"two-character delimiters", {{"FieldDelimiter", "::"}, {"RecordDelimiter", ";\n"}},
         "1::\"ab\"::2024-02-29;\n::\"a\"\"b\"::;\n-3::\"\"::1999-01-02;\n"},
    };
    // An empty record delimiter gives "\n", whereas leaving the option out gives "\r\n". Texts are
    // quoted and their inner quotes doubled; numbers and dates are written bare.
    for (Case const& c : cases) {
        std::filesystem::path file = folder.path() / "out.txt";
        // The count is 3 with a header too: the header line is not a record.
        EXPECT_EQ(Export(0, t, At(file), Options(c.options)), 3u) << c.what;
        EXPECT_EQ(ReadFile(file), c.expected) << c.what;
    }
}

TEST_F(TextTransfer, TheEncodingDecidesTheMarkAndTheBytes) {
    smart_ptr<I_TableEx> t = Table("T", {{"s", kTypeVarChar}});
    // One character of two UTF-8 bytes, so that the encodings differ in their output.
    Add(*t, {"\xC3\xA9"});
    struct Case {
        char const* encoding;
        // The UTF-16 texts need an explicit length because they contain zero bytes, at which a
        // plain literal would end. It is 12: two bytes of mark and five characters of two bytes
        // each.
        std::string expected;
    } const cases[] = {
        {"", "\"\xC3\xA9\"\r\n"},
        {"UTF-8", "\xEF\xBB\xBF\"\xC3\xA9\"\r\n"},
        {"UTF-16", std::string("\xFF\xFE\"\0\xE9\0\"\0\r\0\n\0", 12)},
        {"utf-16", std::string("\xFF\xFE\"\0\xE9\0\"\0\r\0\n\0", 12)},
        {"ISO-8859-1", "\"\xE9\"\r\n"},
    };
    // The empty name and "UTF-8" write the same text bytes and differ only in the mark. "utf-16"
    // equals "UTF-16", so case does not matter there, and ISO-8859-1 has no mark.
    for (Case const& c : cases) {
        std::filesystem::path file = folder.path() / "enc.txt";
        Export(0, t, At(file), Options({{"Encoding", c.encoding}}));
        EXPECT_EQ(ReadFile(file), c.expected) << c.encoding;
    }
}

TEST_F(TextTransfer, TheImporterReadsQuotesEscapesAndDelimitersInsideQuotes) {
    struct Case {
        // What a backslash before a quote means depends on what follows. Before other text the
        // quote is kept and the backslash dropped, so p\"q becomes p"q. Before a delimiter the
        // quote closes the value and the backslash stays. Before a second quote the pair counts as
        // one quote and the backslash stays as well.
        char const* what;
        std::string file;
        Rows expected;
    } const cases[] = {
        {"a quoted comma and a NULL", "a,\"b,c\",NULL\n", {{"a", "b,c", "<null>"}}},
        {"doubled and escaped quotes", "\"x\"\"y\",\"p\\\"q\",z\n", {{"x\"y", "p\"q", "z"}}},
        {"a backslash that ends the value", "\"back\\\",b,c\n", {{"back\\", "b", "c"}}},
        {"a record delimiter inside quotes", "\"l1\nl2\",b,c\nd,e,f\n", {{"l1\nl2", "b", "c"}, {"d", "e", "f"}}},
        {"empty and quoted empty columns", ",\"\",c\n", {{"<null>", "<null>", "c"}}},
        {"a quoted NULL", "\"NULL\",b,c\n", {{"<null>", "b", "c"}}},
        {"columns past the fields", "a,b,c,d,e\n", {{"a", "b", "c"}}},
        {"a last line without its delimiter", "a,b,c\nd,e", {{"a", "b", "c"}, {"d", "e", "<null>"}}},
        {"a last line of one column", "a\nd", {{"a", "<null>", "<null>"}, {"d", "<null>", "<null>"}}},
        {"a backslash before a doubled quote", "\"a\\\"\"b\",c,d\n", {{"a\\\"b", "c", "d"}}},
    };
    for (Case const& c : cases) {
        // Three fields: a longer line loses its extra columns and a shorter one leaves the
        // remaining fields NULL.
        smart_ptr<I_TableEx> t = Table("T", {{"a", kTypeVarChar}, {"b", kTypeVarChar}, {"c", kTypeVarChar}});
        EXPECT_EQ(Import(0, t, At(File(c.file)), nullptr), c.expected.size()) << c.what;
        EXPECT_EQ(RowsOf(*t), c.expected) << c.what;
        db->DropTable(t);
    }
}

// What a field or the table refuses is a warning naming the line (the header
// line counted) and the line goes into the skipped rows; the import goes on.
TEST_F(TextTransfer, RefusedValuesAndRecordsAreWarningsWithTheirLine) {
    for (bool header : {false, true}) {
        smart_ptr<I_TableEx> t = db->CreateTable(String("T"));
        // The unique key makes the table refuse a whole record, while a bad value in "p" is
        // refused by the field alone.
        t->CreateField(String("k"), kTypeLong, kFieldNullable | kFieldUnique, nullptr);
        smart_ptr<PropertyContainer> props(new PropertyContainer);
        // The pointer field refers to its own table, so "no record" is a text it cannot turn into
        // a record.
        props->Add(smart_ptr<I_Property>(new Prop_Simple(String("Target"), smart_ptr<I_Unknown>(t.get()))));
        props->Add(smart_ptr<I_Property>(new Prop_Simple(String("OnDeletion"), 1LL)));
        t->CreateField(String("p"), kTypeObjectPtr, kFieldNullable, props);
        LogArrayPtr warnings(new LogArray(10, kOwnItems));
        // The warnings go to this log only while it is set; the call after Run detaches it again.
        InitQueryOptions(warnings, nullptr, nullptr);
        std::string file = std::string(header ? "k,p\n" : "") + "1,\n2,no record\n2,\n4,\n";
        // Made by hand instead of through Import, because the skipped rows are read from the
        // importer after the run.
        smart_ptr<I_Importer> importer =
            CreateImporter(0, t, At(File(file)), Options({{"HasColumnHeader", header ? "#1" : "#0"}}));
        smart_ptr<Task_Importer> task(new Task_Importer(importer, t, String("Import")));
        task->Run();
        InitQueryOptions(nullptr, nullptr, nullptr);
        // The line with the bad pointer is still added, without it; the next
        // line repeats its unique key and is not.
        EXPECT_EQ(RowsOf(*t), (Rows{{"1", "<null>"}, {"2", "<null>"}, {"4", "<null>"}})) << header;
        // Lines count from zero. Without a header "2,no record" is the second line and so number
        // 1; a header moves it to 2. The repeated key is on the line after it.
        std::uint32_t first = header ? 2 : 1;
        ASSERT_TRUE(importer->get_SkippedRows()) << header;
        // The first of the two lines is listed although its record was added, since one of its
        // values was lost.
        ASSERT_EQ(importer->get_SkippedRows()->get_Count(), 2u) << header;
        EXPECT_EQ(importer->get_SkippedRows()->get_ItemAt(1), first);
        EXPECT_EQ(importer->get_SkippedRows()->get_ItemAt(2), first + 1);
        std::string all;
        for (std::uint32_t i = 1; i <= warnings->get_Count(); ++i) all += warnings->get_ItemAt(i).toUtf8() + "\n";
        EXPECT_NE(all.find("Value was not imported. LINE"), std::string::npos) << all;
        // Columns count from zero as well: number 1 is "p", the second field.
        EXPECT_NE(all.find(std::to_string(first) + ". COLUMN: 1. Reason: "), std::string::npos) << all;
        EXPECT_NE(all.find("Exception catched during import of the record at line"), std::string::npos) << all;
        EXPECT_NE(all.find(std::to_string(first + 1) + ". Reason: "), std::string::npos) << all;
        db->DropTable(t);
    }
}

TEST_F(TextTransfer, TheLimitCountsRecordsAdded) {
    std::string lines;
    for (int i = 1; i <= 10; ++i) lines += std::to_string(i) + "\n";
    for (bool header : {false, true}) {
        smart_ptr<I_TableEx> t = Table("T", {{"n", kTypeLong}});
        std::string file = (header ? std::string("n\n") : std::string()) + lines;
        // Five records are added with or without a header, so the header line does not use up part
        // of the limit.
        EXPECT_EQ(Import(0, t, At(File(file)), Options({{"MaxRecordsToImport", "#5"}, {"HasColumnHeader", header ? "#1" : "#0"}})),
                  5u);
        EXPECT_EQ(t->get_RecordCount(), 5u);
        db->DropTable(t);
    }
    smart_ptr<I_TableEx> t = Table("T", {{"n", kTypeLong}});
    // Zero means no limit: all ten lines are imported.
    EXPECT_EQ(Import(0, t, At(File(lines)), Options({{"MaxRecordsToImport", "#0"}})), 10u);
}

TEST_F(TextTransfer, TheAnalysisCountsTheFirstLinesColumns) {
    struct Case {
        std::string file;
        // The quoted comma in the second case does not split a column. An empty file has no
        // columns, but a line with nothing on it has one, an empty column.
        std::uint32_t columns;
    } const cases[] = {{"a,b,c\nd\n", 3}, {"a,\"x,y\",c,d\n", 4}, {"a,b", 2}, {"", 0}, {"\n", 1}};
    for (Case const& c : cases) {
        // Starts at a number no case expects, so an output left unwritten would show, even where 0
        // is right.
        std::uint32_t n = 99;
        ImportAnalyse(0, At(File(c.file)), nullptr, &n);
        EXPECT_EQ(n, c.columns) << c.file;
    }
}

// Values with every kind of character, one to four UTF-8 bytes, past the
// 4096-byte chunks, in each encoding and back.
TEST_F(TextTransfer, TextsComeBackUnchangedThroughEveryEncoding) {
    // Mixes delimiters, quotes, line ends and backslashes with characters of one to four bytes, so
    // that random joins also produce pairs such as a backslash before a quote.
    char const* pieces[] = {"a", ",", "\"", "\n", "\\", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", " ", "\t", "NULL"};
    for (char const* encoding : {"", "UTF-8", "UTF-16", "UTF-16BE", "UTF-32"}) {
        for (unsigned seed = 1; seed <= 3; ++seed) {
            // A fixed seed repeats the same texts on each run, and the messages name it.
            std::mt19937 rng(seed);
            smart_ptr<I_TableEx> t = Table("T", {{"n", kTypeLong}, {"s", kTypeVarChar}, {"u", kTypeVarChar}});
            std::vector<std::string> texts;
            for (int r = 0; r < 300; ++r) {
                std::string s;
                // Records 0, 50 and so on to 250 get long texts. These six alone make about 9000
                // bytes, so the file crosses chunk borders; the others aim at 0 to 19 bytes.
                std::size_t len = r % 50 == 0 ? 1500 : rng() % 20;
                while (s.size() < len) s += pieces[rng() % std::size(pieces)];
                // "NULL" alone reads back as a NULL: keep it inside a text.
                if (s == "NULL") s += "x";
                texts.push_back(s);
                // The temporary behind c_str() lives until the whole call ends, and Add has taken
                // the text by then. Each seventh record has a NULL in "u".
                Add(*t, {std::to_string(r).c_str(), s.c_str(), r % 7 == 0 ? nullptr : "u"});
            }
            std::filesystem::path file = folder.path() / "round.txt";
            ASSERT_EQ(Export(0, t, At(file), Options({{"Encoding", encoding}})), 300u);
            // The import below names "\r\n" because that is what the exporter writes by default,
            // while the texts themselves contain bare "\n".
            smart_ptr<I_TableEx> back = Table("B", {{"n", kTypeLong}, {"s", kTypeVarChar}, {"u", kTypeVarChar}});
            // A file without a mark is read in the encoding named.
            EXPECT_EQ(Import(0, back, At(file), Options({{"Encoding", encoding}, {"RecordDelimiter", "\r\n"}})), 300u)
                << encoding << " " << seed;
            Rows got = RowsOf(*back), want = RowsOf(*t);
            // Stops at the shorter of the two lists so that a lost record cannot lead past the
            // end; the sizes are compared after the loop.
            for (std::size_t r = 0; r < want.size() && r < got.size(); ++r)
                for (std::size_t c = 0; c < 3; ++c) {
                    // An empty text reads back as no value.
                    std::string w = want[r][c] == "" ? "<null>" : want[r][c];
                    EXPECT_EQ(got[r][c], w) << encoding << " seed " << seed << " record " << r << " column " << c;
                }
            EXPECT_EQ(got.size(), want.size());
            db->DropTable(t);
            db->DropTable(back);
        }
    }
}

}  // namespace
}  // namespace orx::test
