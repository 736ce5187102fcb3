// Walks over the lines of an order's sessions and over the payment bindings
// of a printed check.
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/frame/readers/readers_fixture.h"

namespace readerstest {
namespace {

class CheckItemsTest : public ReadersTest {
 protected:
  // Sessions S: s0 with lines l00 (RefColNum 5) and l01 (3); s1 without
  // "Lines"; a null session; s3 with a null line, l31 without RefColNum and
  // l32 (5).
  void SetUp() override {
    ReadersTest::SetUp();
    S = Object("S");
    const HostObject s0 = Object("s0"), s1 = Object("s1"), s3 = Object("s3");
    const HostObject L0 = Object("L0"), L3 = Object("L3");
    const HostObject l00 = Object("l00"), l01 = Object("l01"), l31 = Object("l31"),
                     l32 = Object("l32");
    data().lists[S] = {s0, s1, nullptr, s3};
    data().ord[s0][u"Lines"] = Handle(L0);
    data().ord[s3][u"Lines"] = Handle(L3);
    data().lists[L0] = {l00, l01};
    data().lists[L3] = {nullptr, l31, l32};
    data().ord[l00][u"RefColNum"] = 5;
    data().ord[l01][u"RefColNum"] = 3;
    data().ord[l32][u"RefColNum"] = 5;
  }

  std::vector<std::string> Walk(HostObject sessions, int32_t filter) {
    std::vector<std::string> visits;
    int param = 0;
    obj().EnumCheckItems(
        sessions, filter,
        [&](HostObject line, void* p, HostObject session) {
          EXPECT_EQ(p, &param);
          visits.push_back(Label(line) + "@" + Label(session));
        },
        &param);
    return visits;
  }

  HostObject S;
};

TEST_F(CheckItemsTest, EveryLineOfEverySession) {
  EXPECT_EQ(Walk(S, 0), (std::vector<std::string>{"l00@s0", "l01@s0", "null@s3", "l31@s3", "l32@s3"}));
  // The null session is asked for nothing; a null line is handed on as it is.
  EXPECT_EQ(Log(), (std::vector<std::string>{
                       "items S", "item S 0", "ord s0 'Lines'", "items L0", "item L0 0",
                       "item L0 1", "item S 1", "ord s1 'Lines'", "item S 2", "item S 3",
                       "ord s3 'Lines'", "items L3", "item L3 0", "item L3 1", "item L3 2"}));
}

TEST_F(CheckItemsTest, LinesOfOneCollection) {
  EXPECT_EQ(Walk(S, 5), (std::vector<std::string>{"l00@s0", "l32@s3"}));
  // A null line reads as 0 without a request; l31 has no such property.
  const auto ref_col = host.CallsTo(hosttools::kGetOrdObjectProperty);
  size_t asked = 0;
  for (const auto& call : ref_col) asked += call.text == u"RefColNum";
  EXPECT_EQ(asked, 4u);
}

TEST_F(CheckItemsTest, NoSessions) {
  const HostObject empty = Object("E");
  EXPECT_TRUE(Walk(empty, 0).empty());
  EXPECT_EQ(Log(), (std::vector<std::string>{"items E"}));
}

class PayBindingsTest : public ReadersTest {
 protected:
  // Currency line 0 with bindings b0 and b1, line 1 with none, then a null
  // line, then line 3 with a null binding and b3.
  void SetUp() override {
    ReadersTest::SetUp();
    for (int k = 0; k < 4; ++k) b[k] = &data().NewPayBinding(), b[k]->pay_sum = 100 + k;
    line0.bindings = {b[0], b[1]};
    line3.bindings = {nullptr, b[3]};
    check.lines = {&line0, &line1, nullptr, &line3};
  }

  hosttools::PayBinding* b[4];
  hosttools::CurrLine& line0 = data().NewCurrLine();
  hosttools::CurrLine& line1 = data().NewCurrLine();
  hosttools::CurrLine& line3 = data().NewCurrLine();
  hosttools::PrintCheck& check = data().NewPrintCheck();
};

TEST_F(PayBindingsTest, EveryBindingOfEveryCurrencyLine) {
  std::vector<std::string> visits;
  int param = 0;
  obj().EnumPayBindings(
      &check,
      [&](iPayBinding* binding, iCheckCurrLine* line, void* p) {
        EXPECT_EQ(p, &param);
        // Lent for the call: the walk holds the binding, its line and the check.
        EXPECT_EQ(data().ledger.held, 3);
        visits.push_back(std::to_string(binding->iPaySum()) + "@" +
                         (line == &line0 ? "0" : line == &line3 ? "3" : "?"));
      },
      &param);
  EXPECT_EQ(visits, (std::vector<std::string>{"100@0", "101@0", "103@3"}));
}

TEST_F(PayBindingsTest, NothingToVisit) {
  int calls = 0;
  auto count = [&](iPayBinding*, iCheckCurrLine*, void*) { ++calls; };
  obj().EnumPayBindings(nullptr, count, nullptr);
  check.lines.clear();
  obj().EnumPayBindings(&check, count, nullptr);
  check.lines = {&line1};
  obj().EnumPayBindings(&check, count, nullptr);
  EXPECT_EQ(calls, 0);
}

TEST_F(PayBindingsTest, ACallbackThatThrowsEndsTheWalk) {
  int calls = 0;
  EXPECT_THROW(obj().EnumPayBindings(
                   &check,
                   [&](iPayBinding*, iCheckCurrLine*, void*) {
                     if (++calls == 2) throw std::runtime_error("stop");
                   },
                   nullptr),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(data().ledger.held, 0);
}

}  // namespace
}  // namespace readerstest
