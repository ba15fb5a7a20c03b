#include "sql/sql_trigger.h"

#include <string>

#include "database/database_imp.h"
#include "database/i_database.h"
#include "database/i_schema.h"
#include "database/i_view.h"
#include "expressions/enode.h"
#include "expressions/field_nodes/enode_field.h"
#include "expressions/name_lists.h"
#include "expressions/variable_kinds.h"
#include "fields/i_field_ex.h"
#include "kernel/errors/exceptions.h"
#include "links/cascade_deletion.h"
#include "sql/clone_tree.h"
#include "sql/i_sql_database.h"
#include "sql/definition/column_rename_in_text.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer.h"
#include "sql/procedural/node_block.h"
#include "sql/procedural/node_trigger_def.h"
#include "sql/query/node_table_ref.h"
#include "sql/query/subquery.h"
#include "storage/tables/table_or_alias.h"
#include "sql/sql_environment.h"
#include "sql/sql_parser.h"
#include "sql/sql_parser_pool.h"
#include "tables/changes/deletion_plan.h"
#include "tables/changes/statement_change.h"
#include "tables/changes/statement_pointers.h"
#include "tables/i_table_ex.h"

namespace orx::zsql {

namespace {

// A longer text goes to the schema's text storage.
constexpr int kMaxPropertyText = 503;

thread_local int tlsTriggerDepth = 0;

class StTriggerDepth {
public:
    StTriggerDepth(String const& name, std::uint32_t& running) : mRunning(running) {
        if (tlsTriggerDepth >= SqlTrigger::kMaxTriggerDepth) {
            String text("trigger activations nested deeper than 32 at ");
            text << name;
            throw xZSQL_Semantic(0x55502, text);
        }
        ++tlsTriggerDepth;
        ++mRunning;
    }
    ~StTriggerDepth() {
        --tlsTriggerDepth;
        --mRunning;
    }
    StTriggerDepth(StTriggerDepth const&) = delete;
    StTriggerDepth& operator=(StTriggerDepth const&) = delete;

private:
    std::uint32_t& mRunning;
    // The pointers the body writes may wait for the statement's end.
    StTriggerBody mBody;
};

std::string Lower(String const& name) {
    std::string text = name.toUtf8();
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// True when the innermost change is an UPDATE of the table that sets none
// of the columns (names compared without regard to ASCII case); false for
// any other change, and when no statement runs one.
bool UpdateSetsNone(I_TableEx const* table, ColumnName_List const& columns) {
    std::vector<I_FieldEx*> const* set = StStatementChange::FieldsSetIn(table);
    if (!set) return false;
    for (I_FieldEx* field : *set) {
        if (!field) continue;
        std::string const name = Lower(field->get_Name());
        for (std::uint32_t i = 1; i <= columns.get_Count(); ++i)
            if (String const* column = columns.get_Name(i); column && Lower(*column) == name) return false;
    }
    return true;
}

}  // namespace

// One compiled copy of the body and the WHEN condition, prepared in its
// own environment.
struct SqlTrigger::Compiled {
    std::unique_ptr<SqlEnvironment> env;
    smart_ptr<I_SqlNode> body;
    smart_ptr<I_ENode> when;
    SubqueriesRunAnew whenAnew;  // the WHEN condition reads each row's tables anew
    std::uint64_t stamp = 0;
    bool stale = false;
    std::uint64_t over = 0;  // the material table it reads, for a view's trigger
    // A view's trigger compiled outside a change of the view reads rows of its own.
    smart_ptr<Node_Table_NonJoin> rows;
    smart_ptr<ColumnName_List> updateColumns;  // UPDATE OF, or null
    // The kinds of the variables without a declared type that WHEN, or a
    // body of one statement, read: typed for @v as an integer, they are
    // compiled again once @v holds a real. A block's statements are
    // prepared again by the block.
    VariableKinds kinds;
};

SqlTrigger::SqlTrigger(I_DatabaseEx* database, std::int32_t id, String name)
    : I_SchemaStorable_Impl(kSysItem_Trigger), mDatabase(database), mID(id), mName(std::move(name)) {}

SqlTrigger::~SqlTrigger() {
    // While the object is whole: no goods may keep a pointer to it.
    UnregisterFromAllGoods();
}

std::uint64_t SqlTrigger::SchemaStamp() const {
    auto* db = dynamic_cast<Database_imp*>(mDatabase);
    return db ? db->get_SchemaChangesCounter(true) : 0;
}

// A compilation may be running (the body changed what the trigger reads):
// it is marked stale and compiled again at its next use, never freed here.
void SqlTrigger::EraseTree() {
    for (std::unique_ptr<Compiled>& c : mCompiled)
        if (c) c->stale = true;
}

SqlTrigger::Compiled& SqlTrigger::CompiledAt(std::size_t level) {
    if (mCompiled.size() <= level) mCompiled.resize(level + 1);
    std::unique_ptr<Compiled>& slot = mCompiled[level];
    std::uint64_t const stamp = SchemaStamp();
    // A variable read that took another kind since asks for a new
    // compilation, as a schema change does: no activation runs this level's.
    if (slot && slot->stamp == stamp && !slot->stale && slot->over == mOverNumber && slot->kinds.Hold())
        return *slot;
    slot.reset();
    auto* sql = mDatabase ? static_cast<I_SqlDatabaseEx*>(mDatabase->QueryInterface(I_SqlDatabaseEx::kIID)) : nullptr;
    if (!sql) throw xFeatureError(0xA000, String("a trigger outside an SQL database"));
    smart_ptr<I_SqlNode> statement;
    {
        SqlParserPool::Lease parser = SqlParserPool::GetSqlParserPool().Acquire();
        statement = parser->ParseSingleCommand(sql, mText);
    }
    auto* definition = statement ? dynamic_cast<Node_Trigger_Def*>(statement.get()) : nullptr;
    if (!definition) throw xFeatureError(0xA000, String("CREATE TRIGGER inside batch statements"));
    // The compilation notes again what the body reads: an empty set is a
    // compiled body that reads none.
    for (smart_ptr<ArraySet>* set : {&mNewFields, &mOldFields})
        if (*set)
            (*set)->Clear();
        else
            *set = smart_ptr<ArraySet>(new ArraySet(10));
    auto made = std::make_unique<Compiled>();
    made->env = std::make_unique<SqlEnvironment>(sql, String(), nullptr);
    made->env->put_Trigger(this);
    made->over = mOverNumber;
    // A view's trigger compiled outside a change names the view's rows.
    I_TableEx* const over = mOver;
    if (mView && !mOver) {
        made->rows = smart_ptr<Node_Table_NonJoin>(new Node_Table_NonJoin(mView->get_Name(), String()));
        made->rows->PreprocessSql(*made->env);
        // NEW and OLD name its rows; a plain name in the body does not.
        if (smart_ptr<Environment::TableList> const& tables = made->env->get_Tables(); tables && tables->get_Count())
            tables->RemoveItemAt(tables->get_Count(), false);
        mOver = made->rows->get_Table().get();
    }
    struct StOver {
        I_TableEx*& slot;
        I_TableEx* value;
        ~StOver() { slot = value; }
    } restore{mOver, over};
    made->body = smart_ptr<I_SqlNode>(definition->get_Body().get());
    made->updateColumns = smart_ptr<ColumnName_List>(definition->get_UpdateColumns());
    made->when = smart_ptr<I_ENode>(definition->get_When().get());
    if (made->body) made->body->PreprocessSql(*made->env);
    // A body that is a block prepares again itself, before each of its
    // statements, what read a variable that took another kind (a SET of
    // the same firing too); WHEN and a body of one statement are compiled
    // again with the whole body.
    auto* body = dynamic_cast<SqlNode*>(made->body.get());
    std::vector<smart_ptr<I_ENode>> read;
    if (!body || !PreparesKindsItself(*body)) read = made->env->get_VariablesRead();
    if (made->when) {
        StVariableReads whenReads;
        if (smart_ptr<I_ENode> replaced = made->when->Preprocess(made->env.get())) made->when = replaced;
        for (smart_ptr<I_ENode> const& v : whenReads.get_Variables()) NoteOnce(read, v.get());
    }
    made->whenAnew.Note(made->when.get());
    made->kinds = VariableKinds(read);
    SetDependency(*made->env, *this);
    // The compilation itself may have counted a change (a view made ready).
    made->stamp = SchemaStamp();
    slot = std::move(made);
    ++mCompileCount;
    return *slot;
}

void SqlTrigger::Prepare() { CompiledAt(0); }

bool SqlTrigger::ReadsAnyOf(std::vector<I_TableEx const*> const& tables) {
    // The compilation its next run takes: those of the runs under way stay.
    return CompiledAt(mRunning).env->ReadsAnyOf(tables);
}

void SqlTrigger::RegisterDependedField(std::uint16_t columnIndex, std::uint32_t kind) {
    smart_ptr<ArraySet>* set = kind == kTriggerRefNew ? &mNewFields : kind == kTriggerRefOld ? &mOldFields : nullptr;
    if (!set) return;
    if (!*set) *set = smart_ptr<ArraySet>(new ArraySet(10));
    (*set)->Include(columnIndex);
}

smart_ptr<ArraySet> SqlTrigger::get_DependedFields(std::uint32_t kind) const {
    return kind == kTriggerRefNew ? mNewFields : kind == kTriggerRefOld ? mOldFields : nullptr;
}

void SqlTrigger::ExecuteOver(I_TableEx& material, std::uint64_t number, RecID id) {
    I_TableEx* const table = mOver;
    std::uint64_t const before = mOverNumber;
    mOver = &material;
    mOverNumber = number;
    try {
        Execute(id);
    } catch (...) {
        mOver = table;
        mOverNumber = before;
        throw;
    }
    mOver = table;
    mOverNumber = before;
}

void* SqlTrigger::QueryInterface(unsigned int iid) const {
    if (iid == I_SchemaStorable::kIID) return static_cast<I_SchemaStorable*>(const_cast<SqlTrigger*>(this));
    if (iid == I_Trigger::kIID) return static_cast<I_Trigger*>(const_cast<SqlTrigger*>(this));
    if (iid == I_Consumer::kIID) return static_cast<I_Consumer*>(const_cast<SqlTrigger*>(this));
    return nullptr;
}

void SqlTrigger::put_ForEachRow(bool row) {
    mForEachRow = row;
    WriteSettings();
}

void SqlTrigger::put_Text(String const& text) {
    mText = text;
    EraseTree();
    WriteSettings();
}

void SqlTrigger::FixTriggerText(String const& newName) {
    std::string const source = mText.toUtf8();
    std::vector<ZLexer::Token> const tokens = SignificantTokens(source);
    std::size_t on = 0;
    while (on < tokens.size() && !(tokens[on].type == tok::LITERAL_on && !tokens[on].delimited)) ++on;
    // The name may be qualified: all of it goes.
    std::size_t last = on + 1;
    while (last + 2 < tokens.size() && tokens[last + 1].type == tok::DOT) last += 2;
    if (last >= tokens.size()) return;
    std::string text(source.data(), tokens[on].end);
    // What followed the name (its blank) stays, so renames do not add blanks.
    text += " " + DelimitedName(newName);
    text.append(tokens[last].end, source.data() + source.size());
    put_Text(String::fromUtf8(text));
}

void SqlTrigger::RenameColumnInTriggerText(String const& oldName, String const& newName, bool caseSensitive) {
    std::string const source = mText.toUtf8();
    std::vector<ZLexer::Token> const tokens = SignificantTokens(source);
    auto text = [](ZLexer::Token const& t) {
        char const* begin = t.start + (t.delimited ? 1 : 0);
        char const* end = t.end - (t.delimited ? 1 : 0);
        return end < begin ? String() : String::fromUtf8(std::string(begin, end));
    };
    auto isWord = [&](std::size_t i, char const* word) {
        return i < tokens.size() && !tokens[i].delimited && text(tokens[i]).caseCompare(String(word)) == 0;
    };
    auto isColumn = [&](std::size_t i) {
        if (i >= tokens.size() || !(tokens[i].type == tok::IDENTIFIER || tokens[i].keyword)) return false;
        String const name = text(tokens[i]);
        return caseSensitive ? name == oldName : name.caseCompare(oldName) == 0;
    };
    std::vector<std::size_t> renamed;
    bool inUpdateOf = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        // UPDATE OF a, b ON ...: the columns before the first ON.
        if (isWord(i, "update") && isWord(i + 1, "of")) {
            inUpdateOf = true;
            ++i;
            continue;
        }
        if (inUpdateOf) {
            if (tokens[i].type == tok::LITERAL_on) inUpdateOf = false;
            else if (isColumn(i)) renamed.push_back(i);
            continue;
        }
        if ((isWord(i, "new") || isWord(i, "old")) && i + 2 < tokens.size() && tokens[i + 1].type == tok::DOT &&
            isColumn(i + 2) && (i + 3 >= tokens.size() || tokens[i + 3].type != tok::DOT))
            renamed.push_back(i + 2);
    }
    if (renamed.empty()) return;
    put_Text(String::fromUtf8(ReplaceTokens(source, tokens, renamed, newName)));
}

void SqlTrigger::put_Enabled(bool enabled) {
    mEnabled = enabled;
    WriteSettings();
}

void SqlTrigger::put_TriggerTime(ETriggerActionTime time) {
    mTime = time;
    WriteSettings();
}

void SqlTrigger::put_TriggerEvents(std::uint16_t events) {
    mEvents = events;
    WriteSettings();
}

void SqlTrigger::Execute(RecID) {
    if (!mEnabled || !mSessionEnabled) return;
    // The body may drop or replace this trigger: it lives until the body ends.
    smart_ptr<I_Trigger> self(this);
    StTriggerDepth depth(mName, mRunning);
    Compiled& compiled = CompiledAt(mRunning - 1);
    // UPDATE OF fires for an update that sets one of its columns.
    if (compiled.updateColumns && UpdateSetsNone(mTable ? mTable : mOver, *compiled.updateColumns))
        return;
    compiled.whenAnew.Forget(compiled.when.get());
    if (compiled.when && compiled.when->llong_val(0) == 0) return;
    if (!compiled.body) return;
    SqlEnvironment& env = *compiled.env;
    env.mAffectedCount = 0;
    env.mCursor = nullptr;
    StDeletionsApart apart;
    StCascadeChainApart chain;
    try {
        compiled.body->ExecuteSql(env, nullptr);
    } catch (xReturnIssued const&) {
        // RETURN ends the body.
    } catch (smart_ptr<ENode> const&) {
        throw xZSQL_Semantic(0x55502, String("RETURN value"));
    }
    env.mCursor = nullptr;
    mStatistics.Increment(0);
}

void SqlTrigger::Detach() {
    if (mTable) mTable->UnRegisterTrigger(this);
    if (mView) mView->UnRegisterTrigger(this);
    if (mObjectType == kTriggering_Database && mDatabase) mDatabase->UnRegisterDbTrigger(this);
    mTable = nullptr;
    mView = nullptr;
    mObjectType = 0;
    mObjectID = 0;
}

void SqlTrigger::put_TriggeringTable(I_TableEx* table) {
    Detach();
    if (!table) return;
    table->CheckTrigger(this);
    table->RegisterTrigger(this);
    mTable = table;
    mObjectType = kTriggering_Table;
    mObjectID = static_cast<std::int32_t>(table->get_ID());
    WriteSettings();
}

void SqlTrigger::put_TriggeringView(I_View* view) {
    Detach();
    if (!view) return;
    view->CheckTrigger(this);
    view->RegisterTrigger(this);
    mView = view;
    mObjectType = kTriggering_View;
    mObjectID = view->get_ID();
    WriteSettings();
}

void SqlTrigger::put_TriggeringDatabase(I_DatabaseEx* database) {
    Detach();
    if (!database) return;
    database->CheckDbTrigger(this);
    database->RegisterDbTrigger(this);
    mObjectType = kTriggering_Database;
    WriteSettings();
}

void SqlTrigger::WriteSettings() {
    if (get_Schema() && get_SchemaObjectID() != 0) WriteProperties();
}

void SqlTrigger::WriteProperties() {
    I_Schema* s = get_Schema();
    if (!s) return;
    std::uint32_t const id = get_SchemaObjectID();
    s->SetProperty(id, kProp_TriggerID, static_cast<long long>(mID), true);
    s->SetProperty(id, kProp_TriggerName, mName, true);
    s->SetProperty(id, kProp_TriggerIsEnable, mEnabled ? 1LL : 0LL, true);
    s->SetProperty(id, kProp_TriggerIsForEachRow, mForEachRow ? 1LL : 0LL, true);
    s->SetProperty(id, kProp_TriggerTime, static_cast<long long>(mTime), true);
    s->SetProperty(id, kProp_TriggerEvents, static_cast<long long>(mEvents), true);
    s->SetProperty(id, kProp_TriggeringObjectType, static_cast<long long>(mObjectType), true);
    s->SetProperty(id, kProp_TriggeringObject, static_cast<long long>(mObjectID), true);
    if (mText.length() <= kMaxPropertyText) {
        s->SetProperty(id, kProp_TriggerText, mText, true);
    } else {
        s->SetProperty(id, kProp_TriggerText, String(), true);
        s->SetPropertyText(id, kProp_TriggerText, mText, true);
    }
}

void SqlTrigger::ReadProperties() {
    I_Schema* s = get_Schema();
    if (!s) return;
    std::uint32_t const id = get_SchemaObjectID();
    mEnabled = s->GetPropertyAsLong(id, kProp_TriggerIsEnable) != 0;
    mForEachRow = s->GetPropertyAsLong(id, kProp_TriggerIsForEachRow) != 0;
    mTime = static_cast<ETriggerActionTime>(s->GetPropertyAsLong(id, kProp_TriggerTime));
    mEvents = static_cast<std::uint16_t>(s->GetPropertyAsLong(id, kProp_TriggerEvents));
    mObjectType = static_cast<std::uint32_t>(s->GetPropertyAsLong(id, kProp_TriggeringObjectType));
    mObjectID = static_cast<std::int32_t>(s->GetPropertyAsLong(id, kProp_TriggeringObject));
    mText = s->GetPropertyEitherText(id, kProp_TriggerText);
}

// Attaches itself again to what it was attached to when written.
void SqlTrigger::FinishReadFromSchema() {
    std::uint32_t const type = mObjectType;
    std::int32_t const object = mObjectID;
    mObjectType = 0;
    auto* database = dynamic_cast<I_Database*>(mDatabase);
    if (type == kTriggering_Database) {
        put_TriggeringDatabase(mDatabase);
    } else if (type == kTriggering_Table && mDatabase) {
        if (smart_ptr<I_TableEx> table = mDatabase->GetTableByID(object)) put_TriggeringTable(table.get());
    } else if (type == kTriggering_View && database) {
        if (smart_ptr<I_View> view = database->GetViewByID(object)) put_TriggeringView(view.get());
    }
}

smart_ptr<I_Trigger> CreateSqlTrigger(I_DatabaseEx* database, std::int32_t id, String const& name) {
    return smart_ptr<I_Trigger>(new SqlTrigger(database, id, name));
}

}  // namespace orx::zsql
