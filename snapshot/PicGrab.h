// The camera library, loaded by name at run time. Its two entry points are
// library-wide and may be rewritten by a later load while workers read them.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/callconv.h"

// 0 on success, else the camera library's error number; on 0 a complete
// JPEG file stands at fileName. Both texts are 8-bit, system code page.
using TGetImageByURI = int32_t(QV3_STDCALL*)(const char* uri, const char* fileName);
// Copies the text of the last failure on this thread, NUL-terminated.
using TLastError = void(QV3_STDCALL*)(char* buffer, uint32_t size);

inline constexpr char16_t DllName[] = u"picgrab.dll";

extern std::atomic<TGetImageByURI> getImageByURI;
extern std::atomic<TLastError> lastError;

// Loads DllName and looks both entry points up again; reports each missing
// piece. True exactly when both were found.
bool LoadPicGrabLibrary();
