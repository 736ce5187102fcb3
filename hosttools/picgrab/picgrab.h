// A stand-in for the camera library: "fetches" a picture by copying the JPEG
// file that a file: URI or a local path names. Tests steer it through the
// control functions below (plain C, found by name in the loaded library).
#pragma once

#include <cstdint>

#include "platform/callconv.h"

extern "C" {
// The camera library's own two entry points.
int32_t QV3_STDCALL getImageByURI(const char* uri, const char* fileName);
void QV3_STDCALL lastError(char* buffer, uint32_t size);

// Back to the start: no failure, no damage, no hold, no calls counted.
void picgrab_reset();
// Every call fails with `code` and `text` until called with code 0.
void picgrab_set_failure(int32_t code, const char* text);
// From now on lastError writes `length` bytes of text and a zero, whatever
// size it is told (a peer that overruns its buffer); 0: back to honest.
void picgrab_set_error_length(uint32_t length);
// Writes only the first half of the picture (a damaged JPEG).
void picgrab_set_damaged(int32_t on);
// While on, calls wait inside getImageByURI until it is turned off.
void picgrab_set_hold(int32_t on);
// Calls made so far, and calls waiting right now.
int32_t picgrab_calls();
int32_t picgrab_waiting();
// Writes at most `size` bytes of the last call's "uri|file" into `buffer`.
void picgrab_last_call(char* buffer, uint32_t size);
}
