// Foundation start-up.
#include "zshared/system/zshared_init.h"

#include "zshared/strings/string.h"

namespace orx {

// Keeps a factory that is already set, so repeated calls change nothing.
void Init_ZephrineDlls(bool) {
    if (!String::sFactory) String::sFactory = DefaultStringFactory();
}

}  // namespace orx
