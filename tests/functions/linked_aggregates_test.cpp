// The linked-record aggregates over the three kinds of link (an ObjectPtr
// field, a link on values, a binary link whose pairs make no tree) against
// a walk of the pairs the test wrote, after a close and open; the direction
// over a link of a table with itself; join rows; copies; every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "expressions/constants/enode_numbers.h"
#include "expressions/constants/enode_text.h"
#include "expressions/functions/enode_func.h"
#include "expressions/field_nodes/enode_field_desc.h"
#include "expressions/expression_fixture.h"
#include "expressions/functions/func_factory.h"
#include "expressions/node_builders.h"
#include "expressions/table_fixture.h"
#include "functions/links/linked_aggregates.h"
#include "links/i_link2.h"

namespace orx::test {
namespace {

// The test's own record of what it wrote, from which the expected values are worked out without
// asking the database. An empty optional is a field left NULL, and author 0 means no author.
struct Book {
    RecID author = 0;  // through the ObjectPtr field and the key
    std::optional<long long> pages;
    std::optional<double> price;
    std::optional<std::string> title;
};

// Build fills the database and the lists books and wroteBy side by side; BooksOf reads the lists
// and Call prepares a function node, so a test compares one with the other. Records are taken to
// be numbered from 1 in the order they are added, which is how an author's number can serve as its
// record id.
class LinkedAggregates : public ExpressionTableTest {
protected:
    // Authors 1..kAuthors; books that point at an author (or none) by an
    // ObjectPtr and by a key, and a binary link "wrote" pairing each book
    // with up to two authors.
    void Build(unsigned seed) {
        std::mt19937 random(seed);
        I_TableEx* author = NewTable("Author");
        author->CreateField(String("name"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        // The keys are 101 to 106 and the record ids 1 to 6, so a key mistaken for a record id, or
        // the reverse, finds no author.
        author->CreateField(String("key"), kTypeLong, kFieldNullable | kFieldIndexed | kFieldUnique, nullptr);
        I_TableEx* book = NewTable("Book");
        book->CreateField(String("title"), kTypeVarChar, kFieldNullable, Props({{"MaxLen", 40}}));
        book->CreateField(String("pages"), kTypeLong, kFieldNullable, nullptr);
        book->CreateField(String("price"), kTypeDouble, kFieldNullable, nullptr);
        book->CreateField(String("born"), kTypeDate, kFieldNullable, nullptr);
        // The pointer field brings its own link, and the name given through Named is what the
        // functions look it up by.
        book->CreateField(String("author"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                          Named(Props({}, {{"Target", author}}), "written_by"));
        book->CreateField(String("akey"), kTypeLong, kFieldNullable | kFieldIndexed, nullptr);
        for (RecID a = 1; a <= kAuthors; ++a)
            AddRecord(author, [&] {
                SetText(author, "name", "a" + std::to_string(a));
                SetNumber(author, "key", 100 + a);
            });
        // The link on values pairs an author's unique key with the akey of a book; a NULL akey
        // belongs to no author.
        smart_ptr<PropertyContainer> values =
            Props({{"OnDeletion", kOnDelete_SetNull}, {"OnUpdate", 1}},
                  {{"Key", Field(author, "key")}, {"Ptr", Field(book, "akey")}});
        // A failed ASSERT in a helper returns from the helper alone, so the calling test would
        // still go on after Build.
        ASSERT_TRUE(db->CreateLink(String("by_key"), kLink_OnValues,
                                   smart_ptr<I_PropertyContainer const>(values.get()), false, true));
        // Author is the left table and Book the right one, which sets the order of the two ids
        // given to LinkRecords2.
        smart_ptr<PropertyContainer> binary =
            Props({{"LeftType", 0}, {"RightType", 0}, {"StorageType", 0}, {"OnDeletion", kOnDelete_SetNull}},
                  {{"LeftTable", author}, {"RightTable", book}});
        smart_ptr<I_Link> wrote = db->CreateLink(String("wrote"), kLink_Binary,
                                                 smart_ptr<I_PropertyContainer const>(binary.get()), false, true);
        ASSERT_TRUE(wrote);
        // Entry 0 is a placeholder that makes the index of a book equal to its record id.
        books.assign(1, Book{});
        // Both ends are included, so the draw gives 0 to 6, with 0 for a book without an author.
        std::uniform_int_distribution<int> pick(0, kAuthors);
        for (int b = 1; b <= kBooks; ++b) {
            Book x;
            // The exception for author 2 ensures that the NULL results are reached over written_by
            // and by_key for at least that author, whatever the seed.
            x.author = static_cast<RecID>(pick(random));
            // The pages of a book of author 2 are always NULL.
            if (x.author != 2 && random() % 4 != 0) x.pages = static_cast<long long>(random() % 2001) - 1000;
            // Prices are multiples of one eighth up to 1249.875, which a double holds exactly;
            // their sums here are exact too, so the order of adding makes no difference.
            if (random() % 5 != 0) x.price = static_cast<double>(random() % 10000) / 8.0;
            if (random() % 6 != 0) x.title = std::string(1 + random() % 5, static_cast<char>('a' + random() % 26));
            AddRecord(book, [&] {
                // Fields are set only where the book has a value; the others stay NULL. The
                // pointer and the key name the same author, which lets BooksOf use one list for
                // both links.
                if (x.author) {
                    SetNumber(book, "author", x.author);
                    SetNumber(book, "akey", 100 + x.author);
                }
                if (x.pages) SetNumber(book, "pages", *x.pages);
                if (x.price) Set(book, "price", [&](I_Value& v) { v.put_Double(*x.price); });
                if (x.title) SetText(book, "title", *x.title);
                // The date is derived from the pages and is NULL with them, so the expected
                // maximum of born follows from the maximum of pages.
                if (x.pages) Set(book, "born", [&](I_Value& v) { v.put_Long(DateOf(*x.pages)); });
            });
            books.push_back(x);
            // The set drops a second draw of the same author, so a pair is linked once and a book
            // has none, one or two authors through wrote.
            std::set<RecID> by;
            for (int k = random() % 3; k > 0; --k) by.insert(static_cast<RecID>(1 + random() % kAuthors));
            for (RecID a : by) static_cast<I_Link2*>(wrote->QueryInterface(I_Link2::kIID))->LinkRecords2(a, b);
            // Books are added in rising order, so each list is sorted and free of duplicates.
            for (RecID a : by) wroteBy[a].push_back(b);
        }
        // The last author has no book at all.
        Reopen();
    }

    // Adds the link's name to the given container and hands the same one back, so it can be used
    // inside the CreateField call.
    static smart_ptr<PropertyContainer> Named(smart_ptr<PropertyContainer> props, char const* link) {
        props->Add(new Prop_Simple(String("LINK_NAME"), String(link)));
        return props;
    }

    // The pages move the part above bit 9 while the low bits stay fixed, so more pages always give
    // a larger number: 0 gives 1024033 and -1000 gives 512033. For the pages drawn in Build the
    // result stays positive.
    static long DateOf(long long pages) { return ((2000 + pages) << 9) | (1 << 5) | 1; }

    // The books of the author through the link, as the test wrote them.
    std::vector<RecID> BooksOf(char const* link, RecID a) const {
        if (std::string(link) == "wrote") {
            auto it = wroteBy.find(a);
            // An author without pairs has no entry in the map, which means an empty list.
            return it == wroteBy.end() ? std::vector<RecID>{} : it->second;
        }
        std::vector<RecID> found;
        // Starts at 1 to pass over the placeholder, whose author 0 stands for none.
        for (RecID b = 1; b < books.size(); ++b)
            if (books[b].author == a) found.push_back(b);
        return found;
    }

    // Makes the function by name and prepares it against the environment. Names of tables, links
    // and fields are resolved in Preprocess, so a node must go through it before its values are
    // read; a refusal comes out of this call as an exception.
    smart_ptr<ENode_Func> Call(Environment* env, char const* name, std::vector<smart_ptr<I_ENode>> args) {
        // Registration has to come before make_func, which is given just the name. It is repeated
        // on each call, so no test depends on another having run first.
        register_standart_funcs();
        smart_ptr<ArgumentList> list(new ArgumentList(10, kOwnItems));
        for (auto const& a : args) list->AddItem(a);
        smart_ptr<ENode_Func> f = make_func(name, list, Ex());
        f->Preprocess(env);
        return f;
    }
    smart_ptr<ENode_Func> Call(char const* name, std::vector<smart_ptr<I_ENode>> args,
                               std::vector<std::pair<char const*, char const*>> scope = {{"Author", nullptr}}) {
        // The handle to the environment ends with this call while the node lives on. A test that
        // prepares a node again or needs the environment longer makes its own and uses the other
        // overload.
        auto env = EnvOver(scope);
        return Call(env.get(), name, std::move(args));
    }
    // Tables, links, fields and directions are all passed as bare field nodes; what a name means
    // depends on its place among the arguments.
    static smart_ptr<I_ENode> N(char const* name) { return smart_ptr<I_ENode>(make_field(String(name))); }
    static smart_ptr<I_ENode> Q(char const* table, char const* name) {
        return smart_ptr<I_ENode>(make_field(String(table), String(name)));
    }
    static std::string TextOf(I_ENode& node, RecID id) {
        // The text has to be asked for before is_null, which tells about the latest evaluation. A
        // missing string on a result that is not NULL gets its own marker, so it cannot pass for a
        // NULL.
        std::unique_ptr<String> t = node.str_val(id, -1);
        if (node.is_null()) return "<null>";
        return t ? t->toUtf8() : "<no text>";
    }

    static constexpr RecID kAuthors = 6;
    static constexpr int kBooks = 60;
    std::vector<Book> books;
    // Build adds to this map without clearing it, unlike books, which it starts afresh.
    std::map<RecID, std::vector<RecID>> wroteBy;
};

TEST_F(LinkedAggregates, EqualAWalkOfThePairsOverEveryKindOfLink) {
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // The first round uses the database of the fixture. Later ones need a new one, since Build
        // creates the same tables and links again.
        if (seed > 1) {
            db->Close();
            db = NewDatabase();
            db->Create();
            // Pairs left from the previous seed would otherwise be counted as expected ones.
            wroteBy.clear();
        }
        Build(seed);
        for (char const* link : {"written_by", "by_key", "wrote"}) {
            SCOPED_TRACE(link);
            // The nodes are prepared once per link and then read for all the authors, so a total
            // or a NULL state carried over from one author to the next would show.
            smart_ptr<ENode_Func> count = Call("count_linked", {N("Author"), N(link)});
            smart_ptr<ENode_Func> sum = Call("sum_linked", {N("Author"), N(link), N("pages")});
            smart_ptr<ENode_Func> avg = Call("avg_linked", {N("Author"), N(link), N("pages")});
            smart_ptr<ENode_Func> min = Call("min_linked", {N("Author"), N(link), N("pages")});
            // The qualified name must lead to the same field as the bare one, even though Book is
            // not in scope here.
            smart_ptr<ENode_Func> max = Call("max_linked", {N("Author"), N(link), Q("Book", "pages")});
            smart_ptr<ENode_Func> dsum = Call("sum_linked", {N("Author"), N(link), N("price")});
            smart_ptr<ENode_Func> davg = Call("avg_linked", {N("Author"), N(link), N("price")});
            smart_ptr<ENode_Func> tmin = Call("min_linked", {N("Author"), N(link), N("title")});
            smart_ptr<ENode_Func> tmax = Call("max_linked", {N("Author"), N(link), N("title")});
            smart_ptr<ENode_Func> dmax = Call("max_linked", {N("Author"), N(link), N("born")});
            for (RecID a = 1; a <= kAuthors; ++a) {
                SCOPED_TRACE("author " + std::to_string(a));
                std::vector<RecID> linked = BooksOf(link, a);
                // n counts the books with pages, not the linked books, because NULLs take part in
                // neither the sum nor the average.
                long long s = 0, lo = 0, hi = 0, n = 0;
                double ds = 0;
                int dn = 0;
                std::optional<std::string> tlo, thi;
                for (RecID b : linked) {
                    Book const& x = books[b];
                    if (x.pages) {
                        s += *x.pages;
                        // The first value replaces the starting 0. Without that, a list of
                        // negative pages would have 0 as its maximum and a list of positive ones 0
                        // as its minimum.
                        lo = n == 0 ? *x.pages : std::min(lo, *x.pages);
                        hi = n == 0 ? *x.pages : std::max(hi, *x.pages);
                        ++n;
                    }
                    // The comma joins both steps under the one condition, so sum and count move
                    // together.
                    if (x.price) ds += *x.price, ++dn;
                    if (x.title) {
                        if (!tlo || *x.title < *tlo) tlo = x.title;
                        if (!thi || *x.title > *thi) thi = x.title;
                    }
                }
                // The count takes in linked books whose fields are NULL, and with no books it is 0
                // and still not NULL.
                EXPECT_EQ(count->long_val(a), static_cast<int>(linked.size()));
                EXPECT_FALSE(count->is_null());
                EXPECT_EQ(TextOf(*count, a), std::to_string(linked.size()));
                if (n == 0) {
                    // born belongs in this list because it is NULL exactly where pages is.
                    for (ENode_Func* f : {sum.get(), avg.get(), min.get(), max.get(), dmax.get()}) {
                        EXPECT_EQ(f->llong_val(a), 0);
                        // is_null is asked again after each way of reading, since each reading
                        // sets it anew; the number given along with a NULL is 0.
                        EXPECT_TRUE(f->is_null());
                        EXPECT_EQ(f->double_val(a), 0.0);
                        EXPECT_TRUE(f->is_null());
                        EXPECT_EQ(TextOf(*f, a), "<null>");
                    }
                } else {
                    EXPECT_EQ(sum->llong_val(a), s);
                    // At most 60 books of at most 1000 pages either way keep the sum within 60000,
                    // so the narrower type loses nothing.
                    EXPECT_EQ(sum->long_val(a), static_cast<int>(s));
                    EXPECT_EQ(sum->double_val(a), static_cast<double>(s));
                    EXPECT_EQ(avg->llong_val(a), s / n);  // truncated toward zero
                    // The double keeps the fraction that the integer form drops: a sum of -7 over
                    // 2 books is -3.5 here and -3 above.
                    EXPECT_DOUBLE_EQ(avg->double_val(a), static_cast<double>(s) / static_cast<double>(n));
                    EXPECT_EQ(min->llong_val(a), lo);
                    EXPECT_EQ(max->llong_val(a), hi);
                    EXPECT_EQ(TextOf(*min, a), std::to_string(lo));
                    // A later date is a larger number, so the maximum of born belongs to the book
                    // with the most pages.
                    EXPECT_EQ(dmax->llong_val(a), DateOf(hi));
                    EXPECT_FALSE(dmax->is_null());
                }
                if (dn == 0) {
                    EXPECT_EQ(dsum->double_val(a), 0.0);
                    EXPECT_TRUE(dsum->is_null());
                } else {
                    EXPECT_DOUBLE_EQ(dsum->double_val(a), ds);
                    EXPECT_DOUBLE_EQ(davg->double_val(a), ds / dn);
                }
                // Titles are lower-case letters without accents, so the order of std::string
                // serves as the expected one: aa comes after a and before b.
                EXPECT_EQ(TextOf(*tmin, a), tlo ? *tlo : "<null>");
                EXPECT_EQ(TextOf(*tmax, a), thi ? *thi : "<null>");
            }
            // From the other side: a book's authors.
            smart_ptr<ENode_Func> back = Call("count_linked", {N("Book"), N(link)}, {{"Book", nullptr}});
            for (RecID b = 1; b <= static_cast<RecID>(kBooks); ++b) {
                // Looks for the book in the lists of all authors. Through the field and the key it
                // is found at most once, through wrote up to twice.
                int expected = 0;
                for (RecID a = 1; a <= kAuthors; ++a) {
                    std::vector<RecID> of = BooksOf(link, a);
                    expected += static_cast<int>(std::count(of.begin(), of.end(), b));
                }
                EXPECT_EQ(back->long_val(b), expected) << "book " << b;
            }
        }
    }
}

TEST_F(LinkedAggregates, TakeTheirTypesAndNamesFromTheField) {
    Build(7);
    struct Case {
        char const* func;
        char const* field;
        // The type follows the field: pages, the date born and the pointer author give an integer,
        // price a double and title a string. The count has no field and is an integer.
        std::uint32_t type;
    } const cases[] = {
        {"count_linked", nullptr, I_ENode::kInt}, {"sum_linked", "pages", I_ENode::kInt},
        {"avg_linked", "price", I_ENode::kDouble}, {"min_linked", "title", I_ENode::kString},
        {"max_linked", "born", I_ENode::kInt},     {"sum_linked", "author", I_ENode::kInt},
    };
    for (Case const& c : cases) {
        std::vector<smart_ptr<I_ENode>> args{N("Author"), N("written_by")};
        // The count takes no field, and a third argument would be read as its direction.
        if (c.field) args.push_back(N(c.field));
        smart_ptr<ENode_Func> f = Call(c.func, args);
        EXPECT_EQ(f->get_ResultType(), c.type) << c.func << " " << (c.field ? c.field : "");
        EXPECT_EQ(f->get_Family(), static_cast<std::uint32_t>(kFamilyLink));
        EXPECT_EQ(f->GetSingleField(), nullptr) << "no one field of T1 holds the value";
        // The value changes with the record although the arguments are fixed names, so the node
        // must not be replaced by a single value.
        EXPECT_FALSE(f->is_const());
    }
    // The descriptions are compared letter by letter, so a change to either text has to be made
    // here as well.
    EXPECT_EQ(Call("count_linked", {N("Author"), N("written_by")})->get_FuncDesc().toUtf8(),
              "Returns the count of records linked to a record of the table TABLE_NAME by link with name "
              "LINK_NAME. It never returns NULL");
    EXPECT_EQ(Call("count_linked", {N("Author"), N("written_by")})->get_ArgumentsDesc().toUtf8(),
              "table_name, link_name [, recursiion_direction]");
    EXPECT_EQ(Call("avg_linked", {N("Author"), N("written_by"), N("pages")})->get_ArgumentsDesc().toUtf8(),
              "T1_NAME, T1_T2_LINK_NAME, T2_FIELD [,DIRECTION]");
}

TEST_F(LinkedAggregates, WriteTextsWithinTheRoomGiven) {
    Build(8);
    // One function that returns a text and one that turns a number into text go through the same
    // checks.
    smart_ptr<ENode_Func> tmax = Call("max_linked", {N("Author"), N("written_by"), N("title")});
    smart_ptr<ENode_Func> dsum = Call("sum_linked", {N("Author"), N("written_by"), N("price")});
    for (RecID a = 1; a <= kAuthors; ++a)
        for (ENode_Func* f : {tmax.get(), dsum.get()}) {
            std::string whole = TextOf(*f, a);
            // Kept now, because the later calls evaluate the node again.
            bool null = f->is_null();
            // The rooms run from nothing through every cut of the text to two places more than it
            // needs.
            for (int room = 0; room <= static_cast<int>(whole.size()) + 2; ++room) {
                // One element is kept even for room 0, so that data() is a real address. The
                // filler shows whether the ending zero was written.
                std::vector<char16_t> buffer(static_cast<std::size_t>(room > 0 ? room : 1), u'#');
                char16_t* end = f->str_val(a, buffer.data(), room);
                if (room == 0) {
                    // With no room there is no place even for the ending zero, so nothing more
                    // than the returned start can be checked.
                    EXPECT_EQ(end, buffer.data());
                    continue;
                }
                std::size_t n = static_cast<std::size_t>(end - buffer.data());
                // The returned pointer stands on the ending zero, which must itself lie within the
                // room; this has to hold before it is read.
                ASSERT_LT(n, static_cast<std::size_t>(room)) << "past the room";
                EXPECT_EQ(*end, 0);
                std::string got = String(buffer.data(), static_cast<int>(n)).toUtf8();
                EXPECT_EQ(got, null ? "" : whole.substr(0, n));
                // The ending zero takes one place of the room: a text of 3 characters gives 2 in a
                // room of 3 and all 3 in a room of 4.
                EXPECT_EQ(n, null ? 0u : std::min<std::size_t>(whole.size(), static_cast<std::size_t>(room - 1)));
                // In this form the limit counts characters alone, without an ending zero, so the
                // same text of 3 comes back whole for a limit of 3.
                std::unique_ptr<String> cut = f->str_val(a, room);
                if (!null) {
                    EXPECT_EQ(cut->toUtf8(), whole.substr(0, static_cast<std::size_t>(room)));
                }
            }
        }
}

TEST_F(LinkedAggregates, FollowALinkOfATableWithItselfEitherWay) {
    I_TableEx* person = NewTable("Person");
    person->CreateField(String("age"), kTypeLong, kFieldNullable, nullptr);
    // The link's name is parent_of, while the pointer itself is held by the child.
    person->CreateField(String("parent"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                        Named(Props({}, {{"Target", person}}), "parent_of"));
    // The same tree as a binary link of the table with itself, parent first.
    smart_ptr<PropertyContainer> binary =
        Props({{"LeftType", 0}, {"RightType", 0}, {"StorageType", 0}, {"OnDeletion", kOnDelete_SetNull}},
              {{"LeftTable", person}, {"RightTable", person}});
    smart_ptr<I_Link> family = db->CreateLink(String("family"), kLink_Binary,
                                              smart_ptr<I_PropertyContainer const>(binary.get()), false, true);
    ASSERT_TRUE(family);
    // 1 is the parent of 2 and 3, 3 of 4; the ages are 10 times the id.
    RecID parents[] = {0, 1, 1, 3};
    // Each parent has a smaller id than its child, so a pointer never names a record that has yet
    // to be added.
    for (RecID r = 1; r <= 4; ++r)
        AddRecord(person, [&] {
            SetNumber(person, "age", 10 * static_cast<long long>(r));
            if (parents[r - 1]) SetNumber(person, "parent", parents[r - 1]);
        });
    // The parent goes on the left, as in the pointer link, so one table of expected rows serves
    // both links.
    for (RecID r = 1; r <= 4; ++r)
        if (parents[r - 1]) static_cast<I_Link2*>(family->QueryInterface(I_Link2::kIID))->LinkRecords2(parents[r - 1], r);
    // After this the test goes by names alone and does not use the table and link pointers taken
    // before it.
    Reopen();
    auto scope = std::vector<std::pair<char const*, char const*>>{{"Person", nullptr}};
    for (char const* link : {"parent_of", "family"}) {
        SCOPED_TRACE(link);
        smart_ptr<ENode_Func> children = Call("count_linked", {N("Person"), N(link)}, scope);
        // Naming the direction to the children must equal leaving it out. The direction is the
        // third argument of the count and the fourth of the others, and its letters may be of
        // either case.
        smart_ptr<ENode_Func> named = Call("count_linked", {N("Person"), N(link), N("TOCHILD")}, scope);
        smart_ptr<ENode_Func> up = Call("count_linked", {N("Person"), N(link), N("toParent")}, scope);
        smart_ptr<ENode_Func> childAges = Call("sum_linked", {N("Person"), N(link), N("age")}, scope);
        smart_ptr<ENode_Func> parentAge =
            Call("max_linked", {N("Person"), N(link), Q("Person", "age"), N("TOPARENT")}, scope);
        struct Row {
            RecID id;
            int children, parents;
            // The sums take direct children alone: person 1 has 2 and 3, so 20 + 30 = 50, and the
            // 40 of person 4 goes to person 3. Upwards, person 4 finds the age 30 of person 3.
            std::string childAges, parentAge;
        } const rows[] = {{1, 2, 0, "50", "<null>"}, {2, 0, 1, "<null>", "10"}, {3, 1, 1, "40", "10"},
                          {4, 0, 1, "<null>", "30"}};
        for (Row const& r : rows) {
            EXPECT_EQ(children->long_val(r.id), r.children) << r.id;
            EXPECT_EQ(named->long_val(r.id), r.children) << r.id;
            EXPECT_EQ(up->long_val(r.id), r.parents) << r.id;
            EXPECT_EQ(TextOf(*childAges, r.id), r.childAges) << r.id;
            EXPECT_EQ(TextOf(*parentAge, r.id), r.parentAge) << r.id;
        }
    }
}

TEST_F(LinkedAggregates, ReadTheRecordOfTheirTableInAJoinRow) {
    Build(9);
    // Book is column 1 and Author column 2 of the join rows.
    auto env = EnvOver({{"Book", nullptr}, {"Author", nullptr}});
    smart_ptr<ENode_Func> count = Call(env.get(), "count_linked", {N("Author"), N("written_by")});
    smart_ptr<ENode_Func> sum = Call(env.get(), "sum_linked", {N("Author"), N("written_by"), N("pages")});
    // Columns count from 1, so 2 means the second entry of the join row, row.get()[1].
    EXPECT_EQ(count->get_JoinColumnIndex(), 2u);
    // With Book in scope its ObjectPtr field names the field's own link.
    smart_ptr<ENode_Func> byField = Call(env.get(), "count_linked", {N("Author"), N("author")});
    // Equal pointers show that both names lead to the same link object and not just to equal
    // counts.
    EXPECT_EQ(dynamic_cast<ENode_Link*>(byField.get())->get_Link().get(),
              dynamic_cast<ENode_Link*>(count.get())->get_Link().get());
    // Looks for an author with at least one book, so that the count differs from the 0 expected
    // later for the empty row.
    RecID a = 1;
    while (a < kAuthors && BooksOf("written_by", a).empty()) ++a;
    MemPtr<unsigned int> row;
    // One record id for each table in scope, in the order of the scope: Book first, then Author.
    row.Allocate(2);
    row.get()[0] = 1;
    row.get()[1] = a;
    count->Set_JoinMixedFields_Values(&row);
    sum->Set_JoinMixedFields_Values(&row);
    // The number passed is the join row's, not a record of Author.
    EXPECT_EQ(count->long_val(kAuthors + 50), static_cast<int>(BooksOf("written_by", a).size()));
    // A row without an author: no count and no sum, whatever is passed.
    row.get()[1] = 0;
    // The row is handed over again after the change, so the test does not depend on whether a node
    // reads it at once or later.
    count->Set_JoinMixedFields_Values(&row);
    sum->Set_JoinMixedFields_Values(&row);
    // The number passed is an author's own id, so reading it in place of the row's 0 would give
    // that author's count.
    EXPECT_EQ(count->long_val(a), 0);
    EXPECT_FALSE(count->is_null());
    // The missing record acts like an author without books: the sum is NULL with the number 0,
    // while the count is a plain 0.
    EXPECT_EQ(sum->llong_val(a), 0);
    EXPECT_TRUE(sum->is_null());
}

TEST_F(LinkedAggregates, CopiesReadLikeTheirSourceAndPrepareAgain) {
    Build(10);
    smart_ptr<ENode_Func> sum = Call("sum_linked", {N("Author"), N("wrote"), N("pages"), N("tochild")});
    // The copy is taken from a prepared node and read first without a Preprocess of its own, so it
    // must carry the resolved link, field and direction with it.
    smart_ptr<I_ENode> copy = sum->CloneORX();
    ASSERT_TRUE(copy);
    auto env = EnvOver({{"Author", nullptr}});
    // The first round reads the copy as it was made and the second after it has been prepared
    // against a new environment.
    for (int round = 0; round < 2; ++round) {
        for (RecID a = 1; a <= kAuthors; ++a) {
            EXPECT_EQ(TextOf(*copy, a), TextOf(*sum, a)) << a;
        }
        copy->Preprocess(env.get());
    }
}

TEST_F(LinkedAggregates, RefuseWhatTheyCannotResolve) {
    Build(11);
    // A table that has no part in the links of Author and Book, needed for the cases about a wrong
    // or third table.
    I_TableEx* person = NewTable("Person");
    person->CreateField(String("parent"), kTypeObjectPtr, kFieldNullable | kFieldIndexed,
                        Named(Props({}, {{"Target", person}}), "parent_of"));
    using Scope = std::vector<std::pair<char const*, char const*>>;
    Scope const author{{"Author", nullptr}};
    // Neither table here is Person, which is what sets off the refusal for a function on a table
    // outside the join.
    Scope const join{{"Author", nullptr}, {"Book", nullptr}};
    struct Case {
        char const* what;
        char const* func;
        std::vector<smart_ptr<I_ENode>> args;
        Scope scope;
        // The code and the first two arguments of the error are compared, so a case fails when the
        // right kind of error names the wrong thing.
        std::uint32_t code;
        std::string arg1, arg2;
    };
    // A text is refused as a table name even when it spells one: tables are given as names, not as
    // string values.
    smart_ptr<I_ENode> text(new ENode_Str("Author"));
    // The aggregated field must lie on the far side of the link: a bare name is looked for in
    // Book, so name is not found there, and Author.key is refused because Author is the near side.
    std::vector<Case> const cases = {
        {"too few", "count_linked", {N("Author")}, author, 0x9050C, "count_linked", "2"},
        {"too many", "sum_linked", {N("Author"), N("written_by"), N("pages"), N("tochild"), N("x")}, author, 0x9050D,
         "sum_linked", "4"},
        {"a text for the table", "count_linked", {text, N("author")}, author, 0x9050B, "count_linked", "1"},
        {"no such table", "count_linked", {N("Nobody"), N("author")}, author, 0x70503, "Nobody", ""},
        {"a number for the link", "count_linked", {N("Author"), smart_ptr<I_ENode>(new ENode_Int(3))}, author,
         0x9050B, "count_linked", "2"},
        {"a field that is no link", "count_linked", {N("Author"), N("name")}, author, 0x9050B, "count_linked", "2"},
        {"a name of no table in scope", "count_linked", {N("Author"), Q("Person", "parent")}, author, 0x51500,
         "Person.parent", ""},
        {"a table not of the link", "count_linked", {N("Person"), N("wrote")}, {{"Person", nullptr}, {"Book", nullptr}},
         0x81505, "Person", "wrote"},
        {"a link node without a link", "count_linked",
         {N("Author"), smart_ptr<I_ENode>(new ENode_Link(smart_ptr<I_Link>()))}, author, 0x81502, "<UNKNOWN>", ""},
        {"a number for the count's direction", "count_linked",
         {N("Author"), N("written_by"), smart_ptr<I_ENode>(new ENode_Int(0))}, author, 0x9050B, "count_linked", "3"},
        {"a direction of neither name", "count_linked", {N("Author"), N("written_by"), N("sideways")}, author, 0x9050B,
         "count_linked", "4"},
        {"a number for the direction", "sum_linked",
         {N("Author"), N("written_by"), N("pages"), smart_ptr<I_ENode>(new ENode_Int(1))}, author, 0x9050B, "sum_linked",
         "4"},
        {"a number for the field", "sum_linked", {N("Author"), N("written_by"), smart_ptr<I_ENode>(new ENode_Int(1))},
         author, 0x9050B, "sum_linked", "3"},
        {"no such field of T2", "sum_linked", {N("Author"), N("written_by"), N("name")}, author, 0x8050B, "name", ""},
        {"a field of T1", "sum_linked", {N("Author"), N("written_by"), Q("Author", "key")}, author, 0x81505, "Author",
         "written_by"},
        {"a qualifier of no table", "sum_linked", {N("Author"), N("written_by"), Q("Nobody", "pages")}, author, 0x70503,
         "Nobody", ""},
        {"a third table in a join", "count_linked", {N("Person"), N("parent_of")}, join, 0xA000,
         "Linked function on table which is not mentioned in join", ""},
    };
    for (Case const& c : cases) {
        // Making and preparing the node both happen inside the lambda, so a refusal is caught
        // whichever of the two raises it; no value is read.
        Thrown t = ThrownBy([&] { Call(c.func, c.args, c.scope); });
        EXPECT_EQ(t.code, c.code) << c.what;
        EXPECT_EQ(t.args[0], c.arg1) << c.what;
        EXPECT_EQ(t.args[1], c.arg2) << c.what;
    }
    // A table of the link alone in scope is checked no further.
    EXPECT_EQ(Call("count_linked", {N("Author"), N("written_by")}, {{"Book", nullptr}})->long_val(1),
              static_cast<int>(BooksOf("written_by", 1).size()));
    // No table in scope at all: T1's links are found.
    EXPECT_EQ(Call("count_linked", {N("Author"), N("wrote")}, {})->long_val(1),
              static_cast<int>(BooksOf("wrote", 1).size()));
}

}  // namespace
}  // namespace orx::test
