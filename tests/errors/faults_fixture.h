// Tests that watch the stand-in faults32: each starts with no calls and no
// raise rules.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosttools/faults/faults_hooks.h"

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { FaultsReset(); }
  void TearDown() override { FaultsReset(); }

  static std::vector<FaultsCall> Calls() {
    std::vector<FaultsCall> calls(static_cast<size_t>(FaultsCallCount()));
    for (size_t i = 0; i < calls.size(); ++i) FaultsGetCall(static_cast<int32_t>(i), &calls[i]);
    return calls;
  }
  static std::vector<FaultsCall> CallsOf(FaultsEntry entry) {
    std::vector<FaultsCall> out;
    for (const FaultsCall& c : Calls())
      if (c.entry == entry) out.push_back(c);
    return out;
  }
  // The one report since SetUp.
  static tNewErrorInfo OnlyReport() {
    const auto reports = CallsOf(feProcessErrorRec);
    EXPECT_EQ(reports.size(), 1u);
    tNewErrorInfo none{};
    return reports.empty() ? none : reports[0].report;
  }
  static std::string Text(const ShortString& s) { return std::string(s.View()); }
};
