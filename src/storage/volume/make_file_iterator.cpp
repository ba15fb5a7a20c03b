/*
 * Picks the iterator class by testing the file itself, and writes an encoding's signature bytes
 * through whichever iterator the caller passes in.
 */
#include "storage/volume/make_file_iterator.h"

#include <cctype>
#include <string>

#include "storage/volume/file_aspect_cached.h"
#include "storage/volume/file_iterator_cached.h"
#include "storage/volume/file_iterator_not_cached.h"
#include "storage/volume/file_iterator_ram.h"
#include "zshared/streams/file_signatures.h"

namespace orx {

// A null file gives a null iterator; `kind` reaches only the cached iterator, the other two ignore
// it.
smart_ptr<I_FileIterator> MakeNewFileIterator(smart_ptr<I_File> file, std::uint32_t kind) {
    if (!file) return nullptr;
    // Tested before the RAM case, so a RAM file that has a cached aspect is still read through its
    // pages.
    if (Peek_Aspect_Cached(file.get())) return CreateCachedIterator(file, kind);
    if (File_RAM* ram = AsFileRAM(file.get()))
        return smart_ptr<I_FileIterator>(new FileIterator_RAM(smart_ptr<File_RAM>(ram), I_FileIterator::kPosBegin));
    return smart_ptr<I_FileIterator>(
        new FileIterator_NotCached(file, I_FileIterator::kPosBegin, nullptr, nullptr));
}

unsigned int WriteUnicodeSignature(String const& encoding, smart_ptr<I_FileIterator> iterator) {
    std::string name = encoding.toUtf8();
    // The cast to unsigned char matters: toupper is undefined for negative values, which UTF-8
    // bytes above 127 can be.
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    using Getter = unsigned char const* (*)(std::uint32_t&);
    Getter get = nullptr;
    // An empty name counts as UTF-16; "utf-8" and "UTF8" both reach the UTF-8 getter.
    if (name.empty() || name == "UTF-16" || name == "UTF16") get = Get_FileSignature_UTF_16;
    else if (name == "UTF-32" || name == "UTF32") get = Get_FileSignature_UTF_32;
    else if (name == "UTF-8" || name == "UTF8") get = Get_FileSignature_UTF_8;
    else if (name == "UTF-7" || name == "UTF7") get = Get_FileSignature_UTF_7;
    else if (name == "SCSU") get = Get_FileSignature_UTF_SCCU;
    else if (name == "BOCU-1") get = Get_FileSignature_UTF_BOCU_1;
    else if (name == "UTF-EBCDIC") get = Get_FileSignature_UTF_EBCDIC;
    // An unlisted name or a null iterator writes nothing.
    if (!get || !iterator) return 0;
    std::uint32_t length = 0;
    unsigned char const* bytes = get(length);
    iterator->Write(reinterpret_cast<char const*>(bytes), length);
    iterator->Flush();
    return length;
}

}  // namespace orx
