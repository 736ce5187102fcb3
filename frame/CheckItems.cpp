// Walks over check items: the lines of an order's sessions, and the payment
// bindings of a printed check.
#include "frame/intfcom.h"

// Walks two nested levels of host or check objects by index and hands each match to a callback
// together with its parent and the caller's Param. Counts are read once before each loop, so a
// callback should not add or remove items. Null objects on the way are passed over without ending
// the walk.
void tInterfaceCommon::EnumCheckItems(HostObject Sessions, int32_t CheckItemRefColNum,
                                      const tEnumCheckItemCallbackEx& Callback, void* Param) {
  const HostCallback c = cb();
  if (!c) return;
  const int32_t sessions = c->CheckItemCount(CommonInterface(), Sessions);
  for (int32_t i = 0; i < sessions; ++i) {
    const HostObject session = c->CheckItemByNumber(CommonInterface(), Sessions, i);
    const HostObject lines = GetObjProperty(session, u"Lines", nullptr);
    if (!lines) continue;
    const int32_t count = c->CheckItemCount(CommonInterface(), lines);
    for (int32_t j = 0; j < count; ++j) {
      const HostObject line = c->CheckItemByNumber(CommonInterface(), lines, j);
      // A CheckItemRefColNum of 0 lets every line through without reading the property.
      if (CheckItemRefColNum == 0 || GetIntProperty(line, u"RefColNum", 0) == CheckItemRefColNum)
        Callback(line, Param, session);
    }
  }
}

void tInterfaceCommon::EnumPayBindings(iPrintCheckItem* PrintCheck,
                                       const tEnumPayBindingCallback& Callback, void* Param) {
  if (!PrintCheck) return;
  // Holds its own reference for the whole walk, so a callback that releases the caller's cannot
  // end the check's life midway.
  const HostRef<iPrintCheckItem> check = HostRef<iPrintCheckItem>::Retain(PrintCheck);
  const int32_t lines = check->iCurrLinesCount();
  for (int32_t i = 0; i < lines; ++i) {
    const HostRef<iCheckCurrLine> line = check->iGetCheckCurrLine(i);
    if (!line) continue;  // a null currency line is passed over
    const int32_t bindings = line->GetPayBindingCount();
    for (int32_t j = 0; j < bindings; ++j) {
      const HostRef<iPayBinding> binding = line->iGetPayBinding(j);
      if (binding) Callback(binding.Get(), line.Get(), Param);
    }
  }
}
