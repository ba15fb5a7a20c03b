// The header of a statement's EXPLAIN output: the statement's text and
// whether its plan came from the pool of prepared plans, into the per-query
// tuning notes when they are collected and into the Tunes log when it is on.
#pragma once

#include "zshared/strings/string.h"

namespace orx {

void DumpExplainHeader(String const& text, bool found);

}  // namespace orx
