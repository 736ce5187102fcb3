#include "snapshot/UriForLog.h"

std::u16string UriForLog(const std::u16string& uri) {
  const size_t scheme = uri.find(u"://");
  const size_t authority = scheme == std::u16string::npos ? 0 : scheme + 3;
  const size_t at = uri.rfind(u'@');
  if (at == std::u16string::npos || at < authority) return uri;
  const size_t colon = uri.find(u':', authority);
  if (colon == std::u16string::npos || colon > at) return uri;
  return uri.substr(0, colon + 1) + u"***" + uri.substr(at);
}
