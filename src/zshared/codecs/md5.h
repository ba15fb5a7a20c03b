// GetMD5: the MD5 digest of a text as 32 hexadecimal digits, computed by
// the system's crypto library. The text is digested as its UTF-8 bytes, so
// the digest of an ASCII text is the one every other tool gives for it.
#pragma once

namespace orx {

class String;

// Writes the 32 digits (upper case, no terminating zero) into out.
void GetMD5(String const& text, char out[32]);

}  // namespace orx
