// The grammar double and the statement nodes of the SQL engine's tests.
#include "sql/sql_test_support.h"

#include <antlr/RecognitionException.hpp>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "kernel/errors/exceptions.h"
#include "sql/clone_tree.h"
#include "sql/enode_const_bind.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/i_sql_connection.h"
#include "sql/local_connection.h"
#include "sql/sql_database.h"
#include "sql/sql_environment.h"
#include "tables/i_table_ex.h"
#include "fields/i_field_ex.h"
#include "zshared/streams/disk_location.h"
#include "zshared/values/field_types.h"

namespace orx::zsql::test {

// The static lives for the whole process, so entries outlast a test until SetUp clears them.
std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

// Holds raw pointers that keep no database alive. NewDatabase adds them, and a name may be used
// only while its database still exists.
std::map<std::string, I_SqlDatabase*>& UseTargets() {
    static std::map<std::string, I_SqlDatabase*> targets;
    return targets;
}

// Parse raises this before it reads a token, so a parse that throws is counted too.
int& ParseCount() {
    static int count = 0;
    return count;
}

namespace {

using Words = std::vector<std::string>;

// Looks a name up backwards, by pointer. The cast matters: the map holds I_SqlDatabase pointers,
// so both sides must be of that type to compare.
std::string NameOf(I_SqlDatabaseEx* db) {
    if (!db) return "<none>";
    for (auto const& [name, target] : UseTargets())
        if (static_cast<I_SqlDatabase*>(db) == target) return name;
    return "<unnamed>";
}

[[noreturn]] void Recognition(std::string const& what, int line = 1, int column = 1) {
    throw antlr::RecognitionException(what, "", line, column);
}

// A node that does what its words say.
class TestStatement : public SqlNode {
public:
    // Needs at least one word, since mWords[0] is read unchecked; BuildStatements sends empty
    // statements elsewhere. The words after BIND are placeholder numbers: "BIND 1 2" makes two
    // placeholders, numbered 1 and 2.
    explicit TestStatement(Words words) : mWords(std::move(words)) {
        if (mWords[0] == "BIND")
            for (std::size_t i = 1; i < mWords.size(); ++i)
                mBinds.push_back(smart_ptr<ENode_Const_Bind>(new ENode_Const_Bind(Number(i))));
    }
    // A copy has unprepared placeholders of its own, as the tree builder's would.
    TestStatement(TestStatement const& other) : SqlNode(other), mWords(other.mWords) {
        for (auto const& b : other.mBinds)
            mBinds.push_back(smart_ptr<ENode_Const_Bind>(new ENode_Const_Bind(b->get_Number())));
    }
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new TestStatement(*this)); }

    // FAILPREP fails here, before execution, while FAIL passes this step and fails in ExecuteSql.
    void PreprocessSql(SqlEnvironment& env) override {
        if (mWords[0] == "FAILPREP") throw xException(Number(1));
        for (auto const& b : mBinds) b->PreprocessSql(env);
    }

    // The first word picks the action and the rest are its arguments. A first word that matches no
    // branch does nothing and succeeds.
    void ExecuteSql(SqlEnvironment& env, Node_Explain*) override {
        std::string const& w = mWords[0];
        if (w == "COUNT") {
            env.mAffectedCount = Number(1);
        } else if (w == "FAIL") {
            throw xException(Number(1));
        } else if (w == "LOG") {
            Log().push_back(Arg(1));
        } else if (w == "DB") {
            Log().push_back(NameOf(env.get_SqlDatabase()));
        } else if (w == "USE") {
            // The name is looked up before the connection is touched, so an unknown one throws and
            // leaves the active database as it was.
            auto it = UseTargets().find(Arg(1));
            if (it == UseTargets().end()) throw xDBError(0x51504, Arg(1).c_str());
            smart_ptr<I_SqlConnection> c = GetLocalConnection();
            // Registers the database the statement ran in, taken from env, not the one it switches
            // to.
            if (auto* ex = static_cast<I_SqlConnectionEx*>(c->QueryInterface(I_SqlConnectionEx::kIID)))
                ex->RegisterAffectedDb(env.get_SqlDatabase()->get_BaseDatabase().get());
            c->put_ActiveDatabase(it->second);
            env.mActiveDbChanged = true;
        } else if (w == "ADD") {
            smart_ptr<I_TableEx> t = env.get_Database()->get_Table(String::fromUtf8(Arg(1)));
            if (!t) throw xTableError(0x70503, Arg(1).c_str());
            t->SetBlank(0);
            env.mAffectedCount = t->AddRecord() ? 1 : 0;
        } else if (w == "BIND") {
            // "type:text" of each placeholder's value; the count is the first one's number.
            for (auto const& b : mBinds) {
                // The text pointer is dereferenced only when is_null() says no, so a NULL value is
                // logged as its type followed by ":NULL".
                std::unique_ptr<String> text = b->str_val(0, -1);
                std::uint32_t type = b->get_ResultType();
                Log().push_back(std::to_string(type) + ":" + (b->is_null() ? "NULL" : text->toUtf8()));
            }
            // With no placeholders, or a NULL first one, the affected count keeps its earlier
            // value.
            if (!mBinds.empty() && !mBinds[0]->is_null())
                env.mAffectedCount = static_cast<std::uint32_t>(mBinds[0]->llong_val(0));
        } else if (w == "LEAVE") {
            throw xLeaveIssued(String());
        } else if (w == "ITERATE") {
            throw xIterateIssued(String());
        }
    }

    Words const& get_Words() const { return mWords; }

private:
    std::string Arg(std::size_t i) const { return i < mWords.size() ? mWords[i] : std::string(); }
    // A missing argument counts as 0. Base 0 lets the prefix choose the radix: "0x10" gives 16,
    // "010" gives 8 and "10" gives 10. Text that doesn't start with a number makes stoul throw.
    std::uint32_t Number(std::size_t i) const {
        std::string a = Arg(i);
        return static_cast<std::uint32_t>(std::stoul(a.empty() ? "0" : a, nullptr, 0));
    }

    Words mWords;
    std::vector<smart_ptr<ENode_Const_Bind>> mBinds;
};

// Parse fills mStatements and mWords in step, entry for entry, and get_Statements and
// BuildStatements read what the last Parse left.
class TestGrammar : public I_SqlGrammar {
public:
    void put_DoAllCommands(bool on) override { mDoAll = on; }
    bool get_DoAllCommands() const override { return mDoAll; }
    void put_TextBase(std::uint32_t base) override { mTextBase = base; }

    void Parse(ZLexerToAntlr& lexer, char const*) override {
        ++ParseCount();
        mStatements.clear();
        mWords.clear();
        Words words;
        StatementBounds bounds;
        bool open = false;
        std::uint32_t lastEnd = 0, lastEndByte = 0;
        // Pushes the bounds and the words together, which keeps the two vectors the same length,
        // then resets both for the next statement.
        auto close = [&](std::uint32_t end, std::uint32_t endByte) {
            bounds.end = end;
            bounds.endByte = endByte;
            mStatements.push_back(bounds);
            mWords.push_back(words);
            words.clear();
            bounds = StatementBounds();
            open = false;
        };
        while (true) {
            antlr::RefToken t = lexer.nextToken();
            ZToken const* z = AsZToken(t);
            if (t->getType() == tok::EOF_) {
                // A last statement without ";" ends after its last word. When only one statement
                // is wanted, reaching the end is an error even so, because a ";" would already
                // have returned.
                if (open) close(lastEnd, lastEndByte);
                if (!mDoAll) Recognition("unexpected end of text", t->getLine(), t->getColumn());
                return;
            }
            if (t->getText() == "BAD") Recognition("unexpected token: BAD", t->getLine(), t->getColumn());
            if (t->getType() == tok::SEMICOLON) {
                // A ";" with no words before it is still a statement: it starts at the ";" itself
                // and has an empty word list.
                if (!open) {
                    bounds.start = z->getPosition();
                    bounds.startByte = z->getBytePosition();
                }
                close(z->getAfterLastChar(), z->getAfterLastByte());
                if (!mDoAll) return;
                continue;
            }
            // Ends a statement without a ";" and records its end as 0. "COUNT 1 GLUE LOG a;" gives
            // two statements, the first with end 0 and the second with normal bounds.
            if (t->getText() == "GLUE") {
                if (open) close(0, 0);
                continue;
            }
            if (!open) {
                open = true;
                bounds.start = z->getPosition();
                bounds.startByte = z->getBytePosition();
            }
            words.push_back(t->getText());
            lastEnd = z->getAfterLastChar();
            lastEndByte = z->getAfterLastByte();
        }
    }

    std::vector<StatementBounds> const& get_Statements() const override { return mStatements; }

    smart_ptr<SqlNodeList> BuildStatements(I_DatabaseEx*) override {
        // Text without statements gives a null list, not an empty one.
        if (mWords.empty()) return nullptr;
        smart_ptr<SqlNodeList> nodes(new SqlNodeList(10, kOwnItems));
        for (Words const& w : mWords) {
            if (w.empty()) {
                nodes->AddItem(smart_ptr<I_SqlNode>(new Node_EmptyExpr));
                continue;
            }
            // Unlike BAD, which Parse refuses wherever it reads it, this passes Parse and fails
            // only when the nodes are built, and only as a statement's first word.
            if (w[0] == "BADNODE") Recognition("no viable alternative at BADNODE");
            nodes->AddItem(smart_ptr<I_SqlNode>(new TestStatement(w)));
        }
        return nodes;
    }

private:
    bool mDoAll = true;
    std::uint32_t mTextBase = 0;
    std::vector<StatementBounds> mStatements;
    std::vector<Words> mWords;
};

}  // namespace

std::unique_ptr<I_SqlGrammar> MakeTestGrammar() { return std::make_unique<TestGrammar>(); }

// NewDatabase comes last: it registers "main" in UseTargets, which an later clear would empty
// again.
void SqlTest::SetUp() {
    ZephrineInit(8 << 20);
    mGrammar.emplace(&MakeTestGrammar);
    Log().clear();
    UseTargets().clear();
    ParseCount() = 0;
    db = NewDatabase("main");
}

// The database is released while the kernel still runs, and the map is cleared so that no pointer
// to it remains.
void SqlTest::TearDown() {
    db = nullptr;
    UseTargets().clear();
    ZephrineShutDown();
    mGrammar.reset();
}

// The caller must hold the result for as long as USE may name it. Table T with its one field gives
// ADD something to write to; reusing a name redirects it to the newer database.
smart_ptr<I_SqlDatabase> SqlTest::NewDatabase(char const* name) {
    smart_ptr<I_SqlDatabase> made = CreateSqlDatabase(kStorage_RAM, false);
    smart_ptr<I_Database> base = made->get_BaseDatabase();
    base->put_Location(smart_ptr<I_Location>(CreateDiskLocation(String(name) << ".zdb").get()));
    base->Create();
    smart_ptr<I_TableEx> t = base->CreateTable(String("T"));
    t->CreateField(String("f"), kTypeLong, 0, nullptr);
    UseTargets()[name] = made.get();
    return made;
}

// A missing table and an empty one both give 0.
std::uint32_t SqlTest::RecordCount(I_SqlDatabase* d, char const* table) {
    smart_ptr<I_TableEx> t = d->get_BaseDatabase()->get_Table(String(table));
    return t ? t->get_RecordCount() : 0;
}

}  // namespace orx::zsql::test
