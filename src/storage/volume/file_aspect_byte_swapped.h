// File_Aspect_ByteSwapped (aspect slot 1): converts whole pages of a file on
// a foreign-endian volume to and from native order, through a byte swapper
// that knows the file's page layout (VarChar pages, index pages).
#pragma once

#include "storage/volume/page_cache.h"
#include "zshared/streams/i_aspect.h"
#include "zshared/streams/i_file.h"

namespace orx {

class Page;

class I_Page_ByteSwapper : public I_Unknown {
public:
    virtual void put_Page(Page* page) = 0;
    // Each converts the whole 4096-byte page in place.
    virtual void SwapFromNative(CachePtr<char> page) = 0;
    virtual void SwapToNative(CachePtr<char> page) = 0;
};

class File_Aspect_ByteSwapped : public I_Aspect {
    ORX_IMPLEMENT_REFCOUNT
public:
    static constexpr unsigned int kSlot = 1;

    // Keeps both and puts itself in slot 1 of the file's host.
    File_Aspect_ByteSwapped(smart_ptr<I_File> file, smart_ptr<I_Page_ByteSwapper> swapper);

    void* QueryInterface(unsigned int) const override { return nullptr; }
    unsigned int get_ID() const override { return kSlot; }
    smart_ptr<I_AspectHost> get_Host() const override;
    int OnMessage(unsigned int, void*) override { return 0; }

    virtual void SwapFromNative(CachePtr<char> page) { mSwapper->SwapFromNative(page); }
    virtual void SwapToNative(CachePtr<char> page) { mSwapper->SwapToNative(page); }

private:
    I_File* mFile;
    smart_ptr<I_Page_ByteSwapper> mSwapper;
};

smart_ptr<File_Aspect_ByteSwapped> Get_Aspect_ByteSwapped_alg(smart_ptr<I_File> const& file);
File_Aspect_ByteSwapped* Peek_Aspect_ByteSwapped(I_File* file);

}  // namespace orx
