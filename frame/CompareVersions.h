// The dotted version comparison by which the handshake checks the middle
// server's version.
#pragma once

#include <cstdint>
#include <string>

// Negative when s1 is older, 0 equal, positive newer.
int32_t CompareVersions(std::u16string s1, std::u16string s2);
