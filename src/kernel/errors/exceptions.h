// The kernel's and the SQL layer's exception classes.
//
// The class tells a handler the area of a failure, the code the exact error.
// Every class adds nothing but a virtual DummyCall defined out of line, which
// gives each class its own virtual table and run-time type inside the
// library, so handlers anywhere can catch by class.
#pragma once

#include "zshared/errors/exception.h"
#include "zshared/strings/string.h"

#define ORX_DECLARE_ERROR_CLASS(Name, Base) \
    class Name : public Base {              \
    public:                                 \
        using Base::Base;                   \
        virtual void DummyCall();           \
    };

namespace orx {

ORX_DECLARE_ERROR_CLASS(xWarning, xException)
ORX_DECLARE_ERROR_CLASS(xFeatureError, xException)
ORX_DECLARE_ERROR_CLASS(xConstraintError, xException)
ORX_DECLARE_ERROR_CLASS(xDBError, xException)
ORX_DECLARE_ERROR_CLASS(xSequenceError, xException)
ORX_DECLARE_ERROR_CLASS(xInsufficientError, xException)
ORX_DECLARE_ERROR_CLASS(xExternalError, xException)
ORX_DECLARE_ERROR_CLASS(xInterruptError, xException)
ORX_DECLARE_ERROR_CLASS(xOSFileError, xException)
ORX_DECLARE_ERROR_CLASS(xEncryptionError, xException)
ORX_DECLARE_ERROR_CLASS(xValueError, xException)
ORX_DECLARE_ERROR_CLASS(xKeyValueError, xException)
ORX_DECLARE_ERROR_CLASS(xTableError, xException)
ORX_DECLARE_ERROR_CLASS(xFieldError, xException)
ORX_DECLARE_ERROR_CLASS(xLinkError, xException)
ORX_DECLARE_ERROR_CLASS(xConnectionError, xException)
ORX_DECLARE_ERROR_CLASS(xIndexError, xException)
ORX_DECLARE_ERROR_CLASS(xIndexStyleError, xException)
ORX_DECLARE_ERROR_CLASS(xXMLParserError, xException)
ORX_DECLARE_ERROR_CLASS(xViewError, xException)
ORX_DECLARE_ERROR_CLASS(xMethodError, xException)
ORX_DECLARE_ERROR_CLASS(xTriggerError, xException)
ORX_DECLARE_ERROR_CLASS(xStoredProcedureError, xException)
ORX_DECLARE_ERROR_CLASS(xZephrineError, xException)
ORX_DECLARE_ERROR_CLASS(xUDFError, xException)
ORX_DECLARE_ERROR_CLASS(xReportError, xException)
ORX_DECLARE_ERROR_CLASS(xTypeError, xException)
ORX_DECLARE_ERROR_CLASS(xAspectError, xException)
ORX_DECLARE_ERROR_CLASS(xInternalError, xException)

namespace zsql {

ORX_DECLARE_ERROR_CLASS(xDynamicSQLError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xCardinalitySQLError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xDataSQLError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xSyntaxOrAccessSQLError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xZSQL_Semantic, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xCursorError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xBackupError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xScheduleError, xZSQLException)
ORX_DECLARE_ERROR_CLASS(xSqliteError, xZSQLException)
// Raised by procedural SQL with a code of the user's choice; the argument
// is the user's message.
ORX_DECLARE_ERROR_CLASS(xUserError, xZSQLException)

// Control flow of procedural SQL, deliberately outside the xException
// family so that error handlers never catch them.
class xLeaveIssued {
public:
    explicit xLeaveIssued(String label) : mLabel(std::move(label)) {}
    String const& get_Label() const { return mLabel; }

private:
    String mLabel;  // the block or loop to leave
};

class xIterateIssued {
public:
    explicit xIterateIssued(String label) : mLabel(std::move(label)) {}
    String const& get_Label() const { return mLabel; }

private:
    String mLabel;  // the loop whose next round starts
};

class xReturnIssued {};

}  // namespace zsql
}  // namespace orx

#undef ORX_DECLARE_ERROR_CLASS
