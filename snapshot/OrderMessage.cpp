// The customer-display message read through libxml2, and the picture name
// formed from it.
#include "snapshot/OrderMessage.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <memory>
#include <mutex>

#include "frame/DecimalText.h"
#include "frame/Exception.h"
#include "platform/utf8.h"

namespace {

// libxml2's messages are UTF-8.
std::u16string Widen(std::string_view utf8) { return platform::FromUtf8(std::string(utf8)); }

[[noreturn]] void FailNotWellFormed(std::string_view why) {
  std::u16string message = u"XML text is not well-formed";
  if (!why.empty()) {
    message += u": ";
    message += Widen(why);
  }
  Raise(Exception(message));
}

[[noreturn]] void FailConversion(const char16_t* from) {
  Raise(Exception(u"Could not convert variant of type (" + std::u16string(from) + u") into type (Integer)"));
}

// The qualified name as written in the document ("x:a" for a prefixed one).
std::string QualifiedName(const xmlNode* node) {
  std::string name = reinterpret_cast<const char*>(node->name);
  if (node->ns && node->ns->prefix) name = reinterpret_cast<const char*>(node->ns->prefix) + (":" + name);
  return name;
}

// Optional sign, decimal digits, signed 32-bit range; nothing else.
int32_t ToInteger(const xmlChar* text) {
  if (!text) FailConversion(u"Null");
  const char* p = reinterpret_cast<const char*>(text);
  bool negative = false;
  if (*p == '+' || *p == '-') negative = (*p++ == '-');
  if (*p == '\0') FailConversion(u"String");
  int64_t value = 0;
  for (; *p; ++p) {
    if (*p < '0' || *p > '9') FailConversion(u"String");
    value = value * 10 + (*p - '0');
    if (value > int64_t{1} << 31) FailConversion(u"String");
  }
  if (negative) value = -value;
  if (value > INT32_MAX || value < INT32_MIN) FailConversion(u"String");
  return static_cast<int32_t>(value);
}

struct AttributeText {
  explicit AttributeText(xmlChar* p) : text(p) {}
  ~AttributeText() { xmlFree(text); }
  AttributeText(const AttributeText&) = delete;
  AttributeText& operator=(const AttributeText&) = delete;
  xmlChar* text;
};

int32_t ReadIntegerAttribute(const xmlNode* order, const char* name) {
  if (!order) FailConversion(u"Null");
  AttributeText value(xmlGetNoNsProp(order, reinterpret_cast<const xmlChar*>(name)));
  return ToInteger(value.text);
}

// A document type declaration is refused before its contents are looked at,
// as the host's preferred parser does by default.
void RefuseDoctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
  auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
  *static_cast<bool*>(parser->_private) = true;
  xmlStopParser(parser);
}

struct ParserContext {
  ParserContext() : ctxt(xmlNewParserCtxt()) {}
  ~ParserContext() { xmlFreeParserCtxt(ctxt); }
  ParserContext(const ParserContext&) = delete;
  ParserContext& operator=(const ParserContext&) = delete;
  xmlParserCtxtPtr ctxt;
};

struct DocumentDeleter {
  void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

}  // namespace

OrderRef ReadOrderMessage(std::u16string_view xml) {
  static std::once_flag once;
  std::call_once(once, [] { xmlInitParser(); });

  if (!xml.empty() && xml.front() == u'\xFEFF') xml.remove_prefix(1);

  const xmlNode* order = nullptr;
  std::unique_ptr<xmlDoc, DocumentDeleter> doc;
  if (!xml.empty()) {
    // A lone surrogate keeps a form no UTF-8 reader accepts: not well-formed.
    const std::string utf8 = platform::ToUtf8(std::u16string(xml));
    ParserContext parser;
    if (!parser.ctxt) throw std::bad_alloc();
    bool sawDoctype = false;
    parser.ctxt->_private = &sawDoctype;
    parser.ctxt->sax->internalSubset = RefuseDoctype;
    // The text is already decoded: an encoding declaration says nothing more.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC;
    doc.reset(xmlCtxtReadMemory(parser.ctxt, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8", options));
    if (sawDoctype) FailNotWellFormed("DTD is prohibited");
    if (!doc || !parser.ctxt->wellFormed) {
      const xmlError* error = xmlCtxtGetLastError(parser.ctxt);
      std::string why = error && error->message ? error->message : "";
      while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
      FailNotWellFormed(why);
    }
    const xmlNode* root = xmlDocGetRootElement(doc.get());
    if (root) {
      if (QualifiedName(root) != "a") Raise(Exception(u"Node \"a\" not found"));
      for (const xmlNode* child = root->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && QualifiedName(child) == "Order") {
          order = child;
          break;
        }
      }
    }
  }
  // A missing root or "Order" stands for an empty element: its attributes are Null.
  const int32_t visit = ReadIntegerAttribute(order, "visit");
  const int32_t orderIdent = ReadIntegerAttribute(order, "orderIdent");
  return OrderRef{visit, orderIdent};
}

std::u16string PictureFileName(const OrderRef& order) {
  const uint32_t visitNo = static_cast<uint32_t>(order.visit) & 0xFFFF;
  const uint32_t orderNo = static_cast<uint32_t>(order.orderIdent) >> 8;
  return DecimalText(visitNo) + u"_" + DecimalText(orderNo) + u".jpg";
}
