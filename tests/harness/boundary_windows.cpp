#include "platform/callconv.h"
#include "tests/harness/boundary.h"
#include "tests/harness/harness.h"

namespace harness {

namespace {
// Called by the harness with the body in EAX.
void QV3_REGISTER RunBody(const std::function<void()>* body) { (*body)(); }
}  // namespace

Raised CatchAtHost(const std::function<void()>& body) {
  const SehResult r = CallCatching(reinterpret_cast<const void*>(&RunBody), Word(&body), 0, 0, {});
  Raised out;
  out.raised = r.raised;
  out.code = r.code;
  out.message = r.text;
  return out;
}

}  // namespace harness
