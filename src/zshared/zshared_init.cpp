// Foundation start-up.
#include "zshared/zshared_init.h"

#include "zshared/string.h"

namespace orx {

// Installs the default string factory unless one is already set.
void Init_ZephrineDlls(bool) {
    if (!String::sFactory) String::sFactory = DefaultStringFactory();
}

}  // namespace orx
