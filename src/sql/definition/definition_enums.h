// The small enumerations the definition statements share with the tree
// builder: an index's method, a DROP's CASCADE or RESTRICT, and where a
// temporary table lives.
#pragma once

#include <cstdint>

namespace orx {

// The method an index constraint names: none written, DEFAULT or HASH.
enum EIndexType : std::uint32_t {
    kIndexTypeNone = 0,
    kIndexTypeDefault = 1,
    kIndexTypeHash = 2,
};

// CASCADE (also when neither word is written) or RESTRICT.
enum EDropBehavior : std::uint32_t {
    kDropCascade = 0,
    kDropRestrict = 1,
};

}  // namespace orx

namespace orx::zsql {

// Not temporary; LOCAL or plain TEMPORARY; GLOBAL TEMPORARY.
enum ETmpLocation : std::uint32_t {
    kTmpLocationNone = 0,
    kTmpLocationLocal = 1,
    kTmpLocationGlobal = 2,
};

}  // namespace orx::zsql
