/*
 * Calls a code pointer with chosen registers and stack words through an assembly routine, then
 * measures what the callee did to the stack. CallRegister and CallStdcall only sort their
 * arguments into registers and push order; every path ends in the vector form of Call, which packs
 * a CallFrame for harness_call.
 */
#include "tests/harness/harness.h"

#include <algorithm>

namespace {

// The assembly reads these fields at the byte offsets noted, so moving or resizing one means
// changing harness_call too.
struct CallFrame {
  const void* code;    // 0
  uint32_t eax;        // 4
  uint32_t edx;        // 8
  uint32_t ecx;        // 12
  const uint32_t* words;  // 16, in push order
  uint32_t count;      // 20
};

}  // namespace

// void harness_call(const CallFrame* frame, harness::CallResult* out), cdecl.
// EBP keeps the stack pointer from before the pushes, EBX the one right
// before the call; both are preserved by every convention.
extern "C" void harness_call(const CallFrame* frame, harness::CallResult* out);
// ESP after the call minus EBX gives popped: 8 when the callee removes two words, 0 when it
// removes none. Restoring ESP from EBP then drops any words left.
asm(R"(
  .text
  .globl _harness_call
_harness_call:
  pushl %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl %esp, %ebp
  movl 20(%ebp), %esi
  movl 16(%esi), %ecx
  movl 20(%esi), %edx
  xorl %ebx, %ebx
1:
  cmpl %edx, %ebx
  jae 2f
  pushl (%ecx,%ebx,4)
  incl %ebx
  jmp 1b
2:
  movl %esp, %ebx
  movl 0(%esi), %edi
  movl 4(%esi), %eax
  movl 8(%esi), %edx
  movl 12(%esi), %ecx
  call *%edi
  movl %esp, %ecx
  subl %ebx, %ecx
  movl 24(%ebp), %edi
  movl %eax, 0(%edi)
  movl %edx, 4(%edi)
  movl %ecx, 8(%edi)
  movl %ebp, %esp
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

namespace harness {

CallResult Call(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                const std::vector<uint32_t>& pushed) {
  CallFrame frame{code, eax, edx, ecx, pushed.data(), static_cast<uint32_t>(pushed.size())};
  CallResult out{};
  harness_call(&frame, &out);
  return out;
}

CallResult Call(const void* code, uint32_t eax, uint32_t edx, uint32_t ecx,
                std::initializer_list<uint32_t> pushed) {
  return Call(code, eax, edx, ecx, std::vector<uint32_t>(pushed));
}

// Arguments 1 to 5 give EAX 1, EDX 2, ECX 3 and pushes 4, then 5; registers without an argument
// are 0.
CallResult CallRegister(const void* code, std::initializer_list<uint32_t> args) {
  std::vector<uint32_t> a(args);
  uint32_t regs[3] = {0, 0, 0};
  size_t n = std::min<size_t>(a.size(), 3);
  std::copy(a.begin(), a.begin() + n, regs);
  return Call(code, regs[0], regs[1], regs[2], std::vector<uint32_t>(a.begin() + n, a.end()));
}

CallResult CallStdcall(const void* code, std::initializer_list<uint32_t> args) {
  std::vector<uint32_t> a(args);
  std::reverse(a.begin(), a.end());
  return Call(code, 0, 0, 0, a);
}

}  // namespace harness
