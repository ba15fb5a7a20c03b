// The table of powers of ten.
#include "functions/log10.h"

namespace orx {

double Log10[kLog10Count];

void init_log10() {
    double p = 1.0;
    for (int i = 0; i < kLog10Count; ++i) {
        Log10[i] = p;
        p *= 10.0;
    }
}

}  // namespace orx
