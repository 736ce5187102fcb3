// Calling conventions of the host boundary.
//
//   QV3_STDCALL   arguments pushed last to first, callee pops, result in EAX
//                 (EDX:EAX for 64 bits, AL for a Boolean).
//   QV3_REGISTER  the host's register convention: the first three arguments
//                 (the interface or object pointer counts as the first) in
//                 EAX, EDX, ECX; the rest pushed first to last, callee pops.
//                 Declare the stack arguments in REVERSE order of the host's
//                 list, so that the host's last argument is our first stack
//                 argument, i.e. the one nearest the top of the stack.
//
// Only the 32-bit Windows build has these conventions; elsewhere the macros
// expand to nothing and the same declarations serve the logic tests.
#pragma once

#if defined(_WIN32) && defined(__i386__)
#define QV3_STDCALL __attribute__((stdcall))
#define QV3_REGISTER __attribute__((regparm(3), stdcall))
#define QV3_POINTER_IS_32BIT 1
#else
#define QV3_STDCALL
#define QV3_REGISTER
#define QV3_POINTER_IS_32BIT 0
#endif

// Exported from the product DLL (names and ordinals come from its .def file;
// dllexport would add the decorated names as well, at ordinals of their own).
#if defined(_WIN32)
#define QV3_EXPORT extern "C"
#else
#define QV3_EXPORT extern "C" __attribute__((visibility("default")))
#endif
