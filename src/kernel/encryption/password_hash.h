// Passwords handed on to be kept (CREATE USER to the host server) travel as
// a salted, memory-hard hash, never as they were written: the text
// "$scrypt$ln=15,r=8,p=1$<salt>$<key>" (salt and key in hex), which names
// its own parameters so that a later strength still checks older hashes.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

// A new hash of the password, with a salt of its own.
String HashPassword(String const& password);

// Whether the password is the one the hash was made of; false for a text
// that is no such hash.
bool VerifyPassword(String const& password, String const& hash);

}  // namespace orx
