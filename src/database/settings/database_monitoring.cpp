// Monitoring of a database: while its statistic table is there, each SQL
// statement run against it is counted and timed in that table, one record
// per statement text (letter case and the blanks at its ends aside).
#include "database/database_imp.h"

#include <string>

#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/logs.h"
#include "tables/i_table_ex.h"
#include "zshared/codecs/murmur_hash.h"
#include "zshared/containers/bit_set.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/system/property_container.h"
#include "zshared/values/field_types.h"

namespace orx {

namespace {

struct StatisticColumn {
    char const* name;
    std::uint32_t type;
};

// The order is a contract: CheckStatisticTable compares field i with entry i - 1, and
// CreateStatisticTable and put_Statistic work by the same positions, so a column moved or added
// here must be changed in all three.
constexpr StatisticColumn kColumns[] = {
    {"fld_QueryDigest", kTypeULong}, {"fld_QueryText", kTypeText},  {"fld_Count", kTypeLong},
    {"fld_Min_Time", kTypeULLong},   {"fld_Max_Time", kTypeULLong}, {"fld_Sum_Time", kTypeULLong},
};

// The text a statement is known by: trimmed, upper-cased.
String Normalised(String const& text) {
    // The two ends close in on the text; one of blanks alone ends with begin == end and gives the
    // empty key. Blanks inside stay, so the same words set apart by one blank and by two are two
    // statements.
    int begin = 0, end = text.length();
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
    while (begin < end && blank(text[begin])) ++begin;
    while (end > begin && blank(text[end - 1])) --end;
    String key(text.c_str() + begin, end - begin);
    if (!key.isEmpty()) key.body()->ToUpper();
    return key;
}

// Hashes the UTF-8 bytes of the normalised key, so " select 1" and "SELECT 1" share a digest.
// Different keys can share one too, which is why put_Statistic compares the texts after its
// lookup.
std::uint32_t Digest(String const& key) {
    std::string const bytes = key.toUtf8();
    return MurmurHash3_32(bytes.data(), bytes.size());
}

}  // namespace

// An absent table is an ordinary answer here, so the lookup runs with the warnings mode at 0. The
// field count is tested first, as the loop asks for fields 1 to 6 by number.
bool Database_imp::CheckStatisticTable() const {
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    smart_ptr<I_TableEx> table = get_Table(String(gSysStatisticTableName));
    if (!table || !table->get_IsSystem() || table->get_FieldCount() != 6) return false;
    for (std::uint16_t i = 1; i <= 6; ++i) {
        I_FieldEx* field = table->get_FieldEx(i);
        if (!field || field->get_Name() != String(kColumns[i - 1].name) || field->get_Type() != kColumns[i - 1].type)
            return false;
    }
    return true;
}

void Database_imp::CreateStatisticTable() {
    smart_ptr<I_TableEx> table = CreateTable(String(gSysStatisticTableName), kTableKindSystem, kStorage_Default, 1);
    // The digest is the one column created with an index: put_Statistic finds its candidate
    // records through it.
    table->CreateField(String(kColumns[0].name), kTypeULong, kFieldIndexed, nullptr);
    smart_ptr<PropertyContainer> segment(new PropertyContainer);
    segment->Add(new Prop_SegmentSize(512));
    table->CreateField(String(kColumns[1].name), kTypeText, 0, smart_ptr<I_PropertyContainer>(segment.get()));
    for (int i = 2; i < 6; ++i) table->CreateField(String(kColumns[i].name), kColumns[i].type, 0, nullptr);
}

// The flag alone is not enough, since the table may be dropped or altered after monitoring was
// switched on; each call with the flag set looks at the table again.
bool Database_imp::get_IsMonitored() const { return mIsMonitored && CheckStatisticTable(); }

void Database_imp::put_IsMonitored(bool on) {
    if (!get_IsOpen()) {
        LogWarning("Db is closed, put_IsMonitored() call ignored.", get_Name());
        return;
    }
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    smart_ptr<I_TableEx> table = get_Table(String(gSysStatisticTableName));
    bool const ours = table && CheckStatisticTable();
    if (!on) {
        // Switching off drops the table only if its structure is the expected one; another table
        // under this name is left alone.
        if (ours) DropTable(table);
        mIsMonitored = false;
        return;
    }
    if (table && !ours) {
        // The outer changer holds the mode at 0, so this inner one raises it to 1 for the warning
        // below.
        StValueChanger2 heard(gWarningsMode, static_cast<unsigned short>(1));
        LogWarning((String("Table ") << gSysStatisticTableName
                                     << " exists, but it's type or structure is unexpected. Monitored property is OFF.")
                       .toUtf8()
                       .c_str(),
                   get_Name());
        mIsMonitored = false;
        return;
    }
    // Switched on again, the statistics start from empty.
    if (ours) DropTable(table);
    // The flag follows the creation: if this throws, mIsMonitored keeps its earlier value, and
    // get_IsMonitored still answers false without a valid table.
    CreateStatisticTable();
    mIsMonitored = true;
}

// Finds the statement's record by digest and then by text, and either updates it or adds a new
// one. The fields are taken by position, so the table must have the structure that
// CheckStatisticTable demands.
void Database_imp::put_Statistic(String const& text, std::uint64_t time) {
    smart_ptr<I_TableEx> table;
    {
        StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
        table = get_Table(String(gSysStatisticTableName));
    }
    if (!table) return;
    I_FieldEx* digestField = table->get_FieldEx(1);
    I_FieldEx* textField = table->get_FieldEx(2);
    I_FieldEx* countField = table->get_FieldEx(3);
    I_FieldEx* minField = table->get_FieldEx(4);
    I_FieldEx* maxField = table->get_FieldEx(5);
    I_FieldEx* sumField = table->get_FieldEx(6);
    String const key = Normalised(text);
    std::uint32_t const digest = Digest(key);
    smart_ptr<I_Value> wanted = digestField->get_Value()->Clone(false);
    wanted->put_ULong(digest);
    smart_ptr<BitSet> found = digestField->FindValue(wanted, nullptr);
    RecID record = 0;
    if (found) {
        for (RecID id = found->FindFirst(); id != 0 && record == 0; id = found->FindNext(id)) {
            table->put_RecID(id);
            // The stored text is the statement as first run, not its key, so it is normalised
            // again before the comparison.
            if (Normalised(textField->get_Value()->get_String()) == key) record = id;
        }
    }
    if (record != 0) {
        table->put_RecID(record);
        countField->get_Value(kValueAccessUpdate)->put_Long(countField->get_Value()->get_Long() + 1);
        unsigned long long const minimum = minField->get_Value()->get_ULLong();
        unsigned long long const maximum = maxField->get_Value()->get_ULLong();
        // One branch is enough because a new record starts with minimum and maximum equal. Times
        // 40, 25 and 60 give 40/40, then 25/40, then 25/60, with a count of 3 and a sum of 125.
        if (time < minimum)
            minField->get_Value(kValueAccessUpdate)->put_ULLong(time);
        else if (time > maximum)
            maxField->get_Value(kValueAccessUpdate)->put_ULLong(time);
        sumField->get_Value(kValueAccessUpdate)->put_ULLong(sumField->get_Value()->get_ULLong() + time);
        table->UpdateRecord(record);
        return;
    }
    table->SetBlank(kValueAccessNew);
    digestField->get_Value(kValueAccessNew)->put_ULong(digest);
    // Stores the text as given; later spellings of the same statement only raise the count and
    // leave this one in place.
    textField->get_Value(kValueAccessNew)->put_String(text);
    countField->get_Value(kValueAccessNew)->put_Long(1);
    for (I_FieldEx* field : {minField, maxField, sumField}) field->get_Value(kValueAccessNew)->put_ULLong(time);
    table->AddRecord();
}

}  // namespace orx
