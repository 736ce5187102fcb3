#include "snapshot/OrderMessage.h"

#include <gtest/gtest.h>

#include "frame/Exception.h"

namespace {

std::u16string MessageOf(std::u16string_view xml) {
  try {
    ReadOrderMessage(xml);
  } catch (const Exception& e) {
    return e.Message();
  }
  return u"(no exception)";
}

const std::u16string kNull = u"Could not convert variant of type (Null) into type (Integer)";
const std::u16string kString = u"Could not convert variant of type (String) into type (Integer)";
const std::u16string kNoRoot = u"Node \"a\" not found";

TEST(OrderMessage, ReadsVisitAndOrder) {
  struct Case {
    const char16_t* xml;
    int32_t visit, orderIdent;
  } cases[] = {
      {u"<a><Order visit=\"70000\" orderIdent=\"4660\"/></a>", 70000, 4660},
      {u"\xFEFF<a><Order visit=\"1\" orderIdent=\"2\"/></a>", 1, 2},
      // The text is already decoded; a declared encoding changes nothing.
      {u"<?xml version=\"1.0\" encoding=\"windows-1251\"?><a><Order visit=\"3\" orderIdent=\"4\"/></a>", 3, 4},
      {u"<a><x/><Order visit=\"-1\" orderIdent=\"+7\"/><Order visit=\"9\" orderIdent=\"9\"/></a>", -1, 7},
      {u"<a><Order visit=\"2147483647\" orderIdent=\"-2147483648\" other=\"\xD83D\xDE00\"/></a>", 2147483647,
       INT32_MIN},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xml, c.xml + std::char_traits<char16_t>::length(c.xml)).c_str());
    const OrderRef order = ReadOrderMessage(c.xml);
    EXPECT_EQ(order.visit, c.visit);
    EXPECT_EQ(order.orderIdent, c.orderIdent);
  }
}

TEST(OrderMessage, FailsWithTheMessagesOfTheHostsLog) {
  struct Case {
    const char16_t* xml;
    std::u16string message;
  } cases[] = {
      {u"<b><Order visit=\"1\" orderIdent=\"2\"/></b>", kNoRoot},
      {u"<A><Order visit=\"1\" orderIdent=\"2\"/></A>", kNoRoot},
      {u"<x:a xmlns:x=\"urn:x\"><Order visit=\"1\" orderIdent=\"2\"/></x:a>", kNoRoot},
      {u"", kNull},
      {u"\xFEFF", kNull},
      {u"<a/>", kNull},
      {u"<a><order visit=\"1\" orderIdent=\"2\"/></a>", kNull},
      {u"<a><Order orderIdent=\"2\"/></a>", kNull},
      {u"<a><Order visit=\"1\"/></a>", kNull},
      {u"<a><Order visit=\"12x\" orderIdent=\"2\"/></a>", kString},
      {u"<a><Order visit=\"\" orderIdent=\"2\"/></a>", kString},
      {u"<a><Order visit=\"-\" orderIdent=\"2\"/></a>", kString},
      {u"<a><Order visit=\"2147483648\" orderIdent=\"2\"/></a>", kString},
      {u"<a><Order visit=\"-2147483649\" orderIdent=\"2\"/></a>", kString},
      {u"<a><Order visit=\"99999999999999999999\" orderIdent=\"2\"/></a>", kString},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.xml, c.xml + std::char_traits<char16_t>::length(c.xml)).c_str());
    EXPECT_EQ(MessageOf(c.xml), c.message);
  }
}

TEST(OrderMessage, RefusesTextThatIsNotWellFormed) {
  const char16_t* cases[] = {
      u"<a><Order visit=\"1\" orderIdent=\"2\"/>",
      u"<a><Order visit=\"1\" orderIdent=\"2\"/></a><a/>",
      u"<a><Order visit=\"1\" orderIdent=\"2\"/></a>junk",
      u"<a><Order visit=\"1&\" orderIdent=\"2\"/></a>",
      u"<a><Order visit=\"&undefined;\" orderIdent=\"2\"/></a>",
      u"   ",
      u"<a>\xD800</a>",
      // No document type at all, not even a harmless one.
      u"<!DOCTYPE a><a><Order visit=\"1\" orderIdent=\"2\"/></a>",
      u"<!DOCTYPE a [<!ENTITY v \"1\">]><a><Order visit=\"&v;\" orderIdent=\"2\"/></a>",
      u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:1/x.dtd\"><a><Order visit=\"1\" orderIdent=\"2\"/></a>",
  };
  for (const char16_t* xml : cases) {
    SCOPED_TRACE(std::string(xml, xml + std::char_traits<char16_t>::length(xml)).c_str());
    const std::u16string message = MessageOf(xml);
    EXPECT_EQ(message.rfind(u"XML text is not well-formed", 0), 0u);
  }
  EXPECT_EQ(MessageOf(u"<!DOCTYPE a><a/>"), u"XML text is not well-formed: DTD is prohibited");
}

TEST(OrderMessage, NamesThePictureAfterVisitAndOrder) {
  struct Case {
    int32_t visit, orderIdent;
    const char16_t* name;
  } cases[] = {
      {70000, 4660, u"4464_18.jpg"}, {-1, 0, u"65535_0.jpg"},   {0, -1, u"0_16777215.jpg"},
      {5, 255, u"5_0.jpg"},          {5, 256, u"5_1.jpg"},      {65536, 1, u"0_0.jpg"},
      {INT32_MIN, INT32_MIN, u"0_8388608.jpg"},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureFileName({c.visit, c.orderIdent}), c.name);
}

}  // namespace
