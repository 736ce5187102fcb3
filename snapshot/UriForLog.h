// A camera URI, and what the camera library says about it, as they may stand
// in a log line: no secret of the URI is written.
#pragma once

#include <cstdint>
#include <string>

// The password of the user information and the values of credential-like
// query parameters replaced by "***"; the rest as given. The user information
// is taken from the authority (up to the first "/", "?", "#" or "\"), so an
// "@" further on keeps host, port and path. An authority that is no
// "host[:port]" and has no "@" is taken for a password with one of those
// characters in it: then the user information ends at the last "@".
std::u16string UriForLog(const std::u16string& uri);

// `text` with every occurrence of a secret of `uri` replaced by "***": as it
// stands in the URI, percent-decoded and percent-encoded. A secret of fewer
// than four characters is replaced only where no letter or digit touches it.
std::u16string TextForLog(const std::u16string& text, const std::u16string& uri);

// The own log line of a failed camera call.
std::u16string CameraFailureLine(const std::u16string& uri, const std::u16string& fileName, int32_t result,
                                 const std::u16string& errorText);
