// The parse of a format text: its items, groups and reversion point, and every fault named by
// its column. The program's own formats are literals checked as they compile (see
// tests/recordio/refused/); the texts here are parsed at run time to reach each fault.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "recordio/recordio.h"

namespace quelm::recordio {
namespace {

std::string fault_of(const std::string& text) {
  try {
    (void)Format::at_run_time(text.c_str());
  } catch (const std::logic_error& e) {
    return e.what();
  }
  return "<parsed>";
}

TEST(FormatTest, ItemsGroupsAndReversion) {
  const Format& f = QFMT("(1X,'IT''S',2(I3,f8.2),/,T5,3E10.3,(A),A4)");
  struct Item {
    ItemKind kind;
    int repeat, width, decimals, link;
  };
  const Item expected[] = {
      {ItemKind::kSkip, 1, 1, 0, 0},      {ItemKind::kLiteral, 1, 4, 0, 0},
      {ItemKind::kGroupOpen, 2, 0, 0, 5}, {ItemKind::kInt, 1, 3, 0, 0},
      {ItemKind::kFixed, 1, 8, 2, 0},     {ItemKind::kGroupClose, 1, 0, 0, 2},
      {ItemKind::kSlash, 1, 0, 0, 0},     {ItemKind::kTab, 1, 5, 0, 0},
      {ItemKind::kExp, 3, 10, 3, 0},      {ItemKind::kGroupOpen, 1, 0, 0, 11},
      {ItemKind::kText, 1, 0, 0, 0},      {ItemKind::kGroupClose, 1, 0, 0, 9},
      {ItemKind::kText, 1, 4, 0, 0},
  };
  ASSERT_EQ(f.size(), static_cast<int>(std::size(expected)));
  for (int i = 0; i < f.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& e = expected[i];
    EXPECT_EQ(f[i].kind, e.kind);
    EXPECT_EQ(f[i].repeat, e.repeat);
    EXPECT_EQ(f[i].width, e.width);
    EXPECT_EQ(f[i].decimals, e.decimals);
    EXPECT_EQ(f[i].link, e.link);
  }
  EXPECT_EQ(f[1].text, "IT''S");      // as written; the writer folds the doubled apostrophe
  EXPECT_EQ(f.reversion_point(), 9);  // the last top-level group
  EXPECT_EQ(QFMT("(1X,I3)").reversion_point(), 0);
  // Commas are separators only, and the text after the closing parenthesis is not read.
  EXPECT_EQ(Format::at_run_time("( , I3,, F8.2 ,) trailing Q").size(), 2);
}

TEST(FormatTest, FaultsNameTheirColumn) {
  const std::string many_items = [] {
    std::string s = "(";
    for (int i = 0; i < kMaxFormatItems + 1; ++i) s += "I1,";
    return s + ")";
  }();
  const struct {
    std::string text;
    const char* fault;
  } cases[] = {
      {"I3)", "at column 1: expected '('"},
      {" ", "at column 2: expected '('"},
      {"(I3", "at column 4: missing ')'"},
      {"(I3,", "at column 5: missing ')'"},
      {"(2(I3)", "at column 7: missing ')'"},
      {"(0I3)", "at column 2: zero repeat count"},
      {"(3)", "at column 2: number before ')'"},
      {"(I3,Q)", "at column 5: unknown descriptor"},
      {"(F8)", "at column 4: expected '.d'"},
      {"(F8.)", "at column 5: missing decimals"},
      {"(F8.100)", "at column 8: too many decimals"},
      {"(E10.0)", "at column 7: E needs at least one digit"},
      {"(I0)", "at column 4: zero field width"},
      {"(A0)", "at column 4: zero field width"},
      {"(I)", "at column 3: missing field width"},
      {"(2T5)", "at column 2: number before T"},
      {"(T0)", "at column 4: T needs a column from 1"},
      {"(T)", "at column 3: T needs a column from 1"},
      {"('ABC)", "at column 3: unterminated literal"},
      {"(I3,'IT''S)", "at column 6: unterminated literal"},
      {"(70000X)", "at column 6: number too large"},
      {many_items, "at column 388: too many items"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(fault_of(c.text), "malformed format \"" + c.text + "\" " + c.fault);
  // Groups nested past the item list's capacity are refused like any other excess.
  EXPECT_NE(fault_of(std::string(kMaxFormatItems + 2, '(')).find("too many items"),
            std::string::npos);
}

}  // namespace
}  // namespace quelm::recordio
