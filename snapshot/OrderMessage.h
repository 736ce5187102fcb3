// The customer-display message: <a><Order visit="..." orderIdent="..."/></a>,
// and the picture file name it leads to.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct OrderRef {
  int32_t visit;
  int32_t orderIdent;
};

// Parses the host's UTF-16 text and reads "visit" then "orderIdent" of the
// first "Order" under the root "a". Throws Exception with the message the
// host's log readers know ("Node \"a\" not found", "Could not convert
// variant of type (Null) into type (Integer)", ...).
OrderRef ReadOrderMessage(std::u16string_view xml);

// "%d_%d.jpg": visit AND 0xFFFF, orderIdent as unsigned shifted right by 8.
std::u16string PictureFileName(const OrderRef& order);
