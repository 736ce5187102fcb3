// A structured-exception frame of the harness's own: registered on the
// thread's handler chain around one call, it records the exception, unwinds
// the chain to itself and resumes after the call.
#include <windows.h>

#include "tests/harness/harness.h"

namespace {

struct Registration {
  Registration* next;
  void* handler;
};

void* resume[5];
harness::SehResult* current;

Registration* ChainHead() {
  Registration* head;
  asm volatile("movl %%fs:0, %0" : "=r"(head));
  return head;
}
void SetChainHead(Registration* head) { asm volatile("movl %0, %%fs:0" : : "r"(head) : "memory"); }

extern "C" EXCEPTION_DISPOSITION __cdecl HarnessHandler(EXCEPTION_RECORD* record, void* frame,
                                                        CONTEXT*, void*) {
  if (record->ExceptionFlags & (EXCEPTION_UNWINDING | EXCEPTION_EXIT_UNWIND))
    return ExceptionContinueSearch;
  harness::SehResult& r = *current;
  r.raised = true;
  r.code = record->ExceptionCode;
  r.nparams = record->NumberParameters;
  for (DWORD i = 0; i < record->NumberParameters && i < 4; ++i)
    r.params[i] = record->ExceptionInformation[i];
  if (r.nparams >= 2 && r.params[0])
    r.text.assign(reinterpret_cast<const char16_t*>(r.params[0]), r.params[1]);
  RtlUnwind(frame, nullptr, record, nullptr);
  __builtin_longjmp(resume, 1);
}

}  // namespace

namespace harness {

SehResult CallCatching(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                       std::initializer_list<uint32_t> pushed) {
  static SehResult result;
  result = SehResult{};
  current = &result;
  // The system accepts handler records only on the thread's stack.
  Registration registration;
  registration.handler = reinterpret_cast<void*>(&HarnessHandler);
  registration.next = ChainHead();
  if (__builtin_setjmp(resume) == 0) {
    SetChainHead(&registration);
    result.call = Call(code, eax, edx, ecx, pushed);
  }
  SetChainHead(registration.next);
  return result;
}

}  // namespace harness
