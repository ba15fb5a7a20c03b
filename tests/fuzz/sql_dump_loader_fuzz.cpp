// The SQL dump loader over arbitrary files: signature detection, the named
// encodings, chunks that end inside characters and statements, the buffer
// that doubles for a statement that does not fit, and the SQL layer's one
// statement a call. A load ends with a count or a coded error, and puts the
// ObjectPtr setting back when the loader goes. A broken invariant aborts.
//
// Input: the first byte picks the grammar (bit 0: the real parser, which
// builds no statements yet and so ends the load with a coded error at the
// first whole statement; otherwise a splitter at ";" over the real lexer
// whose statements do nothing, so that the loader's loop runs over the
// whole file) and, in its upper bits, the encoding named by the caller; the
// rest is the file.
#include <antlr/RecognitionException.hpp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "features/loader_sql.h"
#include "fuzz/support/fuzz_target.h"
#include "kernel/errors/exceptions.h"
#include "kernel/process/process_settings.h"
#include "sql/grammar/sql_grammar.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/i_sql_database.h"
#include "sql/i_sql_grammar.h"
#include "sql/sql_database.h"
#include "sql/sql_node.h"
#include "zshared/streams/disk_location.h"
#include "zshared/system/database_manager.h"

namespace orx::fuzz {
namespace {

void Check(bool ok, char const* what) {
    if (ok) return;
    std::fprintf(stderr, "sql_dump_loader_fuzz: invariant broken: %s\n", what);
    std::abort();
}

// Statements end at ";"; each is an empty statement.
class Splitter : public zsql::I_SqlGrammar {
public:
    void put_DoAllCommands(bool on) override { mDoAll = on; }
    bool get_DoAllCommands() const override { return mDoAll; }
    void put_TextBase(std::uint32_t) override {}
    void Parse(zsql::ZLexerToAntlr& lexer, char const*) override {
        mBounds.clear();
        zsql::StatementBounds b;
        bool open = false;
        while (true) {
            antlr::RefToken t = lexer.nextToken();
            zsql::ZToken const* z = zsql::AsZToken(t);
            if (t->getType() == zsql::tok::EOF_) {
                if (!mDoAll) throw antlr::RecognitionException("end of text", "", 1, 1);
                return;
            }
            if (!open) {
                open = true;
                b.start = z->getPosition();
                b.startByte = z->getBytePosition();
            }
            if (t->getType() == zsql::tok::SEMICOLON) {
                b.end = z->getAfterLastChar();
                b.endByte = z->getAfterLastByte();
                mBounds.push_back(b);
                b = zsql::StatementBounds();
                open = false;
                if (!mDoAll) return;
            }
        }
    }
    std::vector<zsql::StatementBounds> const& get_Statements() const override { return mBounds; }
    smart_ptr<zsql::SqlNodeList> BuildStatements(I_DatabaseEx*) override {
        if (mBounds.empty()) return nullptr;
        smart_ptr<zsql::SqlNodeList> nodes(new zsql::SqlNodeList(4, kOwnItems));
        for (std::size_t i = 0; i < mBounds.size(); ++i)
            nodes->AddItem(smart_ptr<zsql::I_SqlNode>(new zsql::Node_EmptyExpr));
        return nodes;
    }

private:
    bool mDoAll = true;
    std::vector<zsql::StatementBounds> mBounds;
};

std::unique_ptr<zsql::I_SqlGrammar> MakeSplitter() { return std::make_unique<Splitter>(); }

char const* const kEncodings[] = {"", "UTF-8", "utf-16le", "ISO-8859-1", "UTF-16BE", "Shift_JIS", "UTF-32", "x-none"};

ZK_FUZZ_TARGET(sql_dump_loader_fuzz) {
    StartKernel();
    if (size == 0) return 0;
    std::string const folder = ScratchFolder("sql_dump_loader_fuzz");
    std::string const path = folder + "/dump.sql";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(data + 1),
                                                static_cast<std::streamsize>(size - 1));
    zsql::SqlGrammarMaker before = zsql::GetSqlGrammarMaker();
    zsql::SetSqlGrammarMaker((data[0] & 1) ? &zsql::MakeSqlGrammar : &MakeSplitter);
    bool const zeroPtr = gOnChangeTypeZeroedObjectPtr.load();
    // An open database stays listed, and held, until it is closed: an input
    // that left one behind would hold its memory for the rest of the run.
    std::uint32_t const open = DatabaseManager::get_DatabaseManager().get_DatabaseCount();
    {
        smart_ptr<zsql::I_SqlDatabase> db = zsql::CreateSqlDatabase(kStorage_RAM, false);
        db->get_BaseDatabase()->put_Location(
            smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(folder + "/db.zdb")).get()));
        db->get_BaseDatabase()->Create();
        smart_ptr<zsql::Loader_SQL> loader(new zsql::Loader_SQL(
            smart_ptr<I_Location>(CreateDiskLocation(String::fromUtf8(path)).get()), db,
            String(kEncodings[(data[0] >> 1) % std::size(kEncodings)])));
        try {
            loader->Load();
        } catch (xException const&) {
        }
        Check(!gOnChangeTypeZeroedObjectPtr.load(), "the setting is off while the loader lives");
        try {
            db->get_BaseDatabase()->Close();
        } catch (xException const&) {
        }
    }
    Check(gOnChangeTypeZeroedObjectPtr.load() == zeroPtr, "the setting comes back");
    Check(DatabaseManager::get_DatabaseManager().get_DatabaseCount() == open, "the database is closed");
    zsql::SetSqlGrammarMaker(before);
    return 0;
}

}  // namespace
}  // namespace orx::fuzz
