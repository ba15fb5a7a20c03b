// KeyValue_OnIndex_imp: the diagnose of a store: its index, its value file,
// the segment records its slots refer to, and the agreement of the counts,
// the slot map and the index. It never throws for what it finds: damage is
// reported and answered false.
#include <string>
#include <vector>

#include "kernel/errors/exceptions.h"
#include "planner/plan/i_node_explain.h"
#include "schema/key_values/key_value_on_index_imp.h"
#include "values/value_raw.h"
#include "zshared/streams/text_file_stream.h"

namespace orx {

namespace {

// A null stream silences the text here, so the checks can report without testing for one.
void Say(I_OStream* out, String const& text) {
    if (out && !text.isEmpty()) out->put(text.c_str(), text.length());
}

// A child of the explain node for one part of the check, timed.
class StExplainStep : noncopyable {
public:
    // Without a parent mNode stays null and both constructor and destructor do nothing, which is
    // how a plain Diagnose runs without explain nodes.
    StExplainStep(Node_Explain* parent, char const* target) : mNode(parent ? parent->MakeNewChild() : nullptr) {
        if (!mNode) return;
        mNode->put_Target(String(target));
        mNode->put_StartTime(GetMiliseconds());
    }
    // Runs at the end of the enclosing block, also when the check inside throws, so a step that
    // was broken off still gets its end time.
    ~StExplainStep() {
        if (!mNode) return;
        mNode->put_EndTime(GetMiliseconds());
        mNode->put_Action(String("Diagnose"));
    }

private:
    Node_Explain* mNode;
};

}  // namespace

bool KeyValue_OnIndex_imp::Diagnose(smart_ptr<I_OStream> stream, EVerboseLevel level) {
    return DiagnoseWithExplain(stream, level, nullptr);
}

bool KeyValue_OnIndex_imp::Diagnose(smart_ptr<I_Location> location, EVerboseLevel level) {
    return DiagnoseWithExplain(location, level, nullptr);
}

bool KeyValue_OnIndex_imp::DiagnoseWithExplain(smart_ptr<I_Location> location, EVerboseLevel level,
                                               Node_Explain* explain) {
    // A null location, or one that is not on disk, still gets the full check; it just has no
    // stream to write to.
    auto* disk = location ? static_cast<I_Disk_Location*>(location->QueryInterface(I_Disk_Location::kIID)) : nullptr;
    if (!disk) return DiagnoseWithExplain(smart_ptr<I_OStream>(), level, explain);
    smart_ptr<I_OStream> stream(new TextFile_Stream(disk->get_Path().toUtf8()));
    bool ok = DiagnoseWithExplain(stream, level, explain);
    if (stream) stream->Flush();
    return ok;
}

// The other overloads end here. The lock is held throughout, so the counts, the slot map and the
// index are compared in one state.
bool KeyValue_OnIndex_imp::DiagnoseWithExplain(smart_ptr<I_OStream> stream, EVerboseLevel level,
                                               Node_Explain* explain) {
    auto serial = Serial();
    Node_Explain* node = explain ? explain->MakeNewChild() : nullptr;
    if (node) {
        node->put_Target(String("KeyValue"));
        node->put_Detail(mName);
        node->put_StartTime(GetMiliseconds());
    }
    bool ok = true;
    {
        DiagnoseReporter reporter(stream, level, kObject_Table, String("KeyValue: ") << mName);
        // Null when the reporter allows no text, which mutes the messages written here and in
        // DiagnoseSlots. The index and the files get the stream and level themselves.
        I_OStream* out = reporter.IsWriteAllowed() ? stream.get() : nullptr;
        // A closed store has let its files go, so the checks below would have no objects to work
        // on.
        if (!get_IsOpen()) {
            Say(out, String(mFilesMissing ? "The files of the store are missing.\n" : "The store is not open.\n"));
            ok = false;
        } else {
            try {
                bool indexOk, valuesOk, segmentsOk, unique = true;
                {
                    // The braces around a step set its time: the child node gets its end time
                    // where the block closes.
                    StExplainStep step(node, "KeyValue.Index");
                    indexOk = mIndex->Diagnose(stream, level);
                }
                {
                    StExplainStep step(node, "KeyValue.VarCharFile");
                    valuesOk = mValueFile->DiagnoseVarCharFile(stream, level, nullptr,
                                                               static_cast<std::uint16_t>(mValueFile->get_PageSize()));
                }
                bool slotsOk = DiagnoseSlots(out, level);
                {
                    StExplainStep step(node, "KeyValue.SegmentFile");
                    // DiagnoseSegments has no bound on its index walk and reads the slot of each
                    // key it meets. It therefore runs only after DiagnoseSlots has found that the
                    // walk ends and names slots in use; otherwise this part counts as failed.
                    segmentsOk = slotsOk ? DiagnoseSegments(stream, level, unique) : false;
                }
                // The index, value file and slot checks have all run by now, even if the first
                // failed, so one report can show several kinds of damage. Shared segments are
                // counted through unique, since DiagnoseSegments can answer true in spite of them.
                ok = indexOk && valuesOk && slotsOk && segmentsOk && unique;
            } catch (xException const& e) {
                // A check that meets damage it cannot walk past reports it.
                Say(out, String("Diagnose stopped: ") << e.get_ErrorString() << "\n");
                // Checks after the one that threw are not run.
                ok = false;
            }
        }
        reporter.put_Result(ok);
    }
    if (node) {
        node->put_EndTime(GetMiliseconds());
        node->put_Action(String("Diagnose"));
    }
    return ok;
}

// Compares the header's two counts with what the files hold. Gaps are allowed: with slots 1, 2 and
// 5 in use, a sound store has 3 pairs, 3 keys and 3 marked bits, but 5 physical slots and 5 value
// records. A mismatch does not stop the check, so the later ones are reported too.
bool KeyValue_OnIndex_imp::DiagnoseSlots(I_OStream* out, EVerboseLevel) {
    bool ok = true;
    auto fail = [&](String const& text) {
        Say(out, text);
        ok = false;
    };
    std::uint32_t records = mValueFile->get_RecordCount();
    if (records != mPhysicalCount)
        fail(String("The value file holds ") << records << " records for " << mPhysicalCount << " slots.\n");
    if (mIndex->get_RecordCount() != mPairCount)
        fail(String("The index holds ") << mIndex->get_RecordCount() << " keys for " << mPairCount << " pairs.\n");
    smart_ptr<BitSet> bits = mSlotMap->GetBitSet(0);
    std::uint32_t used = 0, highest = 0;
    if (bits) {
        for (RecID slot = bits->FindFirst(); slot != 0; slot = bits->FindNext(slot)) {
            ++used;
            highest = slot;
        }
    }
    if (used != mPairCount) fail(String("The slot map marks ") << used << " slots for " << mPairCount << " pairs.\n");
    // The physical count must end at a slot in use; unused slots may lie below it but not at the
    // end.
    if (highest != mPhysicalCount)
        fail(String("The last slot in use is ") << highest << ", the header says " << mPhysicalCount << ".\n");
    // Every key of the index names a slot in use, and no slot twice.
    std::vector<bool> seen(static_cast<std::size_t>(mPhysicalCount) + 1, false);
    smart_ptr<I_IndexIterator> it = mIndex->MakeNewIndexIterator();
    std::uint32_t walked = 0;
    for (RecID slot = it ? it->FirstPair() : 0; slot != 0; slot = it->NextPair()) {
        // Bounds the walk if damaged links lead it in a circle. With 3 pairs it breaks at the
        // fifth key, and walked, then 5, is reported as a mismatch below.
        if (++walked > mPairCount + 1) break;
        // The range test comes first and the branch skips the rest, so seen, sized for slots 0 to
        // mPhysicalCount, is not indexed past its end.
        if (slot > mPhysicalCount || !bits || !bits->Contains(slot)) {
            fail(String("A key names slot ") << slot << ", which is not in use.\n");
            continue;
        }
        if (seen[slot]) fail(String("Two keys name slot ") << slot << ".\n");
        seen[slot] = true;
    }
    if (walked != mPairCount) fail(String("The index walk meets ") << walked << " keys for " << mPairCount << " pairs.\n");
    return ok;
}

bool KeyValue_OnIndex_imp::DiagnoseSegments(smart_ptr<I_OStream> const& stream, EVerboseLevel level, bool& unique) {
    std::uint64_t length = mSegmentFile->get_Length();
    // The number of whole segments behind the file's header. The length test keeps the unsigned
    // subtraction from wrapping when the file is no longer than the header.
    auto count = static_cast<std::uint32_t>(length > SegmentFile::kDataStart ? (length - SegmentFile::kDataStart) / sSegmentSize : 0);
    // Findings about single keys are written at the highest detail only; below it they still
    // change the result.
    I_OStream* out = stream && level >= kVerbose_VeryHigh ? stream.get() : nullptr;
    smart_ptr<I_IndexIterator> it = mIndex->MakeNewIndexIterator();
    RecID slot = it ? it->FirstPair() : 0;
    // No key means no slot refers to a segment; the segment file's own diagnose is not run then.
    if (slot == 0) return true;
    smart_ptr<BitSet> firsts(new BitSet(count));
    // The key as the report shows it: its bytes in a binary value.
    Value_Raw_T<std::uint8_t, kTypeVarBinary> keyBytes(4096);
    smart_ptr<I_Value> key = MakeNewKeyByStructureMaxAllocated();
    // Reads the key at the iterator's present position, so it must be called before NextPair moves
    // on.
    auto keyText = [&]() {
        it->get_Value(*key);
        keyBytes.Assign(*key);
        return keyBytes.get_String();
    };
    for (; slot != 0; slot = it->NextPair()) {
        std::uint32_t first = ReadFirstSegmentNumber(slot);
        // Segment numbers run from 1 to count: with 10 segments, 10 passes and 11 ends the check,
        // before the number can reach the bit set sized for count.
        if (first > count) {
            Say(out, String("First Segment ") << first << " of value for key = \"" << keyText()
                                              << "\" is bigger of the last segment " << count << "\n");
            return false;
        }
        // 0 means that the slot's value has no record in the segment file.
        if (first == 0) continue;
        // Two slots sharing a first segment clear unique but do not stop the walk, so further
        // clashes are found as well.
        if (firsts->Contains(first)) {
            unique = false;
            Say(out, String("\t.Key: \"") << keyText() << "\". Segment: " << first << ". already in use.\n");
        }
        firsts->Include(first);
    }
    // The first segments gathered from the slots go along, so the file's own check can hold its
    // records against them.
    return mSegmentFile->Diagnose(stream, level, firsts);
}

}  // namespace orx
