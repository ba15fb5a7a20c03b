// What a failed Diagnose reported, so that a test's failure shows the fault.
#pragma once

#include <string>

#include "database/i_diagnose_reporter.h"
#include "zshared/streams/string_stream.h"

namespace orx::test {

// "" when the object diagnoses sound; else "diagnose failed:" and its report.
template <class Diagnosed>
std::string DiagnoseReport(Diagnosed& object, EVerboseLevel level = kVerbose_High) {
    smart_ptr<String_Stream> report(new String_Stream);
    if (object.Diagnose(smart_ptr<I_OStream>(report.get()), level)) return "";
    return "diagnose failed: " + report->get_String().toUtf8();
}

}  // namespace orx::test
