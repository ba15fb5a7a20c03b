/*
 * Turns an error code into the name of its exception class by searching constant tables. Kernel
 * codes are first looked up whole in a short list of exceptions; after that, either layer's codes
 * are matched by their two leading digits in that layer's own table. The names are string
 * literals, so a caller may keep the pointer and must not free it.
 */
#include "kernel/errors/error_class_names.h"

#include <iterator>

namespace orx {

namespace {

struct ClassOfCodes {
    std::uint32_t sqlState;  // the first two digits of the code
    char const* name;
};

// A class reports the codes of its SQLSTATE classes.
ClassOfCodes const kKernelClasses[] = {
    {0x01, "xWarning"},         {0x0A, "xFeatureError"},       {0x23, "xConstraintError"},
    {0x51, "xDBError"},         {0x52, "xSequenceError"},      {0x53, "xInsufficientError"},
    {0x54, "xExternalError"},   {0x57, "xInterruptError"},     {0x59, "xOSFileError"},
    {0x61, "xEncryptionError"}, {0x62, "xValueError"},         {0x69, "xKeyValueError"},
    {0x70, "xTableError"},      {0x80, "xFieldError"},         {0x81, "xLinkError"},
    {0x82, "xConnectionError"}, {0x83, "xIndexError"},         {0x84, "xIndexStyleError"},
    {0x87, "xXMLParserError"},  {0x88, "xViewError"},          {0x90, "xMethodError"},
    {0x91, "xTriggerError"},    {0x92, "xStoredProcedureError"}, {0x93, "xZephrineError"},
    {0x94, "xUDFError"},        {0x95, "xReportError"},        {0x96, "xTypeError"},
    {0x98, "xAspectError"},     {0x99, "xInternalError"},
};

ClassOfCodes const kSqlClasses[] = {
    {0x07, "zsql::xDynamicSQLError"}, {0x21, "zsql::xCardinalitySQLError"}, {0x22, "zsql::xDataSQLError"},
    {0x42, "zsql::xSyntaxOrAccessSQLError"}, {0x55, "zsql::xZSQL_Semantic"}, {0x56, "zsql::xCursorError"},
    {0x66, "zsql::xBackupError"}, {0x67, "zsql::xScheduleError"}, {0x68, "zsql::xSqliteError"},
    {0x71, "zsql::xZSQLException"},
};

// Codes a class reports outside its own SQLSTATE classes.
struct ClassOfCode {
    std::uint32_t code;
    char const* name;
};

// Searched before the class table, which would answer differently: 0x83507 is xIndexStyleError
// here, while class 0x83 is xIndexError.
ClassOfCode const kKernelExceptions[] = {
    {0x83507, "xIndexStyleError"},
    {0x90509, "xFieldError"},
    {0x99513, "xLinkError"},
};

}  // namespace

char const* ErrorClassName(std::uint32_t code, bool sqlTable) {
    if (!sqlTable)
        for (ClassOfCode const& c : kKernelExceptions)
            if (c.code == code) return c.name;
    // Dropping three hexadecimal digits leaves the class: 0x59502 becomes 0x59, which the kernel's
    // table names xOSFileError.
    std::uint32_t const sqlState = code >> 12;
    ClassOfCodes const* first = sqlTable ? std::begin(kSqlClasses) : std::begin(kKernelClasses);
    ClassOfCodes const* last = sqlTable ? std::end(kSqlClasses) : std::end(kKernelClasses);
    for (ClassOfCodes const* c = first; c != last; ++c)
        if (c->sqlState == sqlState) return c->name;
    // Also reached when a code is asked of the wrong layer: 0x42000 with sqlTable false ends here,
    // since only the SQL table has class 0x42.
    return "xException";
}

}  // namespace orx
