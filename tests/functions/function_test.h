// Helpers of the function tests: a started kernel with a database whose
// dates read and write as SQLite's do, calls of registered functions made
// and prepared against it, constant arguments, the text of a value, and a
// scope that sets the default time zone of ICU and of the C library.
#pragma once

#include <unicode/ucal.h>

#include <cstdlib>
#include <ctime>
#include <initializer_list>
#include <string>

#include "expressions/constants/enode_const.h"
#include "expressions/constants/enode_date_time.h"
#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/environment.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"
#include "expressions/functions/enode_func.h"
#include "expressions/iso_database_test.h"

namespace orx::test {

// Sets the default time zone for the scope (ICU's, and TZ for the clock).
class ZoneScope {
public:
    explicit ZoneScope(char const* zone) {
        char const* was = std::getenv("TZ");
        mHadTZ = was != nullptr;
        if (was) mTZ = was;
        String id(zone);
        ucal_setDefaultTimeZone(reinterpret_cast<UChar const*>(id.c_str()), &mStatus);
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneScope() {
        if (mHadTZ)
            setenv("TZ", mTZ.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        UErrorCode status = U_ZERO_ERROR;
        ucal_setDefaultTimeZone(u"UTC", &status);
    }
    ZoneScope(ZoneScope const&) = delete;
    ZoneScope& operator=(ZoneScope const&) = delete;

private:
    bool mHadTZ = false;
    std::string mTZ;
    UErrorCode mStatus = U_ZERO_ERROR;
};

class FunctionTest : public IsoDatabaseTest {
protected:
    void SetUp() override {
        IsoDatabaseTest::SetUp();
        register_standart_funcs();
        env = std::make_unique<Environment>(Ex());
    }
    void TearDown() override {
        env.reset();
        IsoDatabaseTest::TearDown();
    }

    // The node of the call, prepared.
    smart_ptr<ENode_Func> Call(char const* name, std::initializer_list<smart_ptr<I_ENode>> args = {}) {
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func(name, list, Ex());
        f->Preprocess(env.get());
        return f;
    }
    // The text of the call's value ("<null>" for NULL), or the error it
    // raises while prepared or evaluated: "error 0x9050B name 2".
    std::string Eval(char const* name, std::initializer_list<smart_ptr<I_ENode>> args = {}) {
        std::string out;
        Thrown t = ThrownBy([&] { out = TextOf(*Call(name, args)); });
        if (t.code == 0) return out;
        char code[16];
        std::snprintf(code, sizeof code, "0x%X", t.code);
        std::string e = std::string("error ") + code;
        for (auto const& a : t.args)
            if (!a.empty()) e += " " + a;
        return e;
    }

    static smart_ptr<I_ENode> S(char const* text) { return smart_ptr<I_ENode>(new ENode_Str(text)); }
    static smart_ptr<I_ENode> I(long long v) { return smart_ptr<I_ENode>(new ENode_Int(v)); }
    static smart_ptr<I_ENode> D(double v) { return smart_ptr<I_ENode>(new ENode_Double(v)); }
    static smart_ptr<I_ENode> Null() { return smart_ptr<I_ENode>(new ENode_Null); }
    smart_ptr<I_ENode> Date(char const* text) { return smart_ptr<I_ENode>(new ENode_Date(text, Ex())); }
    smart_ptr<I_ENode> Time(char const* text) { return smart_ptr<I_ENode>(new ENode_Time(text, Ex())); }
    smart_ptr<I_ENode> DT(char const* text) { return smart_ptr<I_ENode>(new ENode_DateTime(text, Ex())); }

    std::unique_ptr<Environment> env;
};

}  // namespace orx::test
