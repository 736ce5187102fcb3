// The owning reference and the wrappers of slots that answer an interface:
// every reference the host hands over is released exactly once. The stand-in
// host's items count the references taken from them: every count ends where
// it began.
#include <gtest/gtest.h>

#include "frame/HostRef.h"
#include "frame/ReferInt.h"
#include "hosttools/host/HostItems.h"

namespace {

using hosttools::Ledger;
using hosttools::RefCollection;
using hosttools::RefItem;

TEST(HostRef, EachOwnerReleasesOnce) {
  Ledger ledger;
  RefItem item(ledger);
  {
    auto a = HostRef<iReferentItem>::Retain(&item);
    EXPECT_EQ(item.refs, 1);
    HostRef<iReferentItem> b = a;  // copy: a reference of its own
    EXPECT_EQ(item.refs, 2);
    HostRef<iReferentItem> c = std::move(b);  // move: no new reference
    EXPECT_EQ(item.refs, 2);
    EXPECT_FALSE(b);
    c = a;  // assigning the same object keeps the count right
    EXPECT_EQ(item.refs, 2);
    a.Reset();
    EXPECT_EQ(item.refs, 1);
    iReferentItem* raw = c.Detach();  // the caller takes it over
    EXPECT_EQ(item.refs, 1);
    auto d = HostRef<iReferentItem>::Adopt(raw);
    EXPECT_EQ(d.Get(), static_cast<iReferentItem*>(&item));
  }
  EXPECT_EQ(item.refs, 0);
  EXPECT_EQ(ledger.over_released, 0);
}

TEST(HostRef, ClearedOutReleasesWhatTheVariableHeld) {
  Ledger ledger;
  RefItem item(ledger);
  auto r = HostRef<iReferentItem>::Retain(&item);
  iReferentItem** out = r.ClearedOut();
  EXPECT_EQ(*out, nullptr);
  EXPECT_EQ(item.refs, 0);
}

TEST(HostRef, DerivedInterfaceConvertsWithoutANewReference) {
  Ledger ledger;
  RefItem item(ledger);
  {
    auto cls = HostRef<iClassifierItem>::Retain(&item);
    HostRef<iReferentItem> ref = std::move(cls);
    EXPECT_EQ(item.refs, 1);
    EXPECT_EQ(ref->GetUserCode(), 0);
  }
  EXPECT_EQ(item.refs, 0);
}

// The callee always finds the variable null, and a reference that the
// caller's variable held before is released once the answer is in.
TEST(HostRef, SlotAnswersGoIntoAFreshVariable) {
  Ledger ledger;
  RefItem parent(ledger), first(ledger), second(ledger);
  RefCollection table(ledger);
  parent.children = {&first, &second};
  parent.parent = &table;
  {
    HostRef<iReferentItem> child = parent.iChildItem(0);  // stdcall slot
    EXPECT_EQ(child.Get(), static_cast<iReferentItem*>(&first));
    EXPECT_EQ(first.refs, 1);
    child = parent.iChildItem(1);
    EXPECT_EQ(first.refs, 0);
    EXPECT_EQ(second.refs, 1);
    EXPECT_FALSE(parent.iChildItem(2));

    HostRef<iReferentCollection> col = parent.iGetParent();  // register slot
    EXPECT_EQ(col.Get(), static_cast<iReferentCollection*>(&table));
    EXPECT_EQ(table.refs, 1);
  }
  EXPECT_EQ(ledger.dirty_results, 0);
  for (RefItem* it : {&parent, &first, &second}) EXPECT_EQ(it->refs, 0);
  EXPECT_EQ(table.refs, 0);
  EXPECT_EQ(ledger.over_released, 0);
}

// Walking down a tree in one variable: the object called is the one the
// variable holds, and it must stay alive until its answer is stored.
TEST(HostRef, AnswerStoredOverTheObjectCalled) {
  Ledger ledger;
  RefItem root(ledger), child(ledger), grandchild(ledger);
  root.children = {&child};
  child.children = {&grandchild};
  root.AddRef();  // the test's own reference, which the variable takes over
  auto cur = HostRef<iReferentItem>::Adopt(&root);
  for (int level = 0; level < 2; ++level)
    cur = static_cast<iClassifierItem*>(cur.Get())->iChildItem(0);
  EXPECT_EQ(cur.Get(), static_cast<iReferentItem*>(&grandchild));
  cur.Reset();
  EXPECT_EQ(root.refs, 0);
  EXPECT_EQ(child.refs, 0);
  EXPECT_EQ(grandchild.refs, 0);
  EXPECT_EQ(ledger.calls_unheld, 0);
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
    Ledger ledger;
    RefItem item(ledger);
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
    EXPECT_EQ(item.refs, 0) << c.name;
    EXPECT_EQ(ledger.over_released, 0) << c.name;
  }
}

}  // namespace
