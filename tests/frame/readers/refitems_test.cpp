// Reference items: lookups by identifier and user code, names and codes,
// main parents, this server and restaurant, and categories.
#include <optional>
#include <string>
#include <vector>

#include "frame/Exception.h"
#include "tests/frame/readers/readers_fixture.h"

namespace readerstest {
namespace {

using RefItemsTest = ReadersTest;

// The object is found first and then queried for the reference item interface, so an empty answer
// has two causes: nothing under the identifier (99), or an object that refuses the query (4).
// `found` plants the second kind, which the table of items alone could not hold.
TEST_F(RefItemsTest, FindReferentItemByIdentifier) {
  hosttools::RefItem& item = data().NewRefItem();
  item.ident = 3;
  data().tables[20] = {data().Attach(item)};
  hosttools::PayBinding& other = data().NewPayBinding();  // no reference item
  data().found[{20, 4}] = data().Attach(other);

  EXPECT_EQ(obj().FindReferentItem(20, 3).Get(), static_cast<iReferentItem*>(&item));
  EXPECT_FALSE(obj().FindReferentItem(20, 99));
  EXPECT_FALSE(obj().FindReferentItem(20, 4));
  // A miss on 99 logs no "intf ?", because there is no object to query. Identifier 4 logs both
  // steps, which tells a refused query apart from a failed lookup.
  EXPECT_EQ(Log(), (std::vector<std::string>{"find 20 3", "intf ?", "find 20 99", "find 20 4",
                                             "intf ?"}));
}

// Each entry of a collection: no object, an object without the interface,
// or an item with a user code and maybe a "Status".
struct Entry {
  enum Kind { kNull, kPlain, kItem } kind;
  // Compared with the 7 that every case asks for; null and plain entries leave it at 0.
  int32_t code = 0;
  // Empty means the item has no "Status" at all, which the lookup treats differently from a stored
  // 0: the first is accepted, the second is passed over.
  std::optional<int32_t> status;
};

// An item is answered when its code matches and its "Status" is positive or absent; 0 and negative
// values are passed over. With {7, status 0} followed by {7, status 1}, index 0 is asked and
// refused and index 1 is answered. When two entries qualify, the lower index wins.
TEST_F(RefItemsTest, FindReferentItemByCodeScansInIndexOrder) {
  using E = Entry;
  struct Case {
    const char* name;
    std::vector<Entry> entries;
    int answer;  // index of the answered entry, -1 for none
  };
  const Case cases[] = {
      {"empty", {}, -1},
      {"status 0 then 1", {{E::kItem, 7, 0}, {E::kItem, 7, 1}}, 1},
      {"both active: the lower index", {{E::kItem, 7, 3}, {E::kItem, 7, 3}}, 0},
      {"no status", {{E::kItem, 7, std::nullopt}}, 0},
      {"negative status", {{E::kItem, 7, -1}}, -1},
      {"other codes, null and plain objects", {{E::kItem, 8, 3}, {E::kNull, 0, {}}, {E::kPlain, 0, {}}, {E::kItem, 7, 2}},
       3},
  };
  for (const Case& c : cases) {
    std::vector<hosttools::RefItem*> items;
    std::vector<HostObject> table;
    for (const Entry& e : c.entries) {
      // An item is made even for null and plain entries, so that `items` and `table` keep the same
      // indices and `items[c.answer]` names the right object.
      hosttools::RefItem& item = data().NewRefItem();
      item.user_code = e.code;
      // Left unset for an empty status, so the property is really missing and not zero.
      if (e.status) item.ord[u"Status"] = *e.status;
      items.push_back(&item);
      table.push_back(e.kind == E::kNull ? nullptr : e.kind == E::kPlain ? data().NewObject() : data().Attach(item));
    }
    data().tables[30] = table;
    // The call counts below must cover this case alone, not the ones before it.
    host.ClearCalls();
    {
      const HostRef<iReferentItem> found = obj().FindReferentItemByCode(30, 7);
      EXPECT_EQ(found.Get(), c.answer < 0 ? nullptr : static_cast<iReferentItem*>(items[c.answer]))
          << c.name;
      // Checked while `found` is still alive: the one reference held is the answer's. A higher
      // number would mean that a candidate passed over during the scan was not given back.
      EXPECT_EQ(data().ledger.held, c.answer < 0 ? 0 : 1) << c.name;
    }
    const auto by_index = host.CallsTo(hosttools::kRefItemByNumber);
    // The scan stops at its answer. Answer 3 means indices 0 to 3 were asked, four calls; with no
    // answer every entry is asked, so the empty table gives 0 calls.
    const size_t asked = c.answer < 0 ? c.entries.size() : static_cast<size_t>(c.answer) + 1;
    EXPECT_EQ(by_index.size(), asked) << c.name;
    // The size of the collection is read once before the loop, not again at each step, and it is
    // read even when the collection is empty.
    EXPECT_EQ(host.CallsTo(hosttools::kRefItemCount).size(), 1u) << c.name;
  }
}

TEST_F(RefItemsTest, NamesCodesAndProperties) {
  // 256 UTF-16 units are the whole capacity of the name buffer, 512 bytes. A name of this length
  // leaves no room for a terminator, so the reader must stop at the buffer's end by itself.
  const std::u16string full(256, u'n');
  std::u16string with_nul(20, u'm');
  // A NUL in the middle ends the name: of the 20 units only the 10 before it are read.
  with_nul[10] = 0;
  struct Case {
    std::u16string name;
    std::u16string expected;
  };
  const Case cases[] = {
      {full, full},                              // fills the buffer, no NUL
      {full + u"beyond", full},                  // what does not fit is not seen
      {with_nul, with_nul.substr(0, 10)},
      {u"", u""},
  };
  for (const Case& c : cases) {
    hosttools::RefItem& item = data().NewRefItem();
    item.name = c.name;
    item.alt_name = u"alt" + c.name;
    EXPECT_EQ(obj().RefItemName(&item), c.expected);
    // The prefix takes part in the cut. "alt" and 256 units make 259, of which the first 256
    // remain, so the last three are lost; the shorter names come through whole.
    EXPECT_EQ(obj().RefItemAltName(&item), (u"alt" + c.expected).substr(0, 256));
    // One entry for each of the two calls. The size is passed in bytes, 256 units of 2 bytes each,
    // and not in characters.
    EXPECT_EQ(item.name_sizes, (std::vector<int32_t>{512, 512}));
  }
  // A null item gives an empty name and no exception, so callers can pass on a failed lookup.
  EXPECT_EQ(obj().RefItemName(nullptr), u"");
  EXPECT_EQ(obj().RefItemAltName(nullptr), u"");

  hosttools::RefItem& item = data().NewRefItem();
  item.user_code = -12;
  item.ord[u"Depth"] = 4;
  EXPECT_EQ(obj().RefItemCode(&item), -12);
  EXPECT_EQ(obj().RefItemCode(nullptr), 0);
  EXPECT_EQ(obj().GetIntProperty(static_cast<iReferentItem*>(&item), u"Depth", -1), 4);
  // The last argument is the answer both for a property the item lacks and for a null item. A
  // caller can't tell these from a stored -1.
  EXPECT_EQ(obj().GetIntProperty(static_cast<iReferentItem*>(&item), u"Nope", -1), -1);
  EXPECT_EQ(obj().GetIntProperty(static_cast<iReferentItem*>(nullptr), u"Depth", -1), -1);
}

// Sets up the whole chain that the restaurant lookup follows: the host's integer gives the
// server's identifier, the server's "MainParentIdent" gives the restaurant's, and the restaurant
// must then answer as a classifier. Each test breaks one link and checks what comes back.
class ServerTest : public ReadersTest {
 protected:
  // Server 5 in table 94 with main parent 9; restaurant 9 in table 137.
  void SetUp() override {
    ReadersTest::SetUp();
    server.ident = 5;
    server.ord[u"MainParentIdent"] = 9;
    restaurant.ident = 9;
    // Without this flag the item is found but refuses the classifier interface, and the restaurant
    // lookup raises an exception.
    restaurant.classifier = true;
    data().tables[94] = {data().Attach(server)};
    data().tables[137] = {data().Attach(restaurant)};
    host.int_sys["#SYS#ThisServerIdent"] = 5;
  }
  // These initializers run while the fixture is being constructed, before `SetUp`, so `data()`
  // must be usable by then.
  hosttools::RefItem& server = data().NewRefItem();
  hosttools::RefItem& restaurant = data().NewRefItem();
};

TEST_F(ServerTest, ThisServerAndRestaurant) {
  EXPECT_EQ(obj().ThisServerItem().Get(), static_cast<iReferentItem*>(&server));
  {
    const HostRef<iClassifierItem> found = obj().ThisRestaurantItem();
    EXPECT_EQ(found.Get(), static_cast<iClassifierItem*>(&restaurant));
    // The caller holds the restaurant only. The server was needed just to read its main parent,
    // and its reference is already returned.
    EXPECT_EQ(restaurant.refs, 1);
    EXPECT_EQ(server.refs, 0);
  }
  // The first three entries come from `ThisServerItem`, the other five from `ThisRestaurantItem`.
  // The latter reads the identifier and finds the server anew, so nothing is remembered between
  // the calls.
  const auto log = Log();
  EXPECT_EQ(log, (std::vector<std::string>{"intsys 0 '#SYS#ThisServerIdent'", "find 94 5", "intf ?",
                                           "intsys 0 '#SYS#ThisServerIdent'", "find 94 5", "intf ?",
                                           "find 137 9", "intf ?"}));
}

// A missing identifier reads as 0 and is still looked up; there is no early exit. Both answers are
// empty because table 94 has no item 0.
TEST_F(ServerTest, NoServerIdentLooksUpZero) {
  host.int_sys.clear();
  EXPECT_FALSE(obj().ThisServerItem());
  EXPECT_FALSE(obj().ThisRestaurantItem());
  EXPECT_EQ(host.CallsTo(hosttools::kFindRefItem).at(0).args, (std::vector<int64_t>{94, 0}));
}

// Missing data and a wrong type end differently. No parent property, an unknown parent or a null
// item gives an empty reference; a parent that exists but is no classifier raises
// `EIntfCastError`.
TEST_F(ServerTest, MainParentMissingOrNotAClassifier) {
  server.ord.erase(u"MainParentIdent");
  EXPECT_FALSE(obj().ThisRestaurantItem());
  server.ord[u"MainParentIdent"] = 10;  // no such restaurant
  EXPECT_FALSE(obj().ThisRestaurantItem());
  EXPECT_FALSE(obj().RefItemMainParent(nullptr, 137));

  server.ord[u"MainParentIdent"] = 9;
  restaurant.classifier = false;
  try {
    obj().ThisRestaurantItem();
    ADD_FAILURE() << "nothing raised";
  } catch (const EIntfCastError& e) {
    EXPECT_EQ(e.Message(), u"Interface not supported");
  }
  // Every reference taken on the way is back.
  EXPECT_EQ(data().ledger.held, 0);
}

// The search goes one level deep: first the classification, then its direct children in index
// order. A category further down is not found, as the grandchild case shows, and children that are
// null or no classifiers don't stop the search.
TEST_F(RefItemsTest, FindCategoryForAsksTheClassificationAndItsChildren) {
  hosttools::RefItem& menu = data().NewRefItem();
  struct Case {
    const char* name;
    bool classification_holds;
    std::vector<int> children;  // 0: null, 1: plain item, 2: category that holds, 3: category
                                // whose own child holds
    int answer;                 // -1 none, -2 the classification, else the child index
  };
  const Case cases[] = {
      {"the classification itself first", true, {2}, -2},
      {"a plain child is passed over", false, {1, 2}, 1},
      {"a null child is passed over", false, {0, 2}, 1},
      {"grandchild only", false, {3}, -1},
      {"no children", false, {}, -1},
  };
  for (const Case& c : cases) {
    hosttools::RefItem& root = data().NewRefItem();
    root.classifier = true;
    if (c.classification_holds) root.holds.insert(&menu);
    for (int kind : c.children) {
      if (kind == 0) {
        // The null takes up an index of its own, so for {0, 2} the category sits at index 1, as
        // the case expects.
        root.children.push_back(nullptr);
        continue;
      }
      hosttools::RefItem& child = data().NewRefItem();
      // Kind 3 is a classifier too but holds nothing itself, so that case fails on depth and not
      // on the missing interface.
      child.classifier = kind != 1;
      if (kind == 2) child.holds.insert(&menu);
      if (kind == 3) {
        hosttools::RefItem& grandchild = data().NewRefItem();
        grandchild.classifier = true;
        grandchild.holds.insert(&menu);
        child.children.push_back(&grandchild);
      }
      root.children.push_back(&child);
    }
    iClassifierItem* expected = c.answer == -2   ? &root
                                : c.answer == -1 ? nullptr
                                                 : root.children[static_cast<size_t>(c.answer)];
    {
      const HostRef<iClassifierItem> found = obj().FindCategoryFor(&root, &menu);
      EXPECT_EQ(found.Get(), expected) << c.name;
      // The answer is a reference of the caller's own, the classification too.
      EXPECT_EQ(data().ledger.held, expected ? 1 : 0) << c.name;
    }
  }
  EXPECT_FALSE(obj().FindCategoryFor(nullptr, &menu));
}

}  // namespace
}  // namespace readerstest
