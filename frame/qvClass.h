// The few business types of the host's class unit that the frame's readers
// and the item interfaces use.
#pragma once

#include <cstdint>
#include <cstring>

// Record status of a reference item, read as its "Status" property.
enum TRecordStatus : uint8_t {
  rsDeleted = 0,
  rsDraft = 1,
  rsInactive = 2,
  rsActive = 3,
};
static_assert(sizeof(TRecordStatus) == 1 && rsActive == 3, "ends at the host's last value");

#pragma pack(push, 1)
// An order within a visit; the same 8 bytes read as one 64-bit number.
struct tUVO {
  int32_t OrderIdent;
  int32_t Visit;

  int64_t UVO() const {
    int64_t v;
    std::memcpy(&v, this, sizeof v);
    return v;
  }
};
#pragma pack(pop)
static_assert(sizeof(tUVO) == 8, "tUVO is 8 bytes");
