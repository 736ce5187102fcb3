// Slot positions of the host's item and data-source interfaces: the host
// calls by position, so every table must have its methods exactly where the
// host's does, and a derived table must continue its base without a gap.
#include <cstddef>
#include <vector>

#include <gtest/gtest.h>

#include "frame/PDIntf.h"
#include "frame/ReferInt.h"
#include "frame/qv3Items.h"

namespace {

// `slot` is the position measured in the declared table, `want` the one in the host's.
struct Slot {
  const char* name;
  size_t slot, want;
};
// Dividing by the pointer size turns a byte offset into a position, so the same numbers hold in
// both builds: slot 3 lies at byte 12 with 4-byte pointers and at byte 24 with 8-byte ones.
#define SLOT(V, m, n) Slot{#m, offsetof(V, m) / sizeof(void*), n}

// The table's own slots, in order, and its size in slots.
void ExpectSlots(size_t table_size, size_t want_count, const std::vector<Slot>& slots) {
  for (const Slot& s : slots) EXPECT_EQ(s.slot, s.want) << s.name;
  // Catches a method added after the last one listed, which would move none of the others but
  // would push back every table derived from this one.
  EXPECT_EQ(table_size, want_count * sizeof(void*)) << "slot count";
}

TEST(Slots, Unknown) {
  // These three come first in every interface, which is why the own methods of the tables below
  // start at 3 or later.
  ExpectSlots(sizeof(IUnknownVtbl), 3,
              {SLOT(IUnknownVtbl, QueryInterface, 0), SLOT(IUnknownVtbl, _AddRef, 1),
               SLOT(IUnknownVtbl, _Release, 2)});
}

TEST(Slots, ReferenceItems) {
  using V = iReferentItemVtbl;
  // Fifteen methods at 3 to 17 follow the three basic ones, giving 18. Two neighbours with the
  // same signature could be swapped without a compile error; only their positions here would show
  // it.
  ExpectSlots(sizeof(V), 18,
              {SLOT(V, GetIdent, 3), SLOT(V, iGetBLOBPart, 4), SLOT(V, iGetRightLangName, 5),
               SLOT(V, iGetParent, 6), SLOT(V, iGetName, 7), SLOT(V, iGetAltName, 8),
               SLOT(V, GetUserCode, 9), SLOT(V, iGetBLOBSize, 10), SLOT(V, RefItemObject, 11),
               SLOT(V, GetSecondaryKey, 12), SLOT(V, SameClassName, 13),
               SLOT(V, iGetOrdProperty, 14), SLOT(V, iGetInt64Property, 15),
               SLOT(V, iGetStrProperty, 16), SLOT(V, iGetDoubleProperty, 17)});
  using C = iClassifierItemVtbl;
  // The first own method sits at 18, exactly the size of the base table. `Base.GetIdent` at 3
  // confirms that the base lies at the very start, so a classifier can be used wherever a
  // reference item is expected.
  ExpectSlots(sizeof(C), 24,
              {SLOT(C, Base.GetIdent, 3), SLOT(C, iChildItem, 18), SLOT(C, ChildCount, 19),
               SLOT(C, iIsChildTerminal, 20), SLOT(C, IsTerminalIndex, 21), SLOT(C, iIsChild, 22),
               SLOT(C, iIsSubChild, 23)});
}

TEST(Slots, ReferenceCollections) {
  using V = iReferentCollectionVtbl;
  ExpectSlots(sizeof(V), 12,
              {SLOT(V, GetDataVersion, 3), SLOT(V, GetRefID, 4), SLOT(V, iGetName, 5),
               SLOT(V, iAt, 6), SLOT(V, GetSecondaryOrderCount, 7), SLOT(V, iFindIDItem, 8),
               SLOT(V, iFindItemWait, 9), SLOT(V, iFindBySecondary, 10),
               SLOT(V, iGetRemoteServer, 11)});
  using C = iClassifierVtbl;
  // Continues the collection's 12 slots with four more.
  ExpectSlots(sizeof(C), 16,
              {SLOT(C, iIsTerminalItem, 12), SLOT(C, iFindFirstParentItem, 13), SLOT(C, iAtCI, 14),
               SLOT(C, NonRootCount, 15)});
}

TEST(Slots, CheckItems) {
  using V = iCheckItemVtbl;
  // These 13 slots are the common start of the three item tables checked below, so a method added
  // here moves all of their own methods.
  ExpectSlots(sizeof(V), 13,
              {SLOT(V, CheckItemObject, 3), SLOT(V, GetMainParent, 4), SLOT(V, iGetRC, 5),
               SLOT(V, UseForCalc, 6), SLOT(V, iGetSession, 7), SLOT(V, iGetSessions, 8),
               SLOT(V, iGetRefItem, 9), SLOT(V, iGetUNI, 10), SLOT(V, GetIntProperty, 11),
               SLOT(V, GetItemListProperty, 12)});
  using L = iCheckItemListVtbl;
  // The list is no check item: its own methods start at 3, right after the basic slots.
  ExpectSlots(sizeof(L), 10,
              {SLOT(L, iFindByUNI, 3), SLOT(L, IndexOfUNI, 4), SLOT(L, FindRefItem, 5),
               SLOT(L, iGetUVO, 6), SLOT(L, iCount, 7), SLOT(L, iGetItem, 8),
               SLOT(L, IntCheckItemList, 9)});
  using P = iPayBindingVtbl;
  // From 13 on the derived tables go separate ways. Slot 13 is `iDish` here, `iPrepaysCount` in
  // the current line and `IsEmpty` in the print check, so calling through the wrong interface type
  // reaches an unrelated method.
  ExpectSlots(sizeof(P), 25,
              {SLOT(P, iDish, 13), SLOT(P, iCharge, 14), SLOT(P, iCheckCurrLine, 15),
               SLOT(P, iGetiTaxDishType, 16), SLOT(P, ClosedOrError, 17), SLOT(P, iGetSeat, 18),
               SLOT(P, iTaxes, 19), SLOT(P, iDiscParts, 20), SLOT(P, iPaySum, 21),
               SLOT(P, iGetDistributedDiscounts, 22), SLOT(P, iGetTaxesAdded, 23),
               SLOT(P, iTaxesIncluded, 24)});
  using C = iCheckCurrLineVtbl;
  ExpectSlots(sizeof(C), 21,
              {SLOT(C, iPrepaysCount, 13), SLOT(C, iGetPrepay, 14), SLOT(C, WasChange, 15),
               SLOT(C, GetPayBindingCount, 16), SLOT(C, iGetPayBinding, 17), SLOT(C, BasicRate, 18),
               SLOT(C, PriceSum, 19), SLOT(C, iGetPayUNIForOwnerInfo, 20)});
  using K = iPrintCheckItemVtbl;
  // Six own methods after the 13 shared ones make 19.
  ExpectSlots(sizeof(K), 19,
              {SLOT(K, IsEmpty, 13), SLOT(K, iPayLines, 14), SLOT(K, iFindCurrLine, 15),
               SLOT(K, iCurrLinesCount, 16), SLOT(K, iGetCheckCurrLine, 17),
               SLOT(K, iCurrencySumToPay, 18)});
}

TEST(Slots, PrintingDataSource) {
  ExpectSlots(sizeof(IPDFieldDefVtbl), 6,
              {SLOT(IPDFieldDefVtbl, GetFieldName, 3), SLOT(IPDFieldDefVtbl, GetVarType, 4),
               SLOT(IPDFieldDefVtbl, GetRefColNum, 5)});
  ExpectSlots(sizeof(IPDFieldDefsVtbl), 6,
              {SLOT(IPDFieldDefsVtbl, GetCount, 3), SLOT(IPDFieldDefsVtbl, GetItem, 4),
               SLOT(IPDFieldDefsVtbl, IndexOf, 5)});
  using D = IPDDataSetVtbl;
  // Reading and writing alternate, for integers first and then strings, each with a plain and an
  // `Ind` form. Grouping all the getters together would look tidier but break the positions.
  ExpectSlots(sizeof(D), 14,
              {SLOT(D, GetName, 3), SLOT(D, GetFieldDefs, 4), SLOT(D, GetRecCount, 5),
               SLOT(D, GetIntValue, 6), SLOT(D, SetIntValue, 7), SLOT(D, GetIntValueInd, 8),
               SLOT(D, SetIntValueInd, 9), SLOT(D, GetStrValue, 10), SLOT(D, SetStrValue, 11),
               SLOT(D, GetStrValueInd, 12), SLOT(D, SetStrValueInd, 13)});
  ExpectSlots(sizeof(IPDDataSourceVtbl), 6,
              {SLOT(IPDDataSourceVtbl, GetCount, 3), SLOT(IPDDataSourceVtbl, GetItem, 4),
               SLOT(IPDDataSourceVtbl, GetItemByName, 5)});
}

// An interface is one table pointer, so a pointer to any of them is the
// host's interface pointer.
TEST(Slots, InterfacesHoldOnlyTheTablePointer) {
  // A data member or a C++ virtual method added to one of these types would make it larger than a
  // pointer and fail here. The longest derivations are included, since each level could add
  // something.
  EXPECT_EQ(sizeof(iClassifierItem), sizeof(void*));
  EXPECT_EQ(sizeof(iPayBinding), sizeof(void*));
  EXPECT_EQ(sizeof(iClassifier), sizeof(void*));
  EXPECT_EQ(sizeof(IPDDataSource), sizeof(void*));
}

}  // namespace
