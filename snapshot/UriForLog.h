// A camera URI as it may stand in a log line.
#pragma once

#include <string>

// Any password of the user information replaced by "***"; the rest as given.
// Where the user information ends is guessed generously (the last "@"), so
// that a password with "/", "?", "#" or "@" in it is hidden too.
std::u16string UriForLog(const std::u16string& uri);
