// Byte layout of the records the host passes: one table per record, field
// by field, with the offsets and widths the host is built against.
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "frame/PDIntf.h"
#include "frame/ReferInt.h"
#include "frame/qv3Items.h"
#include "frame/qv3Records.h"
#include "frame/qvClass.h"

namespace {

// Pairs what the compiler made of a field with what the host expects, so one loop can check any
// record.
struct Field {
  const char* name;
  size_t offset, size;
  size_t want_offset, want_size;
};
// Turns the field's own spelling into the name shown on failure, so a mismatch names the field.
// Position and width are taken from the declaration, never typed in twice.
#define FIELD(R, f, off, sz) Field{#f, offsetof(R, f), sizeof(R::f), off, sz}

// The total size is compared separately because padding after the last field would move no offset.
// Only listed fields are checked: a new field must be added to its table, though the size check
// will already notice it if the record grows.
void ExpectLayout(size_t size, size_t want_size, const std::vector<Field>& fields) {
  EXPECT_EQ(size, want_size) << "record size";
  for (const Field& f : fields) {
    EXPECT_EQ(f.offset, f.want_offset) << f.name;
    EXPECT_EQ(f.size, f.want_size) << f.name;
  }
}

// Records without pointers: the same layout in both builds.

TEST(RecordLayout, EventInfo) {
  using R = tInterfaceEventInfo;
  // The record is packed. `NeedMan` takes one byte at 564 and the 8-byte `MaxSum` follows directly
  // at 565, where natural alignment would move it to 568 and shift everything after it. The last
  // field ends at 1350 + 32 = 1382, so there is no padding at the end either.
  ExpectLayout(sizeof(R), 1382,
               {FIELD(R, RecordSize, 0, 4),
                FIELD(R, InterfaceType, 4, 4),
                FIELD(R, ExternalProtocolVersion, 8, 4),
                FIELD(R, Dish, 12, 4),
                FIELD(R, Modifier, 16, 4),
                FIELD(R, Discount, 20, 4),
                FIELD(R, Bonus, 24, 4),
                FIELD(R, Currency, 28, 4),
                FIELD(R, Employee, 32, 4),
                FIELD(R, Consumator, 36, 4),
                FIELD(R, FunctionKey, 40, 4),
                FIELD(R, ObjectGroup, 44, 4),
                FIELD(R, Holder, 48, 256),
                FIELD(R, ServerError, 304, 4),
                FIELD(R, ServerErrorText, 308, 256),
                FIELD(R, NeedMan, 564, 1),
                FIELD(R, MaxSum, 565, 8),
                FIELD(R, Amount, 573, 8),
                FIELD(R, MaxDisc, 581, 8),
                FIELD(R, MaxReserved1, 589, 8),
                FIELD(R, MaxReserved2, 597, 4),
                FIELD(R, SubAccountBase, 601, 4),
                FIELD(R, Sex, 605, 1),
                FIELD(R, ExpDate, 606, 4),
                FIELD(R, AccountIdent, 610, 8),
                FIELD(R, TransactionID, 618, 4),
                FIELD(R, Options, 622, 4),
                FIELD(R, CardAddInfo, 626, 256),
                FIELD(R, UnpayCode, 882, 4),
                FIELD(R, MaxSumBySubaccount, 886, 56),
                FIELD(R, AmountBySubaccount, 942, 56),
                FIELD(R, PersonID, 998, 8),
                FIELD(R, ReservedStr, 1006, 344),
                FIELD(R, Subaccounts, 1350, 32)});
}

TEST(RecordLayout, ShiftInfos) {
  using C = tInterfaceCommonShiftInfo;
  // Four fields of 4 bytes give 16.
  ExpectLayout(sizeof(C), 16,
               {FIELD(C, CashID, 0, 4), FIELD(C, CashGroupID, 4, 4), FIELD(C, ShiftNum, 8, 4),
                FIELD(C, ShiftDate, 12, 4)});
  using S = tInterfaceCashShiftInfo;
  // The same first three fields at the same offsets, but without the date, hence 12 bytes.
  ExpectLayout(sizeof(S), 12,
               {FIELD(S, CashID, 0, 4), FIELD(S, CashGroupID, 4, 4), FIELD(S, ShiftNum, 8, 4)});
}

TEST(RecordLayout, SmallValueTypes) {
  // One length byte and 255 characters, 256 in all. The text starts at offset 1 and its length
  // comes from the first byte, not from a terminator.
  ExpectLayout(sizeof(tShortString255), 256,
               {FIELD(tShortString255, Length, 0, 1), FIELD(tShortString255, Chars, 1, 255)});
  ExpectLayout(sizeof(tUVO), 8, {FIELD(tUVO, OrderIdent, 0, 4), FIELD(tUVO, Visit, 4, 4)});
  // Only the total size is checked for this type, not its fields.
  EXPECT_EQ(sizeof(tIntfSNString), 66u);
}

// The visit is negative here, so the test also shows that its sign bits fill the upper half and
// leave the order identifier untouched: -2 becomes 0xFFFFFFFE above 0x11223344.
TEST(RecordLayout, UvoIsOrderIdentLowAndVisitHigh) {
  tUVO u{0x11223344, -2};
  EXPECT_EQ(u.UVO(), static_cast<int64_t>(0xFFFFFFFE11223344ull));
}

// Each option is the number of a bit. `ioDontShowCardInfo` sets bit 13, 0x2000, and `ioReserved12`
// sets bit 24, 0x01000000, so the digits in a name are not its bit number. Inserting an option in
// the middle of the enumeration would move the bits of those after it.
TEST(RecordLayout, EventOptionsAreABitMask) {
  tInterfaceEventOptions o{0};
  o.Include(ioDontShowCardInfo);
  unsigned char bytes[4];
  // Looks at the raw bytes as the host would read them. Bit 13 is bit 5 of the second byte, 0x20,
  // with the lowest byte first.
  std::memcpy(bytes, &o, 4);
  const unsigned char want[4] = {0x00, 0x20, 0x00, 0x00};
  EXPECT_EQ(0, std::memcmp(bytes, want, 4));
  EXPECT_TRUE(o.Contains(ioDontShowCardInfo));
  EXPECT_FALSE(o.Contains(ioDishByGroup));
  o.Include(ioReserved12);
  EXPECT_EQ(o.Mask, 0x01002000u);
  // Only the named bit goes; bit 24, set before, must survive.
  o.Exclude(ioDontShowCardInfo);
  EXPECT_EQ(o.Mask, 0x01000000u);
}

std::string GuidText(const TGUID& g) {
  // The text needs 39 bytes: 32 hex digits, 4 dashes, 2 braces and the terminator.
  char s[40];
  // The first two bytes of `D4` form the fourth group and the other six the last one. They are
  // printed in memory order, while `D1` to `D3` are printed as numbers.
  std::snprintf(s, sizeof s, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}",
                static_cast<unsigned>(g.D1), g.D2, g.D3, g.D4[0], g.D4[1], g.D4[2], g.D4[3],
                g.D4[4], g.D4[5], g.D4[6], g.D4[7]);
  return s;
}

// An identifier with one wrong digit still compiles, and the host would simply refuse the query.
// Comparing the printed text covers all four parts of each identifier at once.
TEST(RecordLayout, InterfaceIdentifiersAsTheHostWritesThem) {
  struct {
    const TGUID& iid;
    const char* text;
  } const cases[] = {
      {IID_IPDDataSource, "{2F7800A1-93D0-4707-A89D-23260BDEBE1D}"},
      {IID_iReferentItem, "{C86C3ADC-C752-4595-8532-D9877C9C78DF}"},
      {IID_iClassifierItem, "{CF4EC32A-0A0D-47CF-9543-B8B0AC751278}"},
      {IID_iCheckItem, "{5311878B-4A06-46D6-8BA8-61ECFE84007F}"},
      {IID_iPayBinding, "{408F110C-C61D-4202-9F54-D2FAE2AD08E1}"},
      {IID_iCheckCurrLine, "{A387F04F-228B-471F-8D1A-70C626EC1004}"},
      {IID_iPrintCheckItem, "{1BC1EE02-3FCA-42B7-AB60-2C9D6341A73D}"},
  };
  for (const auto& c : cases) EXPECT_EQ(GuidText(c.iid), c.text);
}

#if QV3_POINTER_IS_32BIT
// Records that hold pointers: the 32-bit product build.

TEST(RecordLayout32, OpInfo) {
  using R = tInterfaceOpInfo;
  // Six 4-byte fields reach offset 24, then two of 8 bytes fill the record to 40. With 8-byte
  // pointers the offsets would differ, so these numbers hold for 32-bit builds only.
  ExpectLayout(sizeof(R), 40,
               {FIELD(R, CashID, 0, 4), FIELD(R, OpId, 4, 4), FIELD(R, Parameter, 8, 4),
                FIELD(R, Operation, 12, 4), FIELD(R, Manager, 16, 4), FIELD(R, Operator, 20, 4),
                FIELD(R, DateTime, 24, 8), FIELD(R, OrderIdent, 32, 8)});
}

TEST(RecordLayout32, OnErrorInfo) {
  using R = tInterfaceOnErrorInfo;
  ExpectLayout(sizeof(R), 24,
               {FIELD(R, ErrorCode, 0, 4), FIELD(R, WinErr, 4, 4), FIELD(R, ErrorMessage, 8, 4),
                FIELD(R, st32AddTXT, 12, 4), FIELD(R, PlaceInfo, 16, 4), FIELD(R, params, 20, 4)});
}

TEST(RecordLayout32, PayTransaction) {
  using R = tInterfacePayTransaction;
  // The gaps are spelled out as reserved fields. `reserved1` brings `TransDateTime` to 16,
  // `reserved2` follows two single bytes and brings `TransactionID` to 40, and `reserved4` brings
  // `TipValue` to 64. Removing one as unused would shift all that follows.
  ExpectLayout(sizeof(R), 336,
               {FIELD(R, CashID, 0, 4),
                FIELD(R, PrintCheck, 4, 4),
                FIELD(R, PayLine, 8, 4),
                FIELD(R, reserved1, 12, 4),
                FIELD(R, TransDateTime, 16, 8),
                FIELD(R, Amount, 24, 8),
                FIELD(R, Sessions, 32, 4),
                FIELD(R, ToDelete, 36, 1),
                FIELD(R, ToConfirm, 37, 1),
                FIELD(R, reserved2, 38, 2),
                FIELD(R, TransactionID, 40, 4),
                FIELD(R, AuthInfo, 44, 4),
                FIELD(R, AuthType, 48, 1),
                FIELD(R, Status, 49, 1),
                FIELD(R, reserved3, 50, 2),
                FIELD(R, AuthMsg, 52, 4),
                FIELD(R, TerminalID, 56, 4),
                FIELD(R, reserved4, 60, 4),
                FIELD(R, TipValue, 64, 8),
                FIELD(R, ExtTransactionInfo, 72, 256),
                FIELD(R, Timeout, 328, 4),
                FIELD(R, reserved5, 332, 4)});
}

TEST(RecordLayout32, CheckInfo) {
  using R = tInterfaceCheckInfo;
  // The size of 44 is no multiple of 8 although the record has an 8-byte field. If that field
  // imposed 8-byte alignment, the size would be rounded up to 48.
  ExpectLayout(sizeof(R), 44,
               {FIELD(R, CashID, 0, 4), FIELD(R, PrintCheck, 4, 4), FIELD(R, TransDateTime, 8, 8),
                FIELD(R, Sessions, 16, 4), FIELD(R, DataString, 20, 4), FIELD(R, ToDelete, 24, 1),
                FIELD(R, ConfirmAfterPrint, 25, 1), FIELD(R, reserved, 26, 2),
                FIELD(R, Maket, 28, 4), FIELD(R, DepricatedPrintString, 32, 4),
                FIELD(R, Timeout, 36, 4), FIELD(R, PDData, 40, 4)});
}

TEST(RecordLayout32, PrintInfo) {
  using R = tInterfacePrintInfo;
  ExpectLayout(sizeof(R), 24,
               {FIELD(R, ToPrint, 0, 4), FIELD(R, ToPrintSize, 4, 4), FIELD(R, Flags, 8, 4),
                FIELD(R, PrinterId, 12, 4), FIELD(R, maketId, 16, 4), FIELD(R, CashID, 20, 4)});
}

TEST(RecordLayout32, AddDeleteInfo) {
  using R = tInterfaceAddDeleteInfo;
  // Both single-byte fields are followed by three reserved bytes, which put `CashID` at 4 and end
  // the record at 28.
  ExpectLayout(sizeof(R), 28,
               {FIELD(R, EventType, 0, 1), FIELD(R, reserved, 1, 3), FIELD(R, CashID, 4, 4),
                FIELD(R, Sessions, 8, 4), FIELD(R, Obj, 12, 4), FIELD(R, RefObj, 16, 4),
                FIELD(R, Parameter, 20, 4), FIELD(R, Op, 24, 1), FIELD(R, reserved2, 25, 3)});
}

TEST(RecordLayout32, ErrorParams) {
  using R = tErrorParams;
  // An array element works as a field name here, so each of the five positions is checked and
  // reported by its index.
  ExpectLayout(sizeof(R), 20,
               {FIELD(R, Params[0], 0, 4), FIELD(R, Params[1], 4, 4), FIELD(R, Params[2], 8, 4),
                FIELD(R, Params[3], 12, 4), FIELD(R, Params[4], 16, 4)});
}
#endif

}  // namespace
