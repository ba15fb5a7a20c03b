// An XML dump file being written.
#include "features/dumper_xml.h"

#include "features/text_encoder.h"
#include "kernel/errors/exceptions.h"
#include "storage/volume/make_file_iterator.h"
#include "zshared/streams/file_disk.h"

namespace orx {

namespace {

// What collects before it is written out.
constexpr std::size_t kFlushSize = 128 * 1024;

// Case is ignored, so "UTF-8" and "utf-8" name the same encoding.
bool SameName(String const& a, char const* b) { return a.caseCompare(String(b)) == 0; }

}  // namespace

Dumper_XML::Dumper_XML(smart_ptr<I_Location> location, EDumpData data, bool formatted, OS_Type os,
                       String const& encoding)
    : Dumper_XML_Writer(formatted, os), mLocation(std::move(location)), mData(data), mEncoding(encoding) {
    TextEncoder::Form form;
    if (encoding.isEmpty() || SameName(encoding, "utf16") || SameName(encoding, "utf-16") ||
        SameName(encoding, "utf-16le") || SameName(encoding, "utf16le"))
        form = TextEncoder::kUtf16LittleEndian;
    else if (SameName(encoding, "utf-8") || SameName(encoding, "utf8"))
        form = TextEncoder::kUtf8;
    else
        throw xFeatureError(0xA000, (String("XML dump encoding ") << encoding).toUtf8().c_str());
    mEncoder = std::make_unique<TextEncoder>(form, encoding, "XML dump encoding");
    // The room beyond kFlushSize is for the last piece written: an unforced Flush acts only once
    // the text has reached the limit, so the text usually runs a little past it.
    mText.reserve(kFlushSize + 1024);
}

Dumper_XML::~Dumper_XML() {
    // An exception must not leave a destructor, so a failure of this late Close is lost. A caller
    // that needs to know calls Close itself, after which mIterator is null and nothing happens
    // here.
    try {
        if (mIterator) Close();
    } catch (...) {
    }
}

void Dumper_XML::Prepare() {
    smart_ptr<I_File> file = CreateFile(mLocation);
    // Written from start to end and synced when closed.
    if (auto* disk = dynamic_cast<File_Disk*>(file.get())) disk->put_WriteBehind(true);
    file->Create();
    mIterator = MakeNewFileIterator(file, 1);
    // The signature has to be the first thing in the file, so it is written here, before a Flush
    // can write text.
    WriteUnicodeSignature(mEncoding, mIterator);
}

void Dumper_XML::Flush(bool force) {
    // Before Prepare there is no iterator, and the text just stays in mText.
    if (!mIterator || mText.empty() || (!force && mText.size() < kFlushSize)) return;
    mEncoder->EncodeTo(mText, mBytes);
    mText.clear();
    mIterator->Write(mBytes.data(), static_cast<std::uint32_t>(mBytes.size()));
}

void Dumper_XML::Close() {
    if (!mIterator) return;
    // The local reference keeps the iterator alive while mIterator is cleared, which makes a
    // second Close, such as the destructor's, do nothing.
    smart_ptr<I_FileIterator> iterator = mIterator;
    try {
        Flush(true);
    } catch (...) {
        mIterator = nullptr;
        smart_ptr<I_File> file = iterator->get_File();
        // The file is still closed after a failed flush. A second failure here is dropped so that
        // the caller gets the first one.
        try {
            iterator->Flush();
            file->Close();
        } catch (...) {
        }
        throw;
    }
    mIterator = nullptr;
    smart_ptr<I_File> file = iterator->get_File();
    iterator->Flush();
    file->Close();
}

}  // namespace orx
