/*
 * Keeps a per-thread stack of open views, pushed by the constructor once both checks pass and
 * popped by the destructor, so guards must end in the reverse order of their creation.
 */
#include "sql/query/view_expansion.h"

#include <vector>

#include "kernel/errors/exceptions.h"

namespace orx::zsql {
namespace {

struct Expanding {
    I_DatabaseEx* db;
    String name;
};

thread_local std::vector<Expanding> tlsExpanding;

}  // namespace

StViewExpansion::StViewExpansion(I_DatabaseEx* db, String const& name) {
    for (std::size_t i = 0; i < tlsExpanding.size(); ++i) {
        if (tlsExpanding[i].db != db || tlsExpanding[i].name.caseCompare(name) != 0) continue;
        String chain;
        // The chain starts at the repeated view: with a, b, c open, reading b gives "b -> c -> b
        // (circular)".
        for (std::size_t j = i; j < tlsExpanding.size(); ++j) chain << tlsExpanding[j].name << " -> ";
        chain << name << " (circular)";
        throw xViewError(0x88508, name, chain);
    }
    // The 100th nested view still passes; the 101st is refused.
    if (tlsExpanding.size() >= kMaxViewNesting) {
        String limit;
        limit << kMaxViewNesting;
        throw xMethodError(0x54001, String("view '") << name << "'", limit);
    }
    tlsExpanding.push_back({db, name});
}

StViewExpansion::~StViewExpansion() { tlsExpanding.pop_back(); }

}  // namespace orx::zsql
