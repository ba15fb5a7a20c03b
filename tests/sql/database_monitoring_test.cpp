// Monitoring of a database by SQL: SET PROPERTY IsMonitored makes or drops
// the statistic table; each statement run while it is there is counted and
// timed in one record per statement text (letter case and the blanks at its
// ends aside); the table, and so the monitoring, outlives a reopen.
#include <gtest/gtest.h>

#include <string>

#include "database/database_imp.h"
#include "fields/i_field_ex.h"
#include "tables/i_table_ex.h"
#include "sql/sql_differential.h"

namespace orx::zsql::test {
namespace {

class DatabaseMonitoring : public SqlDifferential {
protected:
    Database_imp& Base() { return dynamic_cast<Database_imp&>(*db->get_BaseDatabase()); }
    // "text count" of each statistic record, in record order, read through
    // the kernel (a query would count itself).
    std::string Statistics() {
        smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String("sysstatistic"));
        std::string out;
        if (!table || !table->FirstRecord()) return out;
        do {
            out += "'" + table->get_Field(String("fld_QueryText"))->get_Value()->get_String().toUtf8() + "' " +
                   std::to_string(table->get_Field(String("fld_Count"))->get_Value()->get_Long()) + "; ";
        } while (table->NextRecord());
        return out;
    }
    // Whether every record's minimum, maximum and sum of times agree.
    bool TimesAgree() {
        smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String("sysstatistic"));
        if (!table || !table->FirstRecord()) return true;
        do {
            auto const min = table->get_Field(String("fld_Min_Time"))->get_Value()->get_ULLong();
            auto const max = table->get_Field(String("fld_Max_Time"))->get_Value()->get_ULLong();
            auto const sum = table->get_Field(String("fld_Sum_Time"))->get_Value()->get_ULLong();
            if (min > max || sum < max) return false;
        } while (table->NextRecord());
        return true;
    }
};

TEST_F(DatabaseMonitoring, EachStatementIsCountedUnderItsText) {
    EXPECT_FALSE(Base().get_IsMonitored());
    ASSERT_EQ(ExecOurs("CREATE TABLE t (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO TRUE"), 0u);
    EXPECT_TRUE(Base().get_IsMonitored());
    ASSERT_EQ(ExecOurs("insert into t values (1)"), 0u);
    ASSERT_EQ(ExecOurs("  INSERT INTO T VALUES (1)  "), 0u);
    ASSERT_EQ(ExecOurs("INSERT INTO t VALUES (2)"), 0u);
    // The switch itself is the first statement the table sees.
    EXPECT_EQ(Statistics(), "'SET PROPERTY IsMonitored OF DATABASE TO TRUE' 1; 'insert into t values (1)' 2; "
                            "'INSERT INTO t VALUES (2)' 1; ");
    EXPECT_TRUE(TimesAgree());
    Reopen();
    EXPECT_TRUE(Base().get_IsMonitored());
    ASSERT_EQ(ExecOurs("INSERT INTO t VALUES (2)"), 0u);
    EXPECT_NE(Statistics().find("'INSERT INTO t VALUES (2)' 2; "), std::string::npos) << Statistics();
    // On again: the statistics start anew.
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO TRUE"), 0u);
    EXPECT_EQ(Statistics(), "'SET PROPERTY IsMonitored OF DATABASE TO TRUE' 1; ");
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO FALSE"), 0u);
    EXPECT_FALSE(Base().get_IsMonitored());
    EXPECT_FALSE(db->get_BaseDatabase()->get_Table(String("sysstatistic")));
    // Off again changes nothing.
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO FALSE"), 0u);
}

TEST_F(DatabaseMonitoring, MinimumMaximumAndSumOfTheTimes) {
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO TRUE"), 0u);
    for (std::uint64_t time : {50u, 20u, 90u, 40u}) Base().put_Statistic(String("select 1"), time);
    Base().put_Statistic(String(" SELECT 1 "), 30);
    EXPECT_EQ(Statistics(), "'SET PROPERTY IsMonitored OF DATABASE TO TRUE' 1; 'select 1' 5; ");
    smart_ptr<I_TableEx> table = db->get_BaseDatabase()->get_Table(String("sysstatistic"));
    ASSERT_TRUE(table && table->LastRecord());
    std::string times;
    for (char const* name : {"fld_Min_Time", "fld_Max_Time", "fld_Sum_Time"})
        times += std::to_string(table->get_Field(String(name))->get_Value()->get_ULLong()) + " ";
    EXPECT_EQ(times, "20 90 230 ");
    EXPECT_TRUE(table->get_IsSystem());
}

TEST_F(DatabaseMonitoring, AForeignTableOfTheNameKeepsMonitoringOff) {
    ASSERT_EQ(ExecOurs("CREATE TABLE sysstatistic (a INTEGER)"), 0u);
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO TRUE"), 0u);
    EXPECT_FALSE(Base().get_IsMonitored());
    ASSERT_EQ(ExecOurs("SET PROPERTY IsMonitored OF DATABASE TO FALSE"), 0u);
    EXPECT_TRUE(db->get_BaseDatabase()->get_Table(String("sysstatistic"))) << "a foreign table is left alone";
    Rows const got = RunOursText("GET PROPERTY IsMonitored OF DATABASE");
    ASSERT_EQ(got.size(), 1u);
}

}  // namespace
}  // namespace orx::zsql::test
