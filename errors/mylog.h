// The library's two kinds of line: progress lines into its own log file
// (faults32's log kind lgUser2) and error lines reported through ProcessError.
#pragma once

#include <string>
#include <string_view>

#include "errors/errors.h"
#include "errors/format.h"
#include "frame/Exception.h"

// The library-wide name of the own log file; empty until an interface object
// sets it, and nothing is logged while it is empty. Reads and writes are
// serialized, so every line works on one whole name.
void SetLogName(std::u16string name);
std::u16string LogName();

// Writes a finished line unchanged (a percent sign stays one).
void Log(std::u16string_view line);
// Writes pattern filled with args; EFormatError when they do not fit.
void Log(std::u16string_view pattern, const FormatArgs& args);

// Reports "Pixcatch interface: " and pattern filled with args with the code
// 101; ProcessErrorException when faults32 asks for a raise.
void WriteException(std::u16string_view pattern, const FormatArgs& args);
// The same for "ProcName: " and e's message, inserted as plain text.
void WriteException(const Exception& e, std::u16string_view ProcName);
