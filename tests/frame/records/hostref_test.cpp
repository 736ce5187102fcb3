// The owning reference and the wrappers of slots that answer an interface:
// every reference the host hands over is released exactly once.
#include <gtest/gtest.h>

#include "fake_items.h"
#include "frame/HostRef.h"
#include "frame/ReferInt.h"

namespace {

TEST(HostRef, EachOwnerReleasesOnce) {
  fake::Item item;
  {
    auto a = HostRef<iReferentItem>::Retain(&item);
    EXPECT_EQ(item.refs, 2);
    HostRef<iReferentItem> b = a;  // copy: a reference of its own
    EXPECT_EQ(item.refs, 3);
    HostRef<iReferentItem> c = std::move(b);  // move: no new reference
    EXPECT_EQ(item.refs, 3);
    EXPECT_FALSE(b);
    c = a;  // assigning the same object keeps the count right
    EXPECT_EQ(item.refs, 3);
    a.Reset();
    EXPECT_EQ(item.refs, 2);
    iReferentItem* raw = c.Detach();  // the caller takes it over
    EXPECT_EQ(item.refs, 2);
    auto d = HostRef<iReferentItem>::Adopt(raw);
    EXPECT_EQ(d.Get(), static_cast<iReferentItem*>(&item));
  }
  EXPECT_EQ(item.refs, 1);
  EXPECT_EQ(item.over_released, 0);
}

TEST(HostRef, ClearedOutReleasesWhatTheVariableHeld) {
  fake::Item item;
  auto r = HostRef<iReferentItem>::Retain(&item);
  iReferentItem** out = r.ClearedOut();
  EXPECT_EQ(*out, nullptr);
  EXPECT_EQ(item.refs, 1);
}

TEST(HostRef, DerivedInterfaceConvertsWithoutANewReference) {
  fake::Item item;
  {
    auto cls = HostRef<iClassifierItem>::Retain(&item);
    HostRef<iReferentItem> ref = std::move(cls);
    EXPECT_EQ(item.refs, 2);
    EXPECT_EQ(ref->GetUserCode(), 0);
  }
  EXPECT_EQ(item.refs, 1);
}

// The callee always finds the variable null, and a reference that the
// caller's variable held before is released once the answer is in.
TEST(HostRef, SlotAnswersGoIntoAFreshVariable) {
  fake::Item parent, first, second;
  fake::Collection table;
  parent.children = {&first, &second};
  parent.parent = &table;
  {
    HostRef<iReferentItem> child = parent.iChildItem(0);  // stdcall slot
    EXPECT_EQ(child.Get(), static_cast<iReferentItem*>(&first));
    EXPECT_EQ(first.refs, 2);
    child = parent.iChildItem(1);
    EXPECT_EQ(first.refs, 1);
    EXPECT_EQ(second.refs, 2);
    EXPECT_FALSE(parent.iChildItem(2));

    HostRef<iReferentCollection> col = parent.iGetParent();  // register slot
    EXPECT_EQ(col.Get(), static_cast<iReferentCollection*>(&table));
    EXPECT_EQ(table.refs, 2);
  }
  EXPECT_EQ(parent.result_was_null, (std::vector<bool>{true, true, true, true}));
  for (fake::Item* it : {&parent, &first, &second}) {
    EXPECT_EQ(it->refs, 1);
    EXPECT_EQ(it->over_released, 0);
  }
  EXPECT_EQ(table.refs, 1);
}

// Walking down a tree in one variable: the object called is the one the
// variable holds, and it must stay alive until its answer is stored.
TEST(HostRef, AnswerStoredOverTheObjectCalled) {
  fake::Item root, child, grandchild;
  root.children = {&child};
  child.children = {&grandchild};
  auto cur = HostRef<iReferentItem>::Adopt(&root);  // the only reference
  for (int level = 0; level < 2; ++level)
    cur = static_cast<iClassifierItem*>(cur.Get())->iChildItem(0);
  EXPECT_EQ(cur.Get(), static_cast<iReferentItem*>(&grandchild));
  cur.Reset();
  EXPECT_EQ(root.refs, 0);
  EXPECT_EQ(child.refs, 1);
  EXPECT_EQ(grandchild.refs, 1);
  EXPECT_EQ(root.calls_after_last_release + child.calls_after_last_release, 0);
}

TEST(HostRef, QueryAnswersOnlyWhatTheObjectImplements) {
  struct Case {
    const char* name;
    bool classifier, stores_on_refusal, null_ref;
    bool want;
  } const cases[] = {
      {"classifier item", true, false, false, true},
      {"plain item", false, false, false, false},
      {"plain item that stores on refusal", false, true, false, false},
      {"no object", true, false, true, false},
  };
  for (const Case& c : cases) {
    fake::Item item;
    item.classifier = c.classifier;
    item.stores_on_refusal = c.stores_on_refusal;
    {
      HostRef<iReferentItem> ref;
      if (!c.null_ref) ref = HostRef<iReferentItem>::Retain(&item);
      HostRef<iClassifierItem> cls = ref.Query<iClassifierItem>();
      EXPECT_EQ(static_cast<bool>(cls), c.want) << c.name;
      if (c.want) {
        EXPECT_EQ(cls.Get(), static_cast<iClassifierItem*>(&item)) << c.name;
      }
    }
    EXPECT_EQ(item.refs, 1) << c.name;
    EXPECT_EQ(item.over_released, 0) << c.name;
  }
}

}  // namespace
