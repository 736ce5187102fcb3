/*
 * Copies the calls recorded by the error library into vectors and narrows them by entry, then to
 * their texts. Each function reads the record anew, so a result does not grow with later calls.
 */
#include "tests/support/faults.h"

std::vector<FaultsCall> FaultsCalls() {
  std::vector<FaultsCall> calls;
  FaultsCall call;
  // Indexes run from 0 until FaultsGetCall answers false, which keeps the recorded order.
  for (int32_t i = 0; FaultsGetCall(i, &call); ++i) calls.push_back(call);
  return calls;
}

std::vector<FaultsCall> FaultsCallsOf(FaultsEntry entry) {
  std::vector<FaultsCall> out;
  for (const FaultsCall& c : FaultsCalls())
    if (c.entry == entry) out.push_back(c);
  return out;
}

namespace {

std::vector<std::string> TextsOf(FaultsEntry entry) {
  std::vector<std::string> texts;
  for (const FaultsCall& c : FaultsCallsOf(entry)) texts.push_back(c.text);
  return texts;
}

}  // namespace

std::vector<std::string> Reports() { return TextsOf(feProcessErrorRec); }
std::vector<std::string> LogLines() { return TextsOf(feOutStringToLog); }
