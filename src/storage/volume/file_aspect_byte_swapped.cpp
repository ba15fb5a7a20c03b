#include "storage/volume/file_aspect_byte_swapped.h"

#include "zshared/streams/file.h"

namespace orx {

namespace {

I_AspectHost* HostOf(I_File* file) {
    return file ? static_cast<I_AspectHost*>(file->QueryInterface(I_AspectHost::kIID)) : nullptr;
}

}  // namespace

File_Aspect_ByteSwapped::File_Aspect_ByteSwapped(smart_ptr<I_File> file,
                                                 smart_ptr<I_Page_ByteSwapper> swapper)
    : mFile(file.get()), mSwapper(std::move(swapper)) {
    if (I_AspectHost* host = HostOf(mFile)) host->AddAspect(smart_ptr<I_Aspect>(this));
}

smart_ptr<I_AspectHost> File_Aspect_ByteSwapped::get_Host() const {
    return smart_ptr<I_AspectHost>(HostOf(mFile));
}

File_Aspect_ByteSwapped* Peek_Aspect_ByteSwapped(I_File* file) {
    auto* file_ = dynamic_cast<File*>(file);
    if (file_) return dynamic_cast<File_Aspect_ByteSwapped*>(file_->PeekAspect(File_Aspect_ByteSwapped::kSlot));
    I_AspectHost* host = HostOf(file);
    if (!host || host->get_KnownAspectCount() <= File_Aspect_ByteSwapped::kSlot) return nullptr;
    return dynamic_cast<File_Aspect_ByteSwapped*>(host->get_Aspect(File_Aspect_ByteSwapped::kSlot).get());
}

smart_ptr<File_Aspect_ByteSwapped> Get_Aspect_ByteSwapped_alg(smart_ptr<I_File> const& file) {
    return smart_ptr<File_Aspect_ByteSwapped>(Peek_Aspect_ByteSwapped(file.get()));
}

}  // namespace orx
