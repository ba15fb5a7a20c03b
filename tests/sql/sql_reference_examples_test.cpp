// The examples of the SQL reference (docs/sql.md) run as they stand: each
// block marked "<!-- run -->" before its ```sql fence runs in a new
// database on disk, statement by statement, and each statement answers
// what its line says: "-- error 0x<code>" the error it is refused with,
// "-- rows: a, b | c, d" the rows it gives ("rows: none" for none, NULL as
// NULL), and nothing more than success.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "fields/i_field_ex.h"
#include "kernel/process/startup.h"
#include "sql/create_sql_database.h"
#include "support/temp_folder.h"
#include "zshared/errors/exception.h"
#include "zshared/streams/disk_location.h"

namespace orx::zsql::test {
namespace {

struct Step {
    int line;           // in docs/sql.md
    std::string text;   // the statement, without its expectation
    std::string want;   // "", "error 0x...", or "rows: ..."
};

struct Block {
    int line;
    std::vector<Step> steps;
};

// The blocks of the reference; a statement runs to the ";" that ends a line.
std::vector<Block> ReadBlocks(std::string const& path) {
    std::ifstream in(path);
    std::vector<Block> blocks;
    std::regex const expectation(R"(\s+-- ((error 0x[0-9A-Fa-f]+)|(rows: .*))$)");
    std::string line;
    int number = 0;
    bool marked = false, inside = false;
    std::string pending;
    int pendingLine = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!inside) {
            if (line == "<!-- run -->") {
                marked = true;
            } else if (marked && line == "```sql") {
                inside = true;
                blocks.push_back({number, {}});
            } else if (!line.empty()) {
                marked = false;
            }
            continue;
        }
        if (line == "```") {
            inside = marked = false;
            continue;
        }
        std::smatch m;
        std::string want;
        if (std::regex_search(line, m, expectation)) {
            want = m[1];
            line = line.substr(0, static_cast<std::size_t>(m.position(0)));
        }
        if (pending.empty()) pendingLine = number;
        pending += (pending.empty() ? "" : "\n") + line;
        std::size_t end = line.find_last_not_of(' ');
        if (end != std::string::npos && line[end] == ';') {
            pending.erase(pending.find_last_of(';'));
            blocks.back().steps.push_back({pendingLine, pending, want});
            pending.clear();
        }
    }
    return blocks;
}

std::string Rows(I_Cursor& rows) {
    std::string out;
    int n = 0;
    for (bool more = rows.FirstRecord(); more; more = rows.NextRecord()) {
        if (n++) out += " | ";
        for (std::uint16_t i = 1; i <= rows.get_FieldCount(); ++i) {
            smart_ptr<I_Value> v = rows.get_FieldEx(i)->get_Value();
            out += (i > 1 ? ", " : "") + (v->get_IsNull() ? std::string("NULL") : v->get_String().toUtf8());
        }
    }
    return n ? out : "none";
}

// What the statement answered, in the form of an expectation.
std::string Answer(I_SqlDatabase& db, std::string const& text, bool wantsRows) {
    try {
        smart_ptr<I_Cursor> rows = db.SqlSelect(String::fromUtf8(text));
        if (!wantsRows) return "";
        return "rows: " + (rows ? Rows(*rows) : std::string("(no cursor)"));
    } catch (xException const& e) {
        std::ostringstream code;
        code << "error 0x" << std::uppercase << std::hex << e.get_ErrorCode() << " (" << e.what() << ")";
        return code.str();
    }
}

TEST(SqlReference, EveryExampleAnswersAsItsLineSays) {
    std::string const path = std::string(ZK_SOURCE_DIR) + "/docs/sql.md";
    std::vector<Block> const blocks = ReadBlocks(path);
    ASSERT_FALSE(blocks.empty()) << path << " holds no <!-- run --> block";
    ZephrineInit(16u << 20);
    orx::test::TempFolder folder;
    int made = 0;
    for (Block const& block : blocks) {
        smart_ptr<I_SqlDatabase> db = CreateSqlDatabase(kStorage_Disk, false);
        smart_ptr<I_Database> base = db->get_BaseDatabase();
        base->put_Location(CreateDiskLocation(String::fromUtf8(folder.str() + "/" + std::to_string(++made) + ".zdb")));
        base->Create();
        for (Step const& step : block.steps) {
            std::string got = Answer(*db, step.text, step.want.rfind("rows: ", 0) == 0);
            // An error is matched by its code; its message follows it.
            std::string const compared = step.want.rfind("error ", 0) == 0 ? got.substr(0, step.want.size()) : got;
            EXPECT_EQ(compared, step.want) << "docs/sql.md:" << step.line << ": " << step.text << "\n  answered: " << got;
        }
        base->Close();
    }
    ZephrineShutDown();
}

}  // namespace
}  // namespace orx::zsql::test
