/*
 * Gives each exception class built by the header's macro its one out-of-line function. The bodies
 * are empty and carry no behaviour; what counts is that they are defined in a single place. A
 * class declared in the header but left out here typically fails at link time with an undefined
 * virtual table.
 */
#include "kernel/errors/exceptions.h"

// Out-of-line key functions: each class's virtual table and type info are
// emitted here, once.
#define ORX_DEFINE_ERROR_CLASS(Name) \
    void Name::DummyCall() {}

namespace orx {

// For ErrorClassName to report a new class, it also needs a row in that function's tables.
ORX_DEFINE_ERROR_CLASS(xWarning)
ORX_DEFINE_ERROR_CLASS(xFeatureError)
ORX_DEFINE_ERROR_CLASS(xConstraintError)
ORX_DEFINE_ERROR_CLASS(xDBError)
ORX_DEFINE_ERROR_CLASS(xSequenceError)
ORX_DEFINE_ERROR_CLASS(xInsufficientError)
ORX_DEFINE_ERROR_CLASS(xExternalError)
ORX_DEFINE_ERROR_CLASS(xInterruptError)
ORX_DEFINE_ERROR_CLASS(xOSFileError)
ORX_DEFINE_ERROR_CLASS(xEncryptionError)
ORX_DEFINE_ERROR_CLASS(xValueError)
ORX_DEFINE_ERROR_CLASS(xKeyValueError)
ORX_DEFINE_ERROR_CLASS(xTableError)
ORX_DEFINE_ERROR_CLASS(xFieldError)
ORX_DEFINE_ERROR_CLASS(xLinkError)
ORX_DEFINE_ERROR_CLASS(xConnectionError)
ORX_DEFINE_ERROR_CLASS(xIndexError)
ORX_DEFINE_ERROR_CLASS(xIndexStyleError)
ORX_DEFINE_ERROR_CLASS(xXMLParserError)
ORX_DEFINE_ERROR_CLASS(xViewError)
ORX_DEFINE_ERROR_CLASS(xMethodError)
ORX_DEFINE_ERROR_CLASS(xTriggerError)
ORX_DEFINE_ERROR_CLASS(xStoredProcedureError)
ORX_DEFINE_ERROR_CLASS(xZephrineError)
ORX_DEFINE_ERROR_CLASS(xUDFError)
ORX_DEFINE_ERROR_CLASS(xReportError)
ORX_DEFINE_ERROR_CLASS(xTypeError)
ORX_DEFINE_ERROR_CLASS(xAspectError)
ORX_DEFINE_ERROR_CLASS(xInternalError)

namespace zsql {

// These must stand inside zsql, where their classes are declared. The control-flow classes such as
// xLeaveIssued have no virtual function and need no line.
ORX_DEFINE_ERROR_CLASS(xDynamicSQLError)
ORX_DEFINE_ERROR_CLASS(xCardinalitySQLError)
ORX_DEFINE_ERROR_CLASS(xDataSQLError)
ORX_DEFINE_ERROR_CLASS(xSyntaxOrAccessSQLError)
ORX_DEFINE_ERROR_CLASS(xZSQL_Semantic)
ORX_DEFINE_ERROR_CLASS(xCursorError)
ORX_DEFINE_ERROR_CLASS(xBackupError)
ORX_DEFINE_ERROR_CLASS(xScheduleError)
ORX_DEFINE_ERROR_CLASS(xSqliteError)
ORX_DEFINE_ERROR_CLASS(xUserError)

}  // namespace zsql
}  // namespace orx
