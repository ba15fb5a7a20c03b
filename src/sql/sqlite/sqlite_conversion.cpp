/*
 * Copies an SQLite database into a disk database of the engine: tables first, then foreign keys,
 * views and triggers, with a log written beside the target as it goes. ConvertSQLiteToZDB drives
 * the run and names the current step before starting it, so that one handler can report any
 * failure. Before the first change the target's files are kept aside; a failed step closes both
 * databases, puts those files back and ends as xSqliteError 0x68503. The functions in
 * sqlite_conversion at the end quote text for SQL, read source rows and put exceptions into words.
 */
#include "sql/sqlite/sqlite_conversion.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "database/database_imp.h"
#include "database/lifecycle/files_kept_aside.h"
#include "database/i_database.h"
#include "kernel/errors/exceptions.h"
#include "sql/sql_database.h"
#include "sql/sqlite/sqlite_conversion_steps.h"
#include "storage/i_database_storage.h"
#include "storage/journal/rbj_constants.h"
#include "storage/volume/i_volume.h"
#include "zshared/streams/db_file_names.h"

namespace orx {

namespace fs = std::filesystem;
using namespace sqlite_conversion;

namespace {

// Empty for a null location and for one without a disk interface; each caller decides whether that
// is an error or has a fallback.
std::optional<fs::path> PathOf(smart_ptr<I_Location> const& l) {
    auto* disk = l ? static_cast<I_Disk_Location*>(l->QueryInterface(I_Disk_Location::kIID)) : nullptr;
    if (!disk) return std::nullopt;
    return fs::path(disk->get_Path().toUtf8());
}

// The target's volume files, while it is open.
std::vector<fs::path> VolumeFiles(Database_imp& imp) {
    std::vector<fs::path> files;
    DbStorage& storage = imp.get_DbStorage();
    // The order of the slots matters: KeepTarget derives the journal's name and the sibling volume
    // names from the first path found.
    for (std::uint32_t slot : {kSlotDescription, kSlotData, kSlotBlobs, kSlotIndexes}) {
        if (storage.get_IsAliased(slot)) continue;
        smart_ptr<I_Volume> v = storage.get_Volume(slot);
        if (!v) continue;
        if (auto p = PathOf(v->get_Location())) files.push_back(*p);
    }
    return files;
}

// The target as it was before the conversion, kept beside it: a failure puts
// it back, and so does the next open after a crash. The journal of a
// transaction the conversion left open belongs to no state kept, and goes.
std::unique_ptr<FilesKeptAside> KeepTarget(I_Database& base) {
    auto* imp = dynamic_cast<Database_imp*>(&base);
    if (!imp) throw xFeatureError(0xA000, String("SQLite conversion into a database without files"));
    // Flushed before the files are kept, so that they hold the target's latest state.
    base.Flush();
    std::vector<fs::path> files = VolumeFiles(*imp);
    if (files.empty()) throw xFeatureError(0xA000, String("SQLite conversion into a database in memory"));
    std::optional<fs::path> journalFolder = PathOf(imp->get_RBJournalFolder());
    // The extension is added to the whole file name, not put in place of the old one: "a.x" gives
    // "a.x." and then gRBJExtension. Without a journal folder on disk the journal is looked for
    // beside the first volume.
    fs::path const journal = (journalFolder ? *journalFolder : files.front().parent_path()) /
                             (files.front().filename().string() + "." + gRBJExtension);
    // A volume file the conversion makes was no part of the target either.
    std::vector<fs::path> drop{journal};
    DbFileNames const names = MakeDbFileNames(String::fromUtf8(files.front().filename().string()));
    // A path already in files belongs to the target and must not be dropped. With a data volume
    // open but no blobs or indexes volume, those two names join the journal, three entries in all.
    for (String const* name : {&names.data, &names.blobs, &names.indexes}) {
        fs::path const f = files.front().parent_path() / name->toUtf8();
        if (std::find(files.begin(), files.end(), f) == files.end()) drop.push_back(f);
    }
    return std::make_unique<FilesKeptAside>(std::move(files), std::move(drop));
}

// The log lies in the folder of the target under a fixed name, so a later conversion into the same
// folder overwrites it.
std::string LogPath(smart_ptr<I_Location> const& location) {
    std::optional<fs::path> p = PathOf(location);
    if (!p) throw xFeatureError(0xA000, String("SQLite conversion into a location that is not on disk"));
    return (p->parent_path() / "Log_ConvertSQLiteToZDB.txt").string();
}

std::vector<std::string> TablesToCopy(zsql::I_SqliteDatabase& source) {
    std::vector<std::string> names;
    // The shadow tables of a virtual table (an FTS index's pages) are its
    // own storage: the virtual table's rows are copied, not theirs.
    for (SourceRow const& row :
         QueryRows(source, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT IN "
                           "(SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = 'shadow')")) {
        std::string const name = Text(row[0]);
        // Names that begin with "sqlite_" are reserved for SQLite's own tables, such as
        // sqlite_sequence. A name shorter than seven characters compares unequal and is kept.
        if (name.compare(0, 7, "sqlite_") == 0) continue;
        names.push_back(name);
    }
    return names;
}

}  // namespace

void ConvertSQLiteToZDB(smart_ptr<zsql::I_SqliteDatabase> source, smart_ptr<I_Location> location,
                        ConvertProgress const& progress) {
    if (!source || !location) throw xDBError(0x51501);
    // The log is opened before the target, so a folder that can't be written stops the conversion
    // with the target untouched.
    ConversionLog log(LogPath(location));
    log << "Convert Sqlite database to Zephrine database\n" << "Status:\n";

    smart_ptr<zsql::I_SqlDatabase> target = zsql::CreateSqlDatabase(kStorage_Disk, false);
    smart_ptr<I_Database> base = target->get_BaseDatabase();
    base->put_Location(location);
    base->Open();
    std::unique_ptr<FilesKeptAside> kept;
    // Set only if this call opened the source: after success a source the caller had open stays
    // open. The failure path closes it in either case.
    bool opened = false;
    try {
        kept = KeepTarget(*base);
        if (!source->get_IsOpen()) {
            source->Open();
            opened = true;
        }
    } catch (...) {
        base->Close();
        throw;
    }

    std::string step;
    try {
        log << "\tStart copying tables...\n";
        step = "Getting information about tables";
        std::vector<std::string> const tables = TablesToCopy(*source);
        auto const n = static_cast<std::int32_t>(tables.size());
        // Counts from 1 for the progress callback: three tables report (1, 3), (2, 3) and (3, 3),
        // each before its table is made. An exception from the callback fails the conversion like
        // any other.
        for (std::int32_t i = 1; i <= n; ++i) {
            std::string const& name = tables[static_cast<std::size_t>(i - 1)];
            step = "Copying Tables (Table name: " + name + ")";
            if (progress) progress(i, n);
            smart_ptr<I_TableEx> table = base->CreateTable(String::fromUtf8(name), kTableKindUser, kStorage_Default, 1);
            log << "\t\tTable " << table->get_Name().toUtf8() << " copied\n" << "\t\t\tCopying fields...\n";
            ConvertTable(*source, *table, log);
            log << "\t\t\tCopying CHECK...";
            ConvertChecks(*source, *table, log);
            log << "Done\n";
        }
        log << "\tCopy tables completed successfully\n";

        log << "\tCopying FK...";
        std::string fk;
        // Runs once all tables exist, so a key may refer to a table later in the list, or two
        // tables to each other.
        step = "Copying Foreign Keys";
        ConvertForeignKeys(*source, *base, tables, log, fk);
        log << "Done\n";
        log << "\tCopying view...";
        step = "Copying Views";
        ConvertViews(*source, *base, log);
        log << "Done\n";
        log << "\tCopying trigger...";
        step = "Copying Triggers";
        ConvertTriggers(*source, *base, log);
        log << "Done\n";
    } catch (...) {
        // Rethrown to sort the failure by type. An inner step "A" with reason "B" under the step
        // "Copying Views" is logged as "Copying Views: A: B"; an empty inner step adds no stray
        // colon.
        StepFailure failure{step, {}};
        try {
            throw;
        } catch (StepFailure const& f) {
            failure.reason = f.step.empty() ? f.reason : f.step + ": " + f.reason;
        } catch (...) {
            failure.reason = CurrentReason();
        }
        log.CompleteLine("Fail\n");
        // The prefix is 14 characters long and must match the step text set in the table loop.
        if (step.compare(0, 14, "Copying Tables") == 0) log << "\tCopy tables completed unsuccessfully\n";
        // Errors while closing are swallowed, so that Restore still runs and the first failure is
        // the one reported.
        try {
            source->Close();
        } catch (...) {
        }
        try {
            base->Close();
        } catch (...) {
        }
        kept->Restore();
        log << "Conversion not completed\n" << "Errors:\n" << failure.step << ": " << failure.reason;
        throw zsql::xSqliteError(0x68503, String::fromUtf8(failure.step), String::fromUtf8(failure.reason));
    }
    base->Close();
    if (opened) source->Close();
    log << "Conversion completed successfully";
}

namespace sqlite_conversion {

ConversionLog::ConversionLog(std::string const& path) : mOut(path, std::ios::out | std::ios::trunc) {
    if (!mOut) throw xOSFileError(0x59502, String::fromUtf8(path));
}

ConversionLog& ConversionLog::operator<<(std::string const& text) {
    mOut << text;
    // Flushed after each piece, so the log shows how far the run came even if the process dies.
    mOut.flush();
    // An empty text leaves the state of the line as it was.
    if (!text.empty()) mOpenLine = text.back() != '\n';
    return *this;
}

// Writes only after an unfinished line: "Copying view..." becomes "Copying view...Fail", while
// after a newline nothing is added.
void ConversionLog::CompleteLine(std::string const& text) {
    if (mOpenLine) *this << text;
}

// Call it only inside a catch handler: a bare throw with no exception in flight ends the process.
std::string CurrentReason() {
    try {
        throw;
    } catch (StepFailure const& f) {
        return f.step + ": " + f.reason;
    } catch (xException const& e) {
        std::ostringstream s;
        s << "error 0x" << std::hex << e.get_ErrorCode() << ": " << e.get_ErrorString().toUtf8();
        return s.str();
    } catch (std::exception const& e) {
        return e.what();
    } catch (...) {
        return "unknown failure";
    }
}

// Doubles each single quote: O'Brien becomes 'O''Brien', and an empty text becomes ''.
std::string Literal(std::string const& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') out += '\'';
        out += c;
    }
    return out + "'";
}

// The same for names, with double quotes: a"b becomes "a""b".
std::string Identifier(std::string const& name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// Holds the whole result in memory. The rows are gathered before the statement is closed, since
// closing it invalidates the cursor; the statement is closed on failure too. No cursor gives no
// rows.
std::vector<SourceRow> QueryRows(zsql::I_SqliteDatabase& source, std::string const& sql) {
    smart_ptr<zsql::I_SqliteStatement> statement = source.CreateStatement(String::fromUtf8(sql));
    std::vector<SourceRow> rows;
    try {
        statement->Prepare();
        smart_ptr<zsql::I_SqliteCursor> cursor = statement->SqlSelect(zsql::kClientSide);
        std::uint32_t const n = cursor ? cursor->get_ColumnCount() : 0;
        for (bool on = cursor && cursor->FirstRecord(); on; on = cursor->NextRecord()) {
            SourceRow row;
            for (std::uint32_t i = 0; i < n; ++i) row.push_back(cursor->get_Value(i));
            rows.push_back(std::move(row));
        }
    } catch (...) {
        source.CloseStatement(statement);
        throw;
    }
    source.CloseStatement(statement);
    return rows;
}

bool IsNull(smart_ptr<I_Value> const& value) { return !value || value->get_IsNull(); }

// NULL and an empty string both come out empty; a caller that must tell them apart asks IsNull
// first.
std::string Text(smart_ptr<I_Value> const& value) { return IsNull(value) ? std::string() : value->get_String().toUtf8(); }

}  // namespace sqlite_conversion
}  // namespace orx
