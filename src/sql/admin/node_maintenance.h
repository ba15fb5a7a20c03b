// The maintenance statements on the statement's database: COMPACT,
// DEFRAGMENT, REINDEX DATABASE / TABLE names / FIELD table.field, ... and
// REPAIR of the same targets. Nothing in the system repairs a database, so
// REPAIR checks its names as REINDEX does and then refuses (xFeatureError
// 0xA000) rather than report a repair that did not happen.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "sql/sql_node.h"
#include "zshared/strings/string.h"

namespace orx::zsql {

// What a REINDEX or REPAIR works on.
enum class EMaintenanceTarget { kDatabase, kTables, kFields };

// Table names, or (table, field) names, in statement order.
struct MaintenanceTargets {
    EMaintenanceTarget kind = EMaintenanceTarget::kDatabase;
    std::vector<String> tables;
    std::vector<std::pair<String, String>> fields;
};

class Node_Compact : public SqlNode {
public:
    Node_Compact() = default;
    Node_Compact(Node_Compact const& other) = default;
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

class Node_Defragment : public SqlNode {
public:
    Node_Defragment() = default;
    Node_Defragment(Node_Defragment const& other) = default;
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;
};

// REINDEX: every index of the database, of the tables, or of the fields.
class Node_Reindex : public SqlNode {
public:
    explicit Node_Reindex(MaintenanceTargets targets) : mTargets(std::move(targets)) {}
    Node_Reindex(Node_Reindex const& other) = default;
    // "Reindex_Database", "Reindex_Table" or "Reindex_Field", then the names.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // Each name must name a table (xTableError 0x70503) or a field of one
    // (xFieldError 0x8050B); the names after the first missing one are not
    // looked at.
    void PreprocessSql(SqlEnvironment& env) override;
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    MaintenanceTargets mTargets;
};

class Node_Repair : public SqlNode {
public:
    explicit Node_Repair(MaintenanceTargets targets) : mTargets(std::move(targets)) {}
    Node_Repair(Node_Repair const& other) = default;
    // "Repair_Database", "Repair_Table" or "Repair_Field", then the names.
    void Dump(I_OStream& stream) override;
    smart_ptr<I_Node> Clone() override;
    // The names as REINDEX checks them.
    void PreprocessSql(SqlEnvironment& env) override;
    // Refused: xFeatureError 0xA000 "REPAIR".
    void ExecuteSql(SqlEnvironment& env, Node_Explain* explain) override;

private:
    MaintenanceTargets mTargets;
};

smart_ptr<Node_Compact> make_compact();
smart_ptr<Node_Defragment> make_defragment();
smart_ptr<Node_Reindex> make_reindex(MaintenanceTargets const& targets);
smart_ptr<Node_Repair> make_repair(MaintenanceTargets const& targets);

}  // namespace orx::zsql
