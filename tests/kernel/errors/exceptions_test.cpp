// Catching rules of the exception classes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx {
namespace {

// Pins down which handlers catch which exception classes. Make turns a class into a Thrower whose
// std::function hides the static type, so one loop can walk the table from AllClasses and throw
// each entry twice: once for the common base and once for the SQL base. The remaining tests throw
// concrete classes by hand to check that siblings stay apart, that the leave, iterate and return
// throwables bypass the error base, and that a copied exception keeps its contents. Nested try
// blocks are the usual tool: the inner handler is the one under test, the outer one stops whatever
// it let through.
struct Thrower {
    char const* name;
    bool isSql;
    std::function<void()> raise;
};

template <class E>
Thrower Make(char const* name, bool isSql) {
    // The lambda captures nothing because E is fixed at compile time, so each instantiation throws
    // its own class. The argument is given as narrow text, while the test reads it back as UTF-16.
    return {name, isSql, [] { throw E(0x12345, "arg"); }};
}

// A class is covered only if it has a row here. The flag is the expected answer, written by hand:
// true for classes that a handler for zsql::xZSQLException must catch.
std::vector<Thrower> AllClasses() {
    return {
        Make<xWarning>("xWarning", false),
        Make<xFeatureError>("xFeatureError", false),
        Make<xConstraintError>("xConstraintError", false),
        Make<xDBError>("xDBError", false),
        Make<xSequenceError>("xSequenceError", false),
        Make<xInsufficientError>("xInsufficientError", false),
        Make<xExternalError>("xExternalError", false),
        Make<xInterruptError>("xInterruptError", false),
        Make<xOSFileError>("xOSFileError", false),
        Make<xEncryptionError>("xEncryptionError", false),
        Make<xValueError>("xValueError", false),
        Make<xKeyValueError>("xKeyValueError", false),
        Make<xTableError>("xTableError", false),
        Make<xFieldError>("xFieldError", false),
        Make<xLinkError>("xLinkError", false),
        Make<xConnectionError>("xConnectionError", false),
        Make<xIndexError>("xIndexError", false),
        Make<xIndexStyleError>("xIndexStyleError", false),
        Make<xXMLParserError>("xXMLParserError", false),
        Make<xViewError>("xViewError", false),
        Make<xMethodError>("xMethodError", false),
        Make<xTriggerError>("xTriggerError", false),
        Make<xStoredProcedureError>("xStoredProcedureError", false),
        Make<xZephrineError>("xZephrineError", false),
        Make<xUDFError>("xUDFError", false),
        Make<xReportError>("xReportError", false),
        Make<xTypeError>("xTypeError", false),
        Make<xAspectError>("xAspectError", false),
        Make<xInternalError>("xInternalError", false),
        Make<zsql::xDynamicSQLError>("xDynamicSQLError", true),
        Make<zsql::xCardinalitySQLError>("xCardinalitySQLError", true),
        Make<zsql::xDataSQLError>("xDataSQLError", true),
        Make<zsql::xSyntaxOrAccessSQLError>("xSyntaxOrAccessSQLError", true),
        Make<zsql::xZSQL_Semantic>("xZSQL_Semantic", true),
        Make<zsql::xCursorError>("xCursorError", true),
        Make<zsql::xBackupError>("xBackupError", true),
        Make<zsql::xScheduleError>("xScheduleError", true),
        Make<zsql::xSqliteError>("xSqliteError", true),
        Make<zsql::xUserError>("xUserError", true),
    };
}

TEST(ExceptionClasses, BaseCatchesEveryClassAndSqlBaseOnlySqlClasses) {
    for (Thrower const& t : AllClasses()) {
        SCOPED_TRACE(t.name);
        bool caughtByBase = false;
        try {
            t.raise();
        } catch (xException const& e) {
            caughtByBase = true;
            EXPECT_EQ(e.get_ErrorCode(), 0x12345u);
            // Asserted rather than expected, because building a std::u16string from a null pointer
            // on the next line would be undefined.
            ASSERT_NE(e.get_Arg(0), nullptr);
            EXPECT_EQ(std::u16string(e.get_Arg(0)), u"arg");
        }
        EXPECT_TRUE(caughtByBase);

        bool caughtBySql = false;
        try {
            // The inner handler sees only SQL classes; the others pass on to the outer one, which
            // swallows them so that the loop can go on to the next row.
            try {
                t.raise();
            } catch (zsql::xZSQLException const&) {
                caughtBySql = true;
            }
        } catch (xException const&) {
        }
        // Checks both directions: an SQL class that misses its base fails, and so does a plain
        // class that derives from it.
        EXPECT_EQ(caughtBySql, t.isSql);
    }
}

TEST(ExceptionClasses, EachClassHasItsOwnType) {
    // A handler for one class never catches a sibling class.
    bool wrong = false, right = false;
    try {
        // If xTableError derived from xFieldError, the inner handler would take it, leaving wrong
        // true and right false.
        try {
            throw xTableError(0x70503, "t");
        } catch (xFieldError const&) {
            wrong = true;
        }
    } catch (xTableError const& e) {
        right = true;
        EXPECT_EQ(e.get_ErrorCode(), 0x70503u);
    }
    EXPECT_FALSE(wrong);
    EXPECT_TRUE(right);

    bool indexCaughtStyle = false;
    try {
        try {
            throw xIndexError(0x83507);
        } catch (xIndexStyleError const&) {
            indexCaughtStyle = true;
        }
    } catch (xIndexError const&) {
    }
    EXPECT_FALSE(indexCaughtStyle);
}

TEST(ExceptionClasses, ControlFlowThrowablesAreNotErrors) {
    // Returns true only when the error base catches the throwable. The catch-all keeps other types
    // from leaving the lambda, so they end in false instead of aborting the test.
    auto caughtAsError = [](std::function<void()> raise) {
        try {
            try {
                raise();
            } catch (xException const&) {
                return true;
            }
        } catch (...) {
        }
        return false;
    };
    EXPECT_FALSE(caughtAsError([] { throw zsql::xLeaveIssued(String(u"outer")); }));
    EXPECT_FALSE(caughtAsError([] { throw zsql::xIterateIssued(String(u"loop")); }));
    EXPECT_FALSE(caughtAsError([] { throw zsql::xReturnIssued(); }));

    try {
        throw zsql::xLeaveIssued(String(u"outer"));
    } catch (zsql::xLeaveIssued const& e) {
        EXPECT_EQ(e.get_Label(), String(u"outer"));
    }
}

TEST(ExceptionClasses, CopyKeepsClassCodeAndArguments) {
    try {
        try {
            throw xOSFileError(0x59502, "/a/b");
        } catch (xOSFileError const& e) {
            xOSFileError copy = e;
            // Throwing a named object makes a further copy or move. By the time the outer handler
            // runs, the first exception has been destroyed, so the code and argument text must not
            // depend on it.
            throw copy;
        }
    } catch (xOSFileError const& e) {
        EXPECT_EQ(e.get_ErrorCode(), 0x59502u);
        EXPECT_EQ(std::u16string(e.get_Arg(0)), u"/a/b");
        // One argument was given, so index 1 is just past the end and yields null.
        EXPECT_EQ(e.get_Arg(1), nullptr);
    }
}

}  // namespace
}  // namespace orx
