// LOWER, UPPER, INITCAP and NORMALIZE: tables of cases through both getters
// and every cut read, lengthening mappings that must not be cut (nor run
// past a buffer), the locale rules, the keyword forms, the normaliser's
// warning and refusal, and upper/lower over ASCII against SQLite.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <random>

#include "expressions/node_builders.h"
#include "functions/function_fixture.h"
#include "functions/icu_entry_points.h"
#include "functions/strings/case_mapping.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/logs.h"
#include "zshared/strings/i_localizable.h"
#include "zshared/strings/language_factories.h"

namespace orx {
namespace {

using namespace test;

TEST(CaseMapping, MapsEveryKindOfText) {
    RunTextCases({
        {"lower('ÀbC')", Call("lower", Str("\xC3\x80" "bC")), "\xC3\xA0" "bc"},
        {"lower('')", Call("lower", Str("")), ""},
        {"lower(NULL)", Call("lower", Null()), nullptr},
        {"upper('abc1!')", Call("upper", Str("abc1!")), "ABC1!"},
        {"upper(NULL)", Call("upper", Null()), nullptr},
        {"upper('')", Call("upper", Str("")), ""},
        // Texts of more than eight units are looked at eight at a time: a
        // letter past ASCII in a later eight, and the units beside each
        // case's letters, in every place of an eight.
        {"upper(16 ASCII + 'é')", Call("upper", Str("abcdefgh@[`{az_z" "\xC3\xA9" "x")), "ABCDEFGH@[`{AZ_Z" "\xC3\x89" "X"},
        {"lower(9 ASCII + 'É' + 8 ASCII)", Call("lower", Str("ABCDEFGHZ" "\xC3\x89" "@[`{AZaz")), "abcdefghz" "\xC3\xA9" "@[`{azaz"},
        {"upper(24 ASCII)", Call("upper", Str("`abyz{@ABYZ[ `abyz{@ABYZ")), "`ABYZ{@ABYZ[ `ABYZ{@ABYZ"},
        {"lower(24 ASCII)", Call("lower", Str("`abyz{@ABYZ[ `abyz{@ABYZ")), "`abyz{@abyz[ `abyz{@abyz"},
        // Lengthening mappings give the whole text.
        {"upper('straße')", Call("upper", Str("stra\xC3\x9F" "e")), "STRASSE"},
        {"upper('ŉ')", Call("upper", Str("\xC5\x89")), "\xCA\xBCN"},
        {"lower('İ')", Call("lower", Str("\xC4\xB0")), "i\xCC\x87"},
        // A pair is mapped as one character (Deseret).
        {"upper(pair)", Call("upper", Str("\xF0\x90\x90\xA8")), "\xF0\x90\x90\x80"},
        {"lower(pair)", Call("lower", Str("\xF0\x90\x90\x80")), "\xF0\x90\x90\xA8"},
        // Combining marks stay after their letter.
        {"upper('e' + acute)", Call("upper", Str("e\xCC\x81")), "E\xCC\x81"},
        {"initcap('hELLO wORLD')", Call("initcap", Str("hELLO wORLD")), "Hello World"},
        {"initcap('')", Call("initcap", Str("")), ""},
        {"initcap(NULL)", Call("initcap", Null()), nullptr},
        {"initcap('ßa b')", Call("initcap", Str("\xC3\x9F" "a b")), "Ssa B"},
        {"initcap('élan vital')", Call("initcap", Str("\xC3\xA9LAN vital")), "\xC3\x89lan Vital"},
        {"initcap('a1b c-d')", Call("initcap", Str("a1b c-d")), "A1b C-D"},
    });
}

TEST(CaseMapping, ALengtheningMappingStaysInsideTheBuffer) {
    // 100 sharp s give 200 capitals: each read keeps to its room.
    std::u16string text(100, u'\u00DF');
    smart_ptr<I_ENode> node = Call("upper", Str16(text).get());
    EXPECT_EQ(node->max_length(0), 200u);
    EXPECT_EQ(StringUnits(*node), std::u16string(200, u'S'));
    for (int capacity : {1, 2, 3, 101, 199, 200, 201, 300})
        EXPECT_EQ(BufferUnits(*node, capacity), std::u16string(std::min(capacity - 1, 200), u'S')) << capacity;
    // The buffer forms joined: concat(upper('ß'), 'x').
    smart_ptr<I_ENode> joined = make_enode(kENode_Concat, make_enode(kENode_Upper, Str("\xC3\x9F")), Str("x"));
    Environment env;
    if (smart_ptr<I_ENode> replaced = joined->Preprocess(&env)) joined = replaced;
    ExpectText(*joined, "SSx");
    // A text longer than the readers' inline room.
    std::u16string longText(3000, u'a');
    smart_ptr<I_ENode> column(new TextColumn({longText}, 3000));
    EXPECT_EQ(StringUnits(*Call("upper", column.get())), std::u16string(3000, u'A'));
    EXPECT_EQ(StringUnits(*Call("initcap", column.get()))->substr(0, 2), std::u16string(u"Aa"));
}

TEST(CaseMapping, KeywordFormsAndLengths) {
    smart_ptr<I_ENode> up = make_enode(kENode_Upper, Str("ab"));
    smart_ptr<I_ENode> low = make_enode(kENode_Lower, Str("AB"));
    Environment env;
    up->Preprocess(&env);
    low->Preprocess(&env);
    EXPECT_STREQ(dynamic_cast<ENode_Func*>(up.get())->get_NodeName(), "UPPER");
    EXPECT_STREQ(dynamic_cast<ENode_Func*>(low.get())->get_NodeName(), "LOWER");
    ExpectText(*up, "AB");
    ExpectText(*low, "ab");
    smart_ptr<I_ENode> column(new TextColumn({u"x"}, 10));
    EXPECT_EQ(Call("upper", column.get())->GetLengthType(), 2u);
    EXPECT_EQ(Call("upper", column.get())->max_length(0), 20u);
    EXPECT_EQ(Call("lower", column.get())->max_length(0), 10u);
    EXPECT_EQ(Call("lower", column.get())->GetLengthType(), 1u);
    EXPECT_EQ(Call("initcap", column.get())->max_length(0), 10u);
    smart_ptr<I_ENode> perRecord(new TextColumn({u"x"}, 10, true));
    EXPECT_EQ(Call("lower", perRecord.get())->GetLengthType(), 2u);
    EXPECT_EQ(Call("initcap", perRecord.get())->GetLengthType(), 2u);
}

// The system locale of the calling thread, set for the test's scope.
class StSystemLocale {
public:
    explicit StSystemLocale(char const* name) : mSys(GetLocalizableSys()) {
        if (mSys) mSys->put_LocaleName(name);
    }
    ~StSystemLocale() {
        if (mSys) mSys->put_LocaleName("");
    }
    bool ok() const { return mSys != nullptr; }

private:
    smart_ptr<I_Localizable> mSys;
};

TEST(CaseMapping, WithoutAFieldTheSystemLocaleDecides) {
    StSystemLocale turkish("tr_TR");
    ASSERT_TRUE(turkish.ok());
    // The ASCII i and I are no ASCII in Turkish.
    ExpectText(*Call("upper", Str("i")), "\xC4\xB0");
    ExpectText(*Call("lower", Str("I")), "\xC4\xB1");
    ExpectText(*Call("lower", Str("TITLE")), "t\xC4\xB1tle");
    ExpectText(*Call("initcap", Str("istanbul")), "\xC4\xB0stanbul");
}

TEST(CaseMapping, EverySeedAgreesWithSqliteOnAscii) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT upper(?1), lower(?1)", -1, &st, nullptr), SQLITE_OK);
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::mt19937 rng(seed);
        for (int round = 0; round < 100; ++round) {
            std::string s(std::uniform_int_distribution<int>(0, 40)(rng), ' ');
            for (char& c : s) c = static_cast<char>(std::uniform_int_distribution<int>(1, 127)(rng));
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, s.c_str(), -1, SQLITE_TRANSIENT);
            ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
            std::string up(reinterpret_cast<char const*>(sqlite3_column_text(st, 0)));
            std::string low(reinterpret_cast<char const*>(sqlite3_column_text(st, 1)));
            SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
            smart_ptr<I_ENode> u = Call("upper", Str(s.c_str())), l = Call("lower", Str(s.c_str()));
            EXPECT_EQ(StringForm(*u), Text(up));
            EXPECT_EQ(BufferForm(*u, static_cast<int>(s.size()) + 1), Text(up));
            EXPECT_EQ(StringForm(*l), Text(low));
            EXPECT_EQ(BufferForm(*l, static_cast<int>(s.size()) + 1), Text(low));
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The warnings logged while the scope lives.
class StWarnings {
public:
    StWarnings() { gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems)); }
    ~StWarnings() { gWarnings = nullptr; }
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (std::uint32_t i = 1; i <= gWarnings->get_Count(); ++i) out.push_back(gWarnings->get_ItemAt(i).toUtf8());
        return out;
    }
};

TEST(Normalize, ComposesAndWarnsWhenCut) {
    StWarnings warnings;
    RunTextCases({
        {"normalize('e' + acute)", Call("normalize", Str("e\xCC\x81")), "\xC3\xA9"},
        {"normalize('')", Call("normalize", Str("")), ""},
        {"normalize(NULL)", Call("normalize", Null()), nullptr},
        {"normalize(pair)", Call("normalize", Str("\xF0\x9F\x98\x80")), "\xF0\x9F\x98\x80"},
        // Canonical order of two marks, composition of the first.
        {"normalize('a' + dot below + acute)", Call("normalize", Str("a\xCC\x81\xCC\xA3")),
         "\xE1\xBA\xA1\xCC\x81"},
    });
    // The table's cut reads warned; start afresh.
    gWarnings = LogArrayPtr(new LogArray(0, kNotOwnItems));
    // Already NFC and read whole: nothing to say.
    ExpectText(*Call("normalize", Str("abc")), "abc", Cut::kOwn);
    EXPECT_TRUE(warnings.Texts().empty());
    // Five units that compose into five: a buffer of 3 gets 2 and one warning.
    smart_ptr<I_ENode> five = Call("normalize", Str("ab\xC3\xA9" "cd"));
    EXPECT_EQ(BufferUnits(*five, 3), std::u16string(u"ab"));
    std::vector<std::string> said = warnings.Texts();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_NE(said[0].find("The given buffer size is not enough to normalize string."), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("BuffSize = 3"), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("NeedSize = 5"), std::string::npos) << said[0];
    // Through the step itself.
    ENode_Func_Normalize step;
    char16_t out[3];
    char16_t const source[] = u"e\u0301x";
    EXPECT_EQ(step.DoNormalize(source, 3, out, 3, 7), 2);
    EXPECT_EQ(std::u16string(out), std::u16string(u"\u00E9x"));
    EXPECT_EQ(warnings.Texts().size(), 1u) << "a form that fits is not reported";
}

void* WithoutNormalizers(char const* name) {
    std::string n(name);
    if (n == "unorm2_normalize" || n == "unorm_normalize") return nullptr;
    SetIcuLookup(nullptr);
    void* found = FindIcuFunction(name);
    SetIcuLookup(&WithoutNormalizers);
    return found;
}

void* WithOnlyTheOlderNormalizer(char const* name) {
    if (std::string(name) == "unorm2_normalize") return nullptr;
    SetIcuLookup(nullptr);
    void* found = FindIcuFunction(name);
    SetIcuLookup(&WithOnlyTheOlderNormalizer);
    return found;
}

TEST(Normalize, TakesTheOlderNormalizerAndRefusesWithoutAny) {
    SetIcuLookup(&WithOnlyTheOlderNormalizer);
    std::optional<std::u16string> older = StringUnits(*Call("normalize", Str("e\xCC\x81")));
    SetIcuLookup(&WithoutNormalizers);
    Thrown refused = ThrownBy([] { Call("normalize", Str("a"))->str_val(0, -1); });
    SetIcuLookup(nullptr);
    EXPECT_EQ(older, std::u16string(u"\u00E9"));
    EXPECT_EQ(refused.code, 0xA000u);
    EXPECT_EQ(refused.args[0], "Your version of OS X contains ICU library that doesn't support normalize().");
}

}  // namespace
}  // namespace orx
