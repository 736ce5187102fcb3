// The calls that the stand-in error library recorded, and a fixture for
// tests that watch them: each starts with no calls and no raise rules.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hosttools/faults/faults_hooks.h"

std::vector<FaultsCall> FaultsCalls();
std::vector<FaultsCall> FaultsCallsOf(FaultsEntry entry);
// Texts of the error reports and of the own log lines, in order.
std::vector<std::string> Reports();
std::vector<std::string> LogLines();

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override { FaultsReset(); }
  void TearDown() override { FaultsReset(); }

  static std::vector<FaultsCall> Calls() { return FaultsCalls(); }
  static std::vector<FaultsCall> CallsOf(FaultsEntry entry) { return FaultsCallsOf(entry); }
  // The one report since SetUp.
  static tNewErrorInfo OnlyReport() {
    const auto reports = CallsOf(feProcessErrorRec);
    EXPECT_EQ(reports.size(), 1u);
    tNewErrorInfo none{};
    return reports.empty() ? none : reports[0].report;
  }
  static std::string Text(const ShortString& s) { return std::string(s.View()); }
};
