// 32-bit product build only: the slot declarations against callees written
// in assembly exactly as the host's conventions say, one of each kind:
//   iReferentCollection.iGetName  register: Self EAX, Buffer EDX, Size ECX
//   iClassifierItem.iChildItem    stdcall, interface answer: the address of
//                                 the variable first, then Self, then Index;
//                                 the callee removes 12 bytes
//   iReferentItem.iGetParent      register, interface answer: Self EAX, the
//                                 address of the variable EDX
//   iClassifierItem.iIsChild      stdcall Boolean: only AL counts, whatever
//                                 the rest of EAX holds
// The first three note their registers, arguments and stack pointer on
// entry; the stack pointer must be the same on every call of a loop, or the
// caller and the callee disagree on who removes what.
#include <cstdint>

#include <gtest/gtest.h>

#include "frame/ReferInt.h"
#include "hosttools/host/HostItems.h"

extern "C" {
uint32_t conv_seen[5];  // three arguments, the stack pointer, the variable's old value
void* conv_answer;      // what the interface-answering callees store
uint32_t conv_eax;      // the whole EAX that the Boolean callee answers
void conv_iGetName();
void conv_iChildItem();
void conv_iGetParent();
void conv_iIsChild();
}

asm(R"(
  .text
  .globl _conv_iGetName
_conv_iGetName:
  movl %eax, _conv_seen
  movl %edx, _conv_seen+4
  movl %ecx, _conv_seen+8
  movl %esp, _conv_seen+12
  leal 1000(%ecx), %eax
  ret

  .globl _conv_iChildItem
_conv_iChildItem:
  movl 4(%esp), %eax
  movl %eax, _conv_seen
  movl 8(%esp), %ecx
  movl %ecx, _conv_seen+4
  movl 12(%esp), %ecx
  movl %ecx, _conv_seen+8
  movl %esp, _conv_seen+12
  movl (%eax), %ecx
  movl %ecx, _conv_seen+16
  movl _conv_answer, %ecx
  movl %ecx, (%eax)
  ret $12

  .globl _conv_iGetParent
_conv_iGetParent:
  movl %eax, _conv_seen
  movl %edx, _conv_seen+4
  movl $0, _conv_seen+8
  movl %esp, _conv_seen+12
  movl (%edx), %ecx
  movl %ecx, _conv_seen+16
  movl _conv_answer, %ecx
  movl %ecx, (%edx)
  ret

  .globl _conv_iIsChild
_conv_iIsChild:
  movl _conv_eax, %eax
  ret $8
)");

namespace {

template <class Slot>
Slot AsSlot(void (*code)()) {
  return reinterpret_cast<Slot>(reinterpret_cast<void*>(code));
}

uint32_t Addr(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Items of the stand-in host whose tables hold the assembly callees in place
// of their own slots; their counting IUnknown slots stay.
struct AsmObject : hosttools::RefItem {
  iClassifierItemVtbl table;
  explicit AsmObject(hosttools::Ledger& ledger) : RefItem(ledger), table(*vt()) {
    table.Base.iGetParent = AsSlot<decltype(table.Base.iGetParent)>(conv_iGetParent);
    table.iChildItem = AsSlot<decltype(table.iChildItem)>(conv_iChildItem);
    table.iIsChild = AsSlot<decltype(table.iIsChild)>(conv_iIsChild);
    lpVtbl = &table.Base.Base;
  }
};

struct AsmCollection : hosttools::RefCollection {
  iReferentCollectionVtbl table;
  explicit AsmCollection(hosttools::Ledger& ledger) : RefCollection(ledger), table(*vt()) {
    table.iGetName = AsSlot<decltype(table.iGetName)>(conv_iGetName);
    lpVtbl = &table.Base;
  }
};

TEST(Conventions, RegisterSlot) {
  hosttools::Ledger ledger;
  AsmCollection col(ledger);
  char16_t buffer[8];
  uint32_t esp[2];
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(col.iGetName(buffer, 16 + i), 1016 + i);
    EXPECT_EQ(conv_seen[0], Addr(&col));
    EXPECT_EQ(conv_seen[1], Addr(buffer));
    EXPECT_EQ(conv_seen[2], 16u + i);
    esp[i] = conv_seen[3];
  }
  EXPECT_EQ(esp[0], esp[1]);
}

TEST(Conventions, StdcallSlotWithAnInterfaceAnswer) {
  hosttools::Ledger ledger;
  AsmObject self(ledger);
  hosttools::RefItem answer(ledger);
  conv_answer = static_cast<iReferentItem*>(&answer);
  uint32_t esp[2];
  for (int i = 0; i < 2; ++i) {
    answer.AddRef();  // the reference the callee hands over
    HostRef<iReferentItem> child = self.iChildItem(7 + i);
    EXPECT_EQ(child.Get(), static_cast<iReferentItem*>(&answer));
    EXPECT_NE(conv_seen[0], 0u);  // the variable's address
    EXPECT_EQ(conv_seen[1], Addr(static_cast<iClassifierItem*>(&self)));
    EXPECT_EQ(conv_seen[2], 7u + i);
    EXPECT_EQ(conv_seen[4], 0u);  // the variable was cleared
    esp[i] = conv_seen[3];
    child.Reset();
    EXPECT_EQ(answer.refs, 0);
  }
  EXPECT_EQ(esp[0], esp[1]);
}

TEST(Conventions, RegisterSlotWithAnInterfaceAnswer) {
  hosttools::Ledger ledger;
  AsmObject self(ledger);
  hosttools::RefCollection answer(ledger);
  conv_answer = static_cast<iReferentCollection*>(&answer);
  uint32_t esp[2];
  for (int i = 0; i < 2; ++i) {
    answer.AddRef();  // the reference the callee hands over
    HostRef<iReferentCollection> parent = self.iGetParent();
    EXPECT_EQ(parent.Get(), static_cast<iReferentCollection*>(&answer));
    EXPECT_EQ(conv_seen[0], Addr(static_cast<iReferentItem*>(&self)));
    EXPECT_NE(conv_seen[1], 0u);
    EXPECT_EQ(conv_seen[4], 0u);
    esp[i] = conv_seen[3];
    parent.Reset();
    EXPECT_EQ(answer.refs, 0);
  }
  EXPECT_EQ(esp[0], esp[1]);
}

TEST(Conventions, BooleanAnswerIsTheLowByte) {
  hosttools::Ledger ledger;
  AsmObject self(ledger);
  hosttools::RefItem item(ledger);
  struct {
    uint32_t eax;
    bool want;
  } const cases[] = {{0, false}, {1, true}, {2, true}, {0x100, false}, {0xFFFFFF00u, false},
                     {0xFFFFFF01u, true}};
  for (const auto& c : cases) {
    conv_eax = c.eax;
    EXPECT_EQ(self.iIsChild(&item), c.want) << std::hex << c.eax;
  }
}

}  // namespace
