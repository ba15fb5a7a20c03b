// Dumper_XML: an XML dump file being written: the text writer over a file in
// UTF-16 (little-endian) or UTF-8, the encoding's signature at its start, and
// the text written out whenever a piece has collected, so memory stays small
// whatever the size of the dump.
#pragma once

#include <memory>

#include "features/dumper_xml_writer.h"
#include "storage/volume/i_file_iterator.h"
#include "zshared/streams/i_location.h"
#include "zshared/containers/smart_ptr.h"

namespace orx {

class TextEncoder;

// The document it writes is its derived class's: DoDump writes the
// document's frame around the parts of the dumpable it is given.
class Dumper_XML : public Dumper_XML_Writer {
public:
    // Refuses an encoding other than UTF-16 and UTF-8 (which are the ones a
    // dump loads back in without loss) with xFeatureError 0xA000, before the
    // file is made.
    Dumper_XML(smart_ptr<I_Location> location, EDumpData data, bool formatted, OS_Type os, String const& encoding);
    ~Dumper_XML() override;

    EDumpData get_DumpData() const { return mData; }
    smart_ptr<I_FileIterator> get_FileStorage() const override { return mIterator; }
    void DoDump(smart_ptr<I_Dumpable> dumpable) override = 0;

    // Makes the file and writes the encoding's signature.
    void Prepare();
    void Flush(bool force = false) override;
    // Writes out what is left and closes the file.
    void Close();

private:
    smart_ptr<I_Location> mLocation;
    smart_ptr<I_FileIterator> mIterator;
    EDumpData mData;
    String mEncoding;
    std::unique_ptr<TextEncoder> mEncoder;
    std::string mBytes;  // the encoded text of a flush
};

}  // namespace orx
