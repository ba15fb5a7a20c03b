// The dump replay double.
#include "sql/dump_replay_grammar.h"

#include <antlr/RecognitionException.hpp>

#include <algorithm>
#include <cstring>
#include <cctype>
#include <string>
#include <vector>

#include "database/i_database.h"
#include "database/i_database_ex.h"
#include "features/sql_dump_texts.h"
#include "fields/i_field_ex.h"
#include "fields/i_fld_blob.h"
#include "kernel/errors/exceptions.h"
#include "kernel/locale/date_time_convert.h"
#include "sql/grammar/token_types.h"
#include "sql/grammar/lexer/zlexer_to_antlr.h"
#include "sql/sql_environment.h"
#include "sql/sql_node.h"
#include "tables/i_table_ex.h"
#include "zshared/values/field_types.h"
#include "zshared/strings/hex_string.h"
#include "zshared/values/i_value.h"
#include "zshared/values/i_value_binary.h"

namespace orx::zsql::test {
namespace {

// One token of a statement. The type tells literals from words and 0 stands for the end of the
// tokens; lower exists so that keywords match in either case, while names and values are taken
// from text with their case kept.
struct Tok {
    int type;
    std::string text;
    std::string lower;
};
using Toks = std::vector<Tok>;

// Holds the tokens of one statement without its ";" and interprets them only when executed, moving
// the cursor mAt through them. Nothing is looked up earlier, so a table created by a previous
// statement of the same script is found when this one runs.
class ReplayStatement : public SqlNode {
public:
    explicit ReplayStatement(Toks toks) : mToks(std::move(toks)) {}
    smart_ptr<I_Node> Clone() override { return smart_ptr<I_Node>(new ReplayStatement(*this)); }
    void PreprocessSql(SqlEnvironment&) override {}

    // Starts the cursor at the first token again, so that the same node, or a clone made after a
    // run, can be executed anew. Each Is that matches consumes its word, and the branches go on
    // from the token after it.
    void ExecuteSql(SqlEnvironment& env, Node_Explain*) override {
        mAt = 0;
        I_DatabaseEx* db = env.get_Database();
        if (Is("create")) {
            // The empty body is deliberate: calling Is steps over an optional SYSTEM, and the
            // table is created alike with or without it.
            if (Is("system")) {}
            Expect("table");
            CreateTable(*db);
        } else if (Is("alter")) {
            Expect("table");
            smart_ptr<I_TableEx> t = Table(*db, Next().text);
            Expect("drop");
            t->DropField(t->get_Field(String::fromUtf8(Next().text)));
        } else if (Is("insert")) {
            Expect("into");
            Insert(*Table(*db, Next().text));
        }
    }

private:
    // Past the last token this gives a static token of type 0 with empty texts, so callers can
    // look ahead without checking the size. Loops that could run off the end test for that type.
    Tok const& Peek() const {
        static Tok const none{0, "", ""};
        return mAt < mToks.size() ? mToks[mAt] : none;
    }
    Tok const& Next() {
        Tok const& t = Peek();
        ++mAt;
        return t;
    }
    // Consumes the token only on a match, so alternatives can be tried one after another. The word
    // must be given in lower case, since it is compared with lower.
    bool Is(char const* word) {
        if (Peek().lower != word) return false;
        ++mAt;
        return true;
    }
    void Expect(char const* word) {
        if (!Is(word)) throw xException(0x71000, (std::string("replay: expected ") + word).c_str());
    }
    static smart_ptr<I_TableEx> Table(I_DatabaseEx& db, std::string const& name) {
        smart_ptr<I_TableEx> t = db.get_Table(String::fromUtf8(name));
        if (!t) throw xTableError(0x70503, name.c_str());
        return t;
    }

    // Reads each column as a name, a type, optional sizes in parentheses and then any modifiers.
    // For "a VARCHAR(20) NOT NULL," sizes becomes {20}, the modifier loop clears nullable, and the
    // comma is left for the end of the round.
    void CreateTable(I_DatabaseEx& db) {
        smart_ptr<I_TableEx> t = dynamic_cast<I_Database&>(db).CreateTable(String::fromUtf8(Next().text));
        Expect("(");
        while (Peek().type != 0 && Peek().text != ")") {
            String name = String::fromUtf8(Next().text);
            std::uint32_t code = SqlTypeNameToCode(Next().text);
            std::vector<std::uint32_t> sizes;
            if (Is("(")) {
                while (!Is(")")) {
                    Tok const& n = Next();
                    if (n.text != ",") sizes.push_back(static_cast<std::uint32_t>(std::stoul(n.text)));
                }
            }
            bool nullable = true, compressed = false;
            int depth = 0;
            // A comma or ")" ends the column only at depth 0, so one inside a parenthesised
            // modifier is skipped with it. The ending token is not consumed here: the outer loop
            // needs to see the ")" that closes the list.
            while (Peek().type != 0 && (depth > 0 || (Peek().text != "," && Peek().text != ")"))) {
                Tok const& m = Next();
                if (m.text == "(") ++depth;
                if (m.text == ")") --depth;
                // Peek leaves the "null" in place; the next round reads it as an ordinary word. A
                // lone NULL therefore keeps the column nullable.
                if (m.lower == "not" && Peek().lower == "null") nullable = false;
                if (m.lower == "compressed") compressed = true;
            }
            std::uint16_t flags = static_cast<std::uint16_t>((nullable ? kFieldNullable : 0) |
                                                             (compressed ? kFieldCompressed : 0));
            smart_ptr<I_FieldEx> f = t->CreateField(name, code, flags, nullptr);
            if (!sizes.empty()) {
                // A BLOB's segment size is fixed once its file exists.
                if (f->QueryInterface(I_FldBlob::kIID)) {
                } else if (code >= kTypeString && code <= kTypeVarBinary) f->put_MaxLength(sizes[0]);
            }
            // Steps over the comma between columns; after the last column it matches nothing and
            // the outer loop stops at the ")".
            Is(",");
        }
    }

    // Pairs columns and values by position: the names are resolved first, in the order listed,
    // then SetValue reads one value for each.
    void Insert(I_TableEx& t) {
        std::vector<I_FieldEx*> columns;
        Expect("(");
        while (!Is(")")) {
            Tok const& c = Next();
            if (c.text != ",") columns.push_back(t.get_Field(String::fromUtf8(c.text)));
        }
        Expect("values");
        Expect("(");
        // The blank must come before the values, because the fields are then filled through the
        // same kValueAccessNew side, and AddRecord follows once every listed column is set.
        t.SetBlank(kValueAccessNew);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0) Expect(",");
            SetValue(*columns[i]);
        }
        t.AddRecord();
    }

    // Reads one value from the cursor and stores it by the field's type: binary data from hex,
    // dates and times through the database's format, the rest as text the value object converts.
    void SetValue(I_FieldEx& f) {
        if (Is("null")) {
            f.put_IsNull(true, kValueAccessNew);
            return;
        }
        // The sign is a token of its own, so "-5" arrives as "-" and "5" and is joined again only
        // in the text path at the end.
        bool negative = Is("-");
        Tok v = Next();
        // For DATE '2024-01-31' the first token is the word DATE and a string follows, so the
        // string replaces it. A value that is itself a literal is never replaced, and a plain
        // number is followed by "," or ")".
        if (v.type != tok::STRING_LITERAL && v.type != tok::STRING_LITERAL_HEX && Peek().type == tok::STRING_LITERAL)
            v = Next();  // a typed literal: the type word, then its text
        std::uint32_t type = f.get_Type();
        if (type == kTypeBLOB || type == kTypePicture || type == kTypeFixedBinary || type == kTypeVarBinary) {
            std::string hex = v.text;
            // Drops a prefix up to and including the first quote if the token's text carries one;
            // otherwise the text is taken as the digits alone.
            if (std::size_t q = hex.find('\''); q != std::string::npos) hex = hex.substr(q + 1);
            std::vector<std::uint8_t> bytes = DataFromHexString(hex);
            // The field's interface decides, not its type code: a blob field is written directly,
            // other binary fields through their value object, whose null flag is then cleared by a
            // separate call.
            if (auto* b = static_cast<I_FldBlob*>(f.QueryInterface(I_FldBlob::kIID))) {
                b->WriteData(reinterpret_cast<char const*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()));
            } else {
                smart_ptr<I_Value> value = f.get_Value(kValueAccessNew);
                static_cast<I_ValueBinary*>(value->QueryInterface(IID_I_ValueBinary))
                    ->put_Data(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
                value->put_IsNull(false);
            }
            return;
        }
        // Dates and times read by the database's format, as the grammar reads them.
        I_DatabaseEx* db = f.get_TableEx() ? f.get_TableEx()->get_DatabaseEx() : nullptr;
        if (db && (type == kTypeDate || type == kTypeTime || type == kTypeDateTime)) {
            String const text = String::fromUtf8(v.text);
            std::u16string_view const units(text.c_str(), static_cast<std::size_t>(text.length()));
            smart_ptr<I_Value> value = f.get_Value(kValueAccessNew);
            std::uint32_t encoded = 0;
            std::int64_t wide = 0;
            // The type tests exclude one another, so a text its own converter refuses falls
            // through to the throw. Dates and times are encoded in 32 bits, a date with time in
            // 64, hence the different setters.
            if (type == kTypeDate && ConvertTextToDate(units, db->get_DTFormat(), encoded))
                value->put_Long(static_cast<std::int32_t>(encoded));
            else if (type == kTypeTime && ConvertTextToTime(units, db->get_DTFormat(), encoded))
                value->put_ULong(encoded);
            else if (type == kTypeDateTime && ConvertTextToDateTime(units, db->get_DTFormat(), wide))
                value->put_LLong(wide);
            else
                throw xFeatureError(0xA000, "a date or time the database's format does not read");
            return;
        }
        f.get_Value(kValueAccessNew)->put_String(String::fromUtf8((negative ? "-" : "") + v.text));
    }

    Toks mToks;
    std::size_t mAt = 0;
};

// Splits the lexer's tokens into statements at each ";". Parse fills mStatements and mToks
// together, so an index means the same statement in both, and BuildStatements makes one node for
// each.
class ReplayGrammar : public I_SqlGrammar {
public:
    void put_DoAllCommands(bool on) override { mDoAll = on; }
    bool get_DoAllCommands() const override { return mDoAll; }
    void put_TextBase(std::uint32_t) override {}

    // Reads to the end of the text when mDoAll is set, otherwise returns right after the first
    // ";". A statement counts only once its ";" is read, so in the one-statement mode reaching the
    // end first is an error.
    void Parse(ZLexerToAntlr& lexer, char const*) override {
        mStatements.clear();
        mToks.clear();
        Toks toks;
        StatementBounds bounds;
        bool open = false;
        while (true) {
            antlr::RefToken t = lexer.nextToken();
            ZToken const* z = AsZToken(t);
            if (t->getType() == tok::EOF_) {
                if (!mDoAll) throw antlr::RecognitionException("unexpected end of text", "", t->getLine(), t->getColumn());
                return;
            }
            if (t->getType() == tok::INVALID_TYPE)
                throw antlr::RecognitionException("unexpected character", "", t->getLine(), t->getColumn());
            // The bounds begin at the statement's first token, in characters and in bytes. A lone
            // ";" opens and closes a statement by itself, with no tokens, which BuildStatements
            // turns into an empty node.
            if (!open) {
                open = true;
                bounds.start = z->getPosition();
                bounds.startByte = z->getBytePosition();
            }
            if (t->getType() == tok::SEMICOLON) {
                // The end lies past the ";", so a caller can continue from there with the next
                // statement.
                bounds.end = z->getAfterLastChar();
                bounds.endByte = z->getAfterLastByte();
                mStatements.push_back(bounds);
                mToks.push_back(toks);
                toks.clear();
                bounds = StatementBounds();
                open = false;
                if (!mDoAll) return;
                continue;
            }
            std::string text = t->getText();
            std::string lower = text;
            // The lambda takes an unsigned char because std::tolower is undefined for negative
            // values, which bytes of non-ASCII text can be where char is signed.
            std::transform(lower.begin(), lower.end(), lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            toks.push_back({t->getType(), text, lower});
        }
    }

    std::vector<StatementBounds> const& get_Statements() const override { return mStatements; }

    // Returns null when Parse found no statement. Statements it does not replay still get an empty
    // node, which keeps the list in step with get_Statements.
    smart_ptr<SqlNodeList> BuildStatements(I_DatabaseEx*) override {
        if (mToks.empty()) return nullptr;
        smart_ptr<SqlNodeList> nodes(new SqlNodeList(10, kOwnItems));
        for (Toks const& t : mToks) {
            bool known = !t.empty() && (t[0].lower == "create" || t[0].lower == "alter" || t[0].lower == "insert");
            // Only table statements are replayed; CREATE of other objects is empty.
            if (known && t[0].lower == "create" && !(t.size() > 1 && (t[1].lower == "table" || t[1].lower == "system")))
                known = false;
            // In "ALTER TABLE t DROP c" the token at index 3 is DROP; the size check keeps shorter
            // statements from being read past their end.
            if (known && t[0].lower == "alter" && !(t.size() > 3 && t[3].lower == "drop")) known = false;
            // The node gets its own copy of the tokens, so it stays valid after the next Parse
            // clears mToks.
            if (known) nodes->AddItem(smart_ptr<I_SqlNode>(new ReplayStatement(t)));
            else nodes->AddItem(smart_ptr<I_SqlNode>(new Node_EmptyExpr));
        }
        return nodes;
    }

private:
    bool mDoAll = true;
    std::vector<StatementBounds> mStatements;
    std::vector<Toks> mToks;
};

}  // namespace

std::unique_ptr<I_SqlGrammar> MakeDumpReplayGrammar() { return std::make_unique<ReplayGrammar>(); }

}  // namespace orx::zsql::test
