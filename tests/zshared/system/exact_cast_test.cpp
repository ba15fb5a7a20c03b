#include "zshared/system/exact_cast.h"

#include <gtest/gtest.h>

namespace orx {
namespace {

struct Face {
    virtual ~Face() = default;
};
struct Other {
    virtual ~Other() = default;
    int tag = 7;
};
// A second base before the face: the face sits at an offset inside the
// object, so a cast that took the pointer as it stands would be wrong.
struct Made : Other, Face {};
struct MadeMore : Made {};
struct Beside : Face {};

// The object of the class asked for, one of a subclass, one of another
// class and none: each answers as dynamic_cast does.
TEST(ExactCast, AnswersAsDynamicCastForEveryClass) {
    Made made;
    MadeMore more;
    Beside beside;
    struct Case {
        Face* object;
        Made* expected;
    } const cases[] = {{&made, &made}, {&more, &more}, {&beside, nullptr}, {nullptr, nullptr}};
    for (Case const& c : cases) {
        EXPECT_EQ(ExactCast<Made>(c.object), c.expected);
        EXPECT_EQ(ExactCast<Made>(c.object), dynamic_cast<Made*>(c.object));
        Face const* constant = c.object;
        EXPECT_EQ(ExactCast<Made const>(constant), c.expected);
    }
    EXPECT_EQ(ExactCast<Made>(static_cast<Face*>(&made))->tag, 7);
}

}  // namespace
}  // namespace orx
