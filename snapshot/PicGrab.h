// Unit PicGrab: the camera library, loaded by name at run time, and the one
// way to call it. Its two entry points are library-wide and may be rewritten
// by a later load while workers call through them.
#pragma once

#include <cstdint>
#include <string>

inline constexpr char16_t DllName[] = u"picgrab.dll";

// Loads DllName and looks both entry points up again; reports each missing
// piece. True exactly when both were found.
bool LoadPicGrabLibrary();

// Asks the camera library to write the picture at `uri` as the JPEG file
// `fileName`: 0 when a complete file stands there, else the library's error
// number, with the text it gives for it in *errorText. The text is that of
// the thread's last failure, so a caller that shares the library among its
// threads holds its camera lock across the whole call. Throws Exception when
// no load has found both entry points.
int32_t GrabPicture(const std::u16string& uri, const std::u16string& fileName, std::u16string* errorText);

// The entry points as the latest load left them, null where one was not
// found: for the loader's checks, which compare them.
struct PicGrabEntryPoints {
  const void* getImageByURI;
  const void* lastError;
};
PicGrabEntryPoints LoadedEntryPoints();
// Forgets both, as before the first load; tests start from there.
void ForgetPicGrabLibrary();
