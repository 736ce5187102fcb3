// The secrets of a camera URI found and masked for the log.
#include "snapshot/UriForLog.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "errors/format.h"
#include "platform/env.h"

namespace {

// The query parameters whose values are secrets, compared without case once
// percent-decoded. Kept to names that carry a credential wherever they occur;
// a name added here hides its value from the log.
constexpr std::u16string_view kSecretParameters[] = {
    u"pwd", u"pw", u"pass", u"passwd", u"password",
    u"secret", u"token", u"access_token", u"auth",
    u"key", u"apikey", u"api_key", u"sig", u"signature",
};

// Shorter secrets are matched in a camera text only as a whole word, so that
// a password "a" does not star every "a" of the text.
constexpr size_t kShortSecret = 4;
constexpr std::u16string_view kMask = u"***";
constexpr size_t npos = std::u16string::npos;

struct Span {
  size_t begin, end;
};

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }
bool IsAlpha(char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsAlnum(char16_t c) { return IsDigit(c) || IsAlpha(c); }
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

int HexDigit(char16_t c) {
  if (IsDigit(c)) return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Where the authority begins: after "scheme://" or a leading "//", and
// after a network path's own "//" ("file:////admin:pw@server/share");
// with neither, at the start ("admin:secret@10.0.0.1/snap").
size_t AuthorityStart(const std::u16string& uri) {
  size_t start = 0;
  const size_t colon = uri.find(u':');
  if (colon != npos && colon > 0 && IsAlpha(uri[0]) &&
      std::all_of(uri.begin(), uri.begin() + colon,
                  [](char16_t c) { return IsAlnum(c) || c == u'+' || c == u'-' || c == u'.'; }) &&
      uri.compare(colon + 1, 2, u"//") == 0)
    start = colon + 1;
  while (uri.compare(start, 2, u"//") == 0) start += 2;
  return start;
}

// "host", "host:port" or "[v6]:port", the port digits or empty.
bool IsHostPort(std::u16string_view authority) {
  size_t rest;
  if (!authority.empty() && authority[0] == u'[') {
    rest = authority.find(u']');
    if (rest == npos) return false;
    ++rest;
  } else {
    rest = authority.find(u':');
    if (rest == npos) return true;
  }
  if (rest == authority.size()) return true;
  return authority[rest] == u':' && std::all_of(authority.begin() + rest + 1, authority.end(), IsDigit);
}

std::u16string PercentDecoded(std::u16string_view s) {
  std::u16string out;
  std::string bytes;  // a run of escapes, one text in the system code page
  for (size_t i = 0; i < s.size(); ++i) {
    int hi, lo;
    if (s[i] == u'%' && i + 2 < s.size() && (hi = HexDigit(s[i + 1])) >= 0 && (lo = HexDigit(s[i + 2])) >= 0) {
      bytes += static_cast<char>(hi * 16 + lo);
      i += 2;
      continue;
    }
    if (!bytes.empty()) out += platform::FromSystemCodePage(bytes);
    bytes.clear();
    out += s[i];
  }
  if (!bytes.empty()) out += platform::FromSystemCodePage(bytes);
  return out;
}

std::u16string PercentEncoded(const std::u16string& s, const char* hex) {
  std::u16string out;
  for (const char byte : platform::ToSystemCodePage(s)) {
    const auto b = static_cast<unsigned char>(byte);
    if (b < 0x80 && (IsAlnum(b) || b == '-' || b == '.' || b == '_' || b == '~')) {
      out += static_cast<char16_t>(b);
    } else {
      out += u'%';
      out += static_cast<char16_t>(hex[b >> 4]);
      out += static_cast<char16_t>(hex[b & 15]);
    }
  }
  return out;
}

bool IsSecretParameter(std::u16string_view name) {
  std::u16string lower = PercentDecoded(name);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return std::find(std::begin(kSecretParameters), std::end(kSecretParameters), lower) != std::end(kSecretParameters);
}

// Where the secrets stand in the URI, in order and apart.
std::vector<Span> SecretSpans(const std::u16string& uri) {
  std::vector<Span> spans;
  const size_t start = AuthorityStart(uri);
  const size_t end = std::min(uri.find_first_of(u"/?#\\", start), uri.size());
  const std::u16string_view authority = std::u16string_view(uri).substr(start, end - start);
  size_t at = authority.rfind(u'@');
  if (at != npos)
    at += start;
  else if (!IsHostPort(authority))
    at = uri.rfind(u'@');  // a password with "/", "?", "#" or "\" in it
  size_t host = start;
  if (at != npos) {
    const size_t colon = uri.find(u':', start);
    if (colon < at) spans.push_back({colon + 1, at});
    host = at + 1;
  }
  const size_t query = uri.find_first_of(u"?#;", host);
  if (query == npos) return spans;
  for (size_t begin = query + 1; begin <= uri.size();) {
    const size_t next = std::min(uri.find_first_of(u"&;?#", begin), uri.size());
    const size_t equals = uri.find(u'=', begin);
    if (equals < next && IsSecretParameter(std::u16string_view(uri).substr(begin, equals - begin)))
      spans.push_back({equals + 1, next});
    begin = next + 1;
  }
  return spans;
}

// Each secret as it may reach a camera's text, longest first.
std::vector<std::u16string> SecretForms(const std::u16string& uri) {
  std::vector<std::u16string> forms;
  for (const Span& span : SecretSpans(uri)) {
    const std::u16string raw = uri.substr(span.begin, span.end - span.begin);
    std::u16string spaced = raw;
    std::replace(spaced.begin(), spaced.end(), u'+', u' ');
    const std::u16string decoded = PercentDecoded(raw);
    for (const std::u16string& form : {raw, decoded, PercentDecoded(spaced), PercentEncoded(decoded, "0123456789ABCDEF"),
                                       PercentEncoded(decoded, "0123456789abcdef")})
      if (!form.empty() && std::find(forms.begin(), forms.end(), form) == forms.end()) forms.push_back(form);
  }
  std::stable_sort(forms.begin(), forms.end(),
                   [](const std::u16string& a, const std::u16string& b) { return a.size() > b.size(); });
  return forms;
}

bool StandsAlone(const std::u16string& text, size_t at, size_t length) {
  return (at == 0 || !IsAlnum(text[at - 1])) && (at + length == text.size() || !IsAlnum(text[at + length]));
}

}  // namespace

std::u16string UriForLog(const std::u16string& uri) {
  std::u16string out;
  size_t done = 0;
  for (const Span& span : SecretSpans(uri)) {
    out.append(uri, done, span.begin - done);
    out += kMask;
    done = span.end;
  }
  out.append(uri, done, npos);
  return out;
}

std::u16string TextForLog(const std::u16string& text, const std::u16string& uri) {
  const std::vector<std::u16string> forms = SecretForms(uri);
  if (forms.empty()) return text;
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const auto hit = std::find_if(forms.begin(), forms.end(), [&](const std::u16string& form) {
      return text.compare(i, form.size(), form) == 0 &&
             (form.size() >= kShortSecret || StandsAlone(text, i, form.size()));
    });
    if (hit == forms.end()) {
      out += text[i++];
    } else {
      out += kMask;
      i += hit->size();
    }
  }
  return out;
}

std::u16string CameraFailureLine(const std::u16string& uri, const std::u16string& fileName, int32_t result,
                                 const std::u16string& errorText) {
  return FormatText(u"Error at procedure getImageByURI(%s, %s): (%d) %s",
                    {UriForLog(uri), fileName, result, TextForLog(errorText, uri)});
}
