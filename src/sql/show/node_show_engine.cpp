#include "sql/show/node_show_engine.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include <cstdio>

#include "database/lifecycle/database_file_info.h"
#include "database/database_imp.h"
#include "database/i_database.h"
#include "expressions/dump_helpers.h"
#include "fields/i_field_ex.h"
#include "indexes/i_index.h"
#include "kernel/errors/error_class_names.h"
#include "kernel/errors/exceptions.h"
#include "kernel/logs/field_statistics.h"
#include "kernel/logs/log_modes.h"
#include "kernel/logs/statistics.h"
#include "kernel/process/client_context.h"
#include "kernel/process/global_properties.h"
#include "kernel/process/i_host_client.h"
#include "links/link_imp.h"
#include "sql/sql_environment.h"
#include "tables/table.h"
#include "zshared/containers/st_value_changer.h"
#include "zshared/errors/error_map.h"
#include "expressions/parameter_def.h"
#include "kernel/objects/sql_variables.h"
#include "zshared/values/field_types.h"

namespace orx::zsql {

// ---- SHOW VARIABLES

smart_ptr<I_Node> Node_Show_Variables::Clone() { return smart_ptr<I_Node>(new Node_Show_Variables(*this)); }

void Node_Show_Variables::DoDump(I_OStream& stream) { print(stream, "Node_Show_Variables"); }

void Node_Show_Variables::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* value = AddVarCharColumn("fld_value");
    // Other clients add variables as they first use them.
    std::lock_guard lock(SqlVariablesMutex());
    VariableList* list = gUserVariables.get();
    for (std::uint32_t i = 1; list && i <= list->get_Count(); ++i) {
        ENode_ParameterDef* variable = list->get_ItemAt(i).get();
        if (!variable) continue;
        BeginRow();
        name->put_String(variable->get_Name());
        smart_ptr<I_ENode> current = variable->get_Param();
        std::unique_ptr<String> text = current ? current->str_val(0, -1) : nullptr;
        value->put_String(text ? *text : String());
        EndRow();
    }
}

// ---- SHOW ZKEYWORDS

namespace {

// The tree builder's imaginary tokens come first; keywords follow them.
constexpr unsigned int kFirstKeywordToken = 175;

}  // namespace

smart_ptr<I_Node> Node_Show_Keywords::Clone() { return smart_ptr<I_Node>(new Node_Show_Keywords(*this)); }

void Node_Show_Keywords::DoDump(I_OStream& stream) { print(stream, "Show keywords"); }

void Node_Show_Keywords::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* keyword = AddVarCharColumn("fld_keyword");
    std::vector<std::string> words;
    for (unsigned int n = kFirstKeywordToken; mNames && n < mCount; ++n) {
        char const* name = mNames[n];
        if (!name || name[0] != '"') continue;
        std::string word(name + 1);
        if (!word.empty() && word.back() == '"') word.pop_back();
        std::transform(word.begin(), word.end(), word.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        words.push_back(std::move(word));
    }
    // Handed out sorted.
    std::sort(words.begin(), words.end());
    for (std::string const& word : words) {
        BeginRow();
        keyword->put_String(word.c_str());
        EndRow();
    }
}

// ---- SHOW ZERRORS

smart_ptr<I_Node> Node_Show_ZErrors::Clone() { return smart_ptr<I_Node>(new Node_Show_ZErrors(*this)); }

void Node_Show_ZErrors::DoDump(I_OStream& stream) { print(stream, "Show zErrors"); }

void Node_Show_ZErrors::CreateResult(SqlEnvironment&, Node_Explain*) {
    I_Value* code = AddColumn("fld_ErrorCode", kTypeULong);
    I_Value* hex = AddStringColumn("fld_ErrorCodeHex", 10);
    I_Value* name = AddVarCharColumn("fld_ErrorName", false, 100);
    I_Value* text = AddVarCharColumn("fld_ErrorText", true, 500);
    I_ClientHandler* client = GetCurrentClientHandler();
    std::uint32_t const language = client ? client->get_LanguageID() : GetGlobalProperties()->get_LanguageID();
    auto rows = [&](ErrorEntry const* map, std::size_t size) {
        // The first entry of each map stands for no error.
        for (std::size_t i = 1; i < size; ++i) {
            ErrorEntry const& entry = map[i];
            BeginRow();
            code->put_ULong(entry.mCode);
            char digits[16];
            std::snprintf(digits, sizeof digits, "%X", static_cast<unsigned>(entry.mCode));
            hex->put_String(digits);
            name->put_String(String(ErrorClassName(entry.mCode, map == orx::zsql::gErrorMap)));
            ErrorTextList const* texts = entry.mTexts.get();
            char16_t const* message = nullptr;
            if (texts && texts->get_Count() > 0)
                message = texts->get_Text(language <= texts->get_Count() ? language : 1);
            if (message) text->put_String(message);
            EndRow();
        }
    };
    rows(orx::gErrorMap, orx::gErrorMapSize);
    rows(orx::zsql::gErrorMap, orx::zsql::gErrorMapSize);
}

// ---- SHOW STATUS

smart_ptr<I_Node> Node_Show_Statistics::Clone() { return smart_ptr<I_Node>(new Node_Show_Statistics(*this)); }

void Node_Show_Statistics::DoDump(I_OStream& stream) { print(stream, "Show statistics"); }

void Node_Show_Statistics::CreateResult(SqlEnvironment& env, Node_Explain*) {
    // The counters of the object, in the numbering of its kind's dictionary.
    std::uint32_t dictionaryKind = 0;
    std::vector<std::int64_t> values;
    auto counters = [&](Statistics const& statistics, std::uint32_t kind, std::uint32_t count) {
        dictionaryKind = kind;
        for (std::uint32_t i = 0; i < count; ++i) values.push_back(statistics.Get(i));
    };
    I_DatabaseEx* current = env.get_Database();
    auto needDatabase = [&]() -> I_DatabaseEx& {
        if (!current) throw xDBError(0x51504, String());
        return *current;
    };
    StValueChanger2 silent(gWarningsMode, static_cast<unsigned short>(0));
    switch (mKind) {
        case kStatusDatabase: {
            // The name as written: no variable stands for it.
            smart_ptr<I_Database> named = mName.isEmpty() ? nullptr : get_Database(mName);
            auto* imp = mName.isEmpty() ? dynamic_cast<Database_imp*>(current) : dynamic_cast<Database_imp*>(named.get());
            if (!imp) throw xDBError(0x51500, mName);
            counters(imp->get_Statistics(), Db_Statistics::kKind, Db_Statistics::kCount);
            break;
        }
        case kStatusEngine: counters(gKernelStatistics, Kernel_Statistics::kKind, Kernel_Statistics::kCount); break;
        case kStatusServer: counters(gServerStatistics, Server_Statistics::kKind, Server_Statistics::kCount); break;
        case kStatusField: {
            smart_ptr<I_TableEx> table = needDatabase().get_Table(mName);
            I_FieldEx* field = table ? table->get_Field(mFieldName) : nullptr;
            if (!field) throw xFieldError(0x8050B, mFieldName);
            Field_Statistics const& s = field->get_Statistics();
            dictionaryKind = Field_StatisticsSet::kKind;
            for (std::uint32_t i = 0; i < Field_Statistics::kCount; ++i) values.push_back(static_cast<std::int64_t>(s.Get(i)));
            break;
        }
        case kStatusLink: {
            auto* face = static_cast<I_Database*>(needDatabase().QueryInterface(I_Database::kIID));
            smart_ptr<I_Link> link = face ? face->get_Link(mName) : nullptr;
            auto* imp = dynamic_cast<Link_Imp*>(link.get());
            if (!link) throw xLinkError(0x81502, mName);
            if (imp)
                counters(imp->get_Statistics(), Link_Statistics::kKind, Link_Statistics::kCount);
            else
                values.assign(Link_Statistics::kCount, 0), dictionaryKind = Link_Statistics::kKind;
            break;
        }
        case kStatusIndex: {
            smart_ptr<I_Index> index = needDatabase().get_Index(mName);
            if (!index) throw xIndexError(0x83507, mName);
            Index_Statistics const& s = index->get_Statistics();
            dictionaryKind = Index_StatisticsSet::kKind;
            for (int i = 0; i < Index_Statistics::kCount; ++i) values.push_back(static_cast<std::int64_t>(s.counters[i]));
            break;
        }
        case kStatusTable: {
            smart_ptr<I_TableEx> table = needDatabase().get_Table(mName);
            if (!table) throw xTableError(0x70503, mName);
            if (auto* imp = dynamic_cast<Table*>(table.get()))
                counters(imp->get_Statistics(), Table_Statistics::kKind, Table_Statistics::kCount);
            else
                values.assign(Table_Statistics::kCount, 0), dictionaryKind = Table_Statistics::kKind;
            break;
        }
        default: throw xFeatureError(0xA000, String("Using this object type"));
    }
    I_Value* name = AddVarCharColumn("fld_name");
    I_Value* value = AddColumn("fld_value", kTypeLLong);
    I_Value* level = AddColumn("fld_level", kTypeUShort);
    std::uint32_t count = 0;
    StatisticsDictEntry const* dictionary = GetStatisticsDictionary(dictionaryKind, count);
    for (std::uint32_t i = 0; dictionary && i < count && i < values.size(); ++i) {
        BeginRow();
        name->put_String(dictionary[i].mName);
        value->put_LLong(values[i]);
        level->put_UShort(dictionary[i].mLevel);
        EndRow();
    }
}

}  // namespace orx::zsql
