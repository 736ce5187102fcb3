// The library's own module: its path and file name, asked of the system at
// every call (the module that holds this code, not the host program).
#pragma once

#include <string>

// The full path, cut to 255 characters.
std::u16string GetModuleSelfPathName();
// The characters after the last "\" of that path, or the whole path.
std::u16string GetModuleSelfName();

// The full path, uncut: what a reload of the module must use.
std::u16string ModuleSelfFullPath();
// The characters of `path` after its last "\", or the whole path.
std::u16string FileNameOfPath(const std::u16string& path);
