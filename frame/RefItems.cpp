// Reference items and classifiers: lookups by identifier and user code,
// names and codes, main parents, this server and restaurant, categories.
#include <string>

#include "frame/Exception.h"
#include "frame/intfcom.h"

namespace {

// Passed as the RefNum of FindReferentItem, the first directly and the second through
// RefItemMainParent.
constexpr int32_t kServersTable = 94;
constexpr int32_t kRestaurantsTable = 137;

// The outcome of GetObjInterface is not looked at: a null item is the sign of failure, and a null
// obj gives the same answer without a call to the host.
HostRef<iReferentItem> ItemOf(tInterfaceCommon& self, HostObject obj) {
  HostRef<iReferentItem> item;
  if (obj) self.GetObjInterface(obj, IID_iReferentItem, item);
  return item;
}

// A name written into a buffer of 256 characters: up to its first NUL, all
// 256 when the item left none. The buffer starts empty, so an item that
// writes nothing has an empty name.
template <class Get>
std::u16string NameFrom(iReferentItem* Item, Get get) {
  if (!Item) return {};
  // The size passed to the item is in bytes: 256 characters of 2 bytes make 512. A count of
  // characters would offer it only half the buffer.
  char16_t buffer[256] = {};
  get(Item, buffer, static_cast<int32_t>(sizeof buffer));
  size_t length = 0;
  while (length < 256 && buffer[length] != 0) ++length;
  return std::u16string(buffer, length);
}

}  // namespace

HostRef<iReferentItem> tInterfaceCommon::FindReferentItem(int32_t RefNum, int32_t Id) {
  const HostCallback c = cb();
  if (!c) return nullptr;
  return ItemOf(*this, c->FindRefItem(CommonInterface(), RefNum, Id));
}

// A linear search in host order. A count of zero or less skips the loop and gives null.
HostRef<iReferentItem> tInterfaceCommon::FindReferentItemByCode(int32_t RefNum, int32_t Code) {
  const HostCallback c = cb();
  if (!c) return nullptr;
  const int32_t count = c->RefItemCount(CommonInterface(), RefNum);
  for (int32_t i = 0; i < count; ++i) {
    HostRef<iReferentItem> item = ItemOf(*this, c->RefItemByNumber(CommonInterface(), RefNum, i));
    if (!item || item->GetUserCode() != Code) continue;
    int32_t status = 0;
    // An item without a Status property is accepted, and so is one whose status is 0 or negative.
    // With two items of code 7, the first with status 3 and the second with status 0, the first is
    // passed over and the second returned.
    if (!item->iGetOrdProperty(u"Status", &status) || status > 0) return item;
  }
  return nullptr;
}

// PropName goes to the item whole: dots are not followed as they are in the overload for host
// objects. A value stored by a failed read is ignored.
int32_t tInterfaceCommon::GetIntProperty(iReferentItem* R, const std::u16string& PropName,
                                         int32_t defvalue) {
  int32_t value = 0;
  return R && R->iGetOrdProperty(PropName.c_str(), &value) ? value : defvalue;
}

std::u16string tInterfaceCommon::RefItemName(iReferentItem* Item) {
  return NameFrom(Item, [](iReferentItem* i, char16_t* b, int32_t n) { i->iGetName(b, n); });
}

std::u16string tInterfaceCommon::RefItemAltName(iReferentItem* Item) {
  return NameFrom(Item, [](iReferentItem* i, char16_t* b, int32_t n) { i->iGetAltName(b, n); });
}

// The 0 for a null item cannot be told from an item whose code is 0.
int32_t tInterfaceCommon::RefItemCode(iReferentItem* Item) { return Item ? Item->GetUserCode() : 0; }

// Reads the parent's identifier from the item, then looks it up in ParentColID. No item, no such
// property and no such parent all give null.
HostRef<iClassifierItem> tInterfaceCommon::RefItemMainParent(iReferentItem* Item,
                                                            int32_t ParentColID) {
  int32_t ident = 0;
  if (!Item || !Item->iGetOrdProperty(u"MainParentIdent", &ident)) return nullptr;
  const HostRef<iReferentItem> parent = FindReferentItem(ParentColID, ident);
  if (!parent) return nullptr;
  HostRef<iClassifierItem> classifier = parent.Query<iClassifierItem>();
  // The parent exists but is not a classifier, so ParentColID does not fit this item. Raising
  // keeps this apart from the null that means no parent.
  if (!classifier) throw EIntfCastError();
  return classifier;
}

HostRef<iReferentItem> tInterfaceCommon::ThisServerItem() {
  return FindReferentItem(kServersTable, GetIntSysParameter(0, kSysThisServerIdent, 0));
}

HostRef<iClassifierItem> tInterfaceCommon::ThisRestaurantItem() {
  // The local reference keeps the server item alive while RefItemMainParent works on the raw
  // pointer.
  const HostRef<iReferentItem> server = ThisServerItem();
  if (!server) return nullptr;
  return RefItemMainParent(server.Get(), kRestaurantsTable);
}

// Looks at two levels only: the classification itself, then its direct children in order. The
// first one that claims the item wins.
HostRef<iClassifierItem> tInterfaceCommon::FindCategoryFor(iClassifierItem* Classification,
                                                          iReferentItem* MenuItem) {
  if (!Classification) return nullptr;
  // The pointer is the caller's, so the answer needs a reference of its own; otherwise its release
  // would use up the caller's.
  if (Classification->iIsChild(MenuItem)) return HostRef<iClassifierItem>::Retain(Classification);
  const int32_t count = Classification->ChildCount();
  for (int32_t i = 0; i < count; ++i) {
    // A null child, or one that is a plain reference item, is passed over.
    const HostRef<iClassifierItem> category =
        Classification->iChildItem(i).Query<iClassifierItem>();
    if (category && category->iIsChild(MenuItem)) return category;
  }
  return nullptr;
}
