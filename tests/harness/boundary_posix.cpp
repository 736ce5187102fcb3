/*
 * Catches whatever C++ exception leaves the body and reports its text; the code field stays 0
 * here.
 */
#include <exception>

#include "frame/HostBoundary.h"
#include "tests/harness/boundary.h"

namespace harness {

Raised CatchAtHost(const std::function<void()>& body) {
  Raised out;
  try {
    body();
  } catch (...) {
    out.raised = true;
    out.message = ExceptionMessage(std::current_exception());
  }
  return out;
}

}  // namespace harness
