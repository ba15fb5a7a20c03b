/*
 * Appends text and raw bytes to a disk file through a memory buffer. The puts add to mBuffer and
 * then call FlushIfFull, which passes a full buffer to WriteOut; Flush and Close write out
 * whatever is there. WriteOut alone touches the file and counts into mWritten, so mWritten plus
 * the buffer is this stream's own output, without what the file held before.
 */
#include "zshared/streams/text_file_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <unicode/ustring.h>

#include "zshared/errors/exception.h"

namespace orx {

namespace {

// A threshold, not a cap: with 8190 bytes waiting, a put of 10 makes 8200 and all of them go out
// together.
constexpr std::size_t kBufferLimit = 8192;

}  // namespace

TextFile_Stream::TextFile_Stream(std::string path) : mPath(std::move(path)) {
    // O_APPEND puts each write at the file's current end, even when another process has lengthened
    // the file meanwhile.
    mFd = ::open(mPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (mFd < 0) throw xException(kErrTextFileOpen, mPath.c_str());
}

TextFile_Stream::~TextFile_Stream() {
    try {
        Close();
    } catch (...) {
        // A destructor has no one to tell; what could not be written is lost.
    }
}

void TextFile_Stream::Flush() { WriteOut(); }

void TextFile_Stream::Close() {
    if (mFd < 0) return;
    int fd = mFd;
    try {
        WriteOut();
    } catch (...) {
        // Cleared before the exception leaves, so that the destructor's Close returns at once
        // instead of closing a descriptor number that may by then belong to another file.
        mFd = -1;
        ::close(fd);
        throw;
    }
    mFd = -1;
    ::close(fd);
}

void TextFile_Stream::WriteOut() {
    if (mBuffer.empty()) return;
    // Reached when text was put after Close: the puts themselves do not check mFd.
    if (mFd < 0) {
        mBuffer.clear();
        mLastError = kErrTextFileWrite;
        throw xException(kErrTextFileWrite, mPath.c_str());
    }
    std::size_t done = 0;
    while (done < mBuffer.size()) {
        // write may take fewer bytes than offered; done moves on and the loop sends the rest.
        ssize_t n = ::write(mFd, mBuffer.data() + done, mBuffer.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // Drop what was not written: a full disk must not make the
            // buffer grow without end.
            mWritten += done;
            mBuffer.clear();
            mLastError = kErrTextFileWrite;
            throw xException(kErrTextFileWrite, mPath.c_str());
        }
        done += static_cast<std::size_t>(n);
    }
    mWritten += done;
    mLastCount = static_cast<std::uint32_t>(done);
    mBuffer.clear();
}

void TextFile_Stream::FlushIfFull() {
    if (mBuffer.size() >= kBufferLimit) WriteOut();
}

void TextFile_Stream::PutText(std::string const& text) {
    mBuffer += text;
    FlushIfFull();
}

// The count returned is what the buffer accepted, not what has reached the file.
std::uint32_t TextFile_Stream::DoPut(std::uint8_t const* bytes, std::uint32_t n) {
    mBuffer.append(reinterpret_cast<char const*>(bytes), n);
    FlushIfFull();
    return n;
}

void TextFile_Stream::put(std::uint8_t const* bytes, std::uint32_t n) {
    if (bytes == nullptr || n == 0) return;
    mLastCount = DoPut(bytes, n);
}

// Only an empty read ends the copy: a source may hand over less than asked
// before its end (a text stream keeps a character that does not fit).
void TextFile_Stream::put(I_IStream& source) {
    std::uint8_t chunk[4096];
    for (;;) {
        std::uint32_t n = source.get(chunk, sizeof chunk);
        if (n == 0) break;
        DoPut(chunk, n);
    }
}

void TextFile_Stream::put(double v) {
    char buf[32];
    // The longest result, such as -1.23456789012345e-308, has 22 characters and fits the buffer.
    int n = std::snprintf(buf, sizeof buf, "%.15g", v);
    if (n > 0) PutText(std::string(buf, static_cast<std::size_t>(n)));
}

void TextFile_Stream::put(char const* text, int n) {
    if (text == nullptr) return;
    std::size_t len = n < 0 ? std::strlen(text) : static_cast<std::size_t>(n);
    mBuffer.append(text, len);
    FlushIfFull();
}

void TextFile_Stream::put(char16_t const* text, int n) {
    if (text == nullptr || n == 0) return;
    int32_t units = n < 0 ? u_strlen(text) : n;
    // At most three UTF-8 bytes per UTF-16 unit.
    std::size_t start = mBuffer.size();
    // The extra byte leaves room for the terminating NUL that ICU adds; the second resize cuts it
    // off with the unused space.
    mBuffer.resize(start + static_cast<std::size_t>(units) * 3 + 1);
    int32_t written = 0;
    UErrorCode status = U_ZERO_ERROR;
    // An unpaired surrogate becomes U+FFFD instead of failing the whole text.
    u_strToUTF8WithSub(mBuffer.data() + start, static_cast<int32_t>(mBuffer.size() - start), &written,
                       text, units, 0xFFFD, nullptr, &status);
    mBuffer.resize(U_FAILURE(status) ? start : start + static_cast<std::size_t>(written));
    FlushIfFull();
}

void TextFile_Stream::WriteIndent() {
    mBuffer.append(mIndent, '\t');
    FlushIfFull();
}

smart_ptr<I_OStream> CreateTextStream(std::string const& path) {
    return smart_ptr<I_OStream>(new TextFile_Stream(path));
}

}  // namespace orx
