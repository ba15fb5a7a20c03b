// The sequences in an XML dump.
#include "features/dumpables/dumpable_xml_sequence.h"

#include "database/i_database_ex.h"
#include "features/dumpables/dumpable_xml_custom_properties.h"
#include "features/dumper_xml_writer.h"
#include "schema/i_sequence.h"
#include "schema/sequence.h"

namespace orx {

namespace {

// Writes a sequence as one element with a child element for each value. On load it gathers those
// values until the end tag, then has the database make the sequence in one call. The current value
// and the custom properties are held back until then, since both are set on the sequence made. A
// value the element lacks keeps its default, and a flag is read as a number, nonzero for true.
long long Number(std::string const& text) { return String::fromUtf8(text).parseLLong(); }

}  // namespace

void Dumpable_XML_Sequence::SetCurrent(I_Sequence& made) const {
    bool const up = made.get_IncrementValue() >= 0;
    // The accepted range runs from the start value in the direction of the increment: increment 1,
    // start 5 and maximum 10 give 5 to 10; increment -1, start -1 and minimum -10 give -10 to -1.
    if (mCurrent >= (up ? made.get_StartValue() : made.get_MinValue()) &&
        mCurrent <= (up ? made.get_MaxValue() : made.get_StartValue())) {
        made.put_CurrentValue(mCurrent);
        return;
    }
    // A sequence used up keeps a next value past its bound, which no setting
    // takes: the loaded one is used up the same way, by its last value.
    if (made.get_IsCycled()) return;
    // With maximum 10 and a dumped value of 11, the sequence is set to 10 and one value is drawn,
    // which leaves it used up.
    made.put_CurrentValue(up ? made.get_MaxValue() : made.get_MinValue());
    made.get_NextValue();
}

Dumpable_XML_Sequence::Dumpable_XML_Sequence(I_DatabaseEx& db, String name)
    : mDatabase(db),
      mName(std::move(name)),
      mIncrement(gSequenceDefaultIncrementValue),
      mMinimum(gSequenceDefaultMinValue),
      mMaximum(gSequenceDefaultMaxValue) {}

bool Dumpable_XML_Sequence::IsDumped(I_Sequence* sequence) { return sequence && !sequence->get_IsTemporary(); }

void Dumpable_XML_Sequence::DumpStructure(Dumper_XML_Writer& out, I_Sequence& sequence) {
    StContainerTag tag(out, "Sequence", {{"Name", sequence.get_Name()}});
    I_Dumper::StNewLevel level(out);
    out.PrintElement("CurrentValue", sequence.get_CurrentValue_Simple());
    out.PrintElement("IncrementValue", sequence.get_IncrementValue());
    out.PrintElement("MinValue", sequence.get_MinValue());
    out.PrintElement("MaxValue", sequence.get_MaxValue());
    out.PrintElement("StartValue", sequence.get_StartValue());
    out.PrintElement("IsCycled", sequence.get_IsCycled());
    out.PrintElement("IsAutoDropped", sequence.get_IsAutoDropped());
    DumpCustomProperties(out, &sequence);
    out.Flush();
}

void Dumpable_XML_Sequence::OnStart(Loader_XML& loader, std::string_view name, XmlAttributes const& attributes) {
    if (name == "CustomProperty") mProperties.Collect(loader, attributes);
}

void Dumpable_XML_Sequence::OnEnd(Loader_XML&, std::string_view name, std::string const& text) {
    if (name == "CurrentValue") mCurrent = Number(text), mHasCurrent = true;
    else if (name == "IncrementValue") mIncrement = Number(text);
    else if (name == "MinValue") mMinimum = Number(text);
    else if (name == "MaxValue") mMaximum = Number(text);
    else if (name == "StartValue") mStart = Number(text), mHasStart = true;
    else if (name == "IsCycled") mCycled = Number(text) != 0;
    else if (name == "IsAutoDropped") mAutoDropped = Number(text) != 0;
    else if (name == "Sequence") {
        // Without a start value the bound the sequence moves away from is taken: increment -2 with
        // bounds -100 and -1 starts at -1. A flag tells this case, as 0 can be a real start value.
        long long start = mHasStart ? mStart : (mIncrement > 0 ? mMinimum : mMaximum);
        // The database checks the name and the values and refuses with its
        // own codes; the load stops there.
        smart_ptr<I_Sequence> made =
            mDatabase.CreateSequence(mName, mAutoDropped, false, mMinimum, mMaximum, mIncrement, mCycled, start);
        if (made && mHasCurrent) SetCurrent(*made);
        if (made) mProperties.ApplyTo(made.get());
    }
}

}  // namespace orx
