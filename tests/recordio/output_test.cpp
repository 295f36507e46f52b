// The record writer: field editing, the walk of the format, reversion, tabs, file statuses.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <vector>

#include "recordio/recordio.h"
#include "support/test_support.h"

namespace quelm::recordio {
namespace {

// ---------------------------------------------------------------------------------------------
// Single fields.

struct FieldCase {
  char kind;  // 'I', 'F', 'E'
  double value;
  int w, d;
  const char* expected;
};

TEST(EditTest, FieldsMatchTheirTable) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const FieldCase cases[] = {
      {'I', 1000, 3, 0, "***"},
      {'I', 42, 5, 0, "   42"},
      {'I', -7, 3, 0, " -7"},
      {'I', -100, 3, 0, "***"},  // the sign needs a column
      {'I', 0, 2, 0, " 0"},
      {'I', -2147483648.0, 11, 0, "-2147483648"},
      {'F', 1234567, 6, 0, "******"},
      {'F', 0.123456, 8, 5, "  .12346"},
      {'F', 1.5, 10, 4, "    1.5000"},
      {'F', 0.25, 6, 3, "  .250"},
      {'F', -0.25, 6, 3, " -.250"},
      {'F', 0.0, 6, 3, "  .000"},
      {'F', 0.4, 6, 0, "    0."},
      {'F', 12.0, 6, 0, "   12."},
      {'F', 0.96, 6, 1, "   1.0"},  // the integer part is judged after rounding
      {'F', 9.96, 6, 1, "  10.0"},
      {'F', 99999.96, 6, 1, "******"},
      {'F', -0.04, 9, 1, "      -.0"},
      {'F', -0.3, 8, 0, "     -0."},
      {'F', -0.0, 6, 2, "   .00"},
      {'F', 0.125, 6, 2, "   .12"},  // ties to even on the exact binary value
      {'F', 0.375, 6, 2, "   .38"},
      {'F', 2.5, 4, 0, "  2."},
      {'F', 3.5, 4, 0, "  4."},
      {'F', 1.005, 6, 2, "  1.00"},  // 1.005f is 1.00499999523...
      {'F', 123.456, 6, 3, "******"},
      {'F', 3.0e10, 14, 1, " 30000001024.0"},
      {'F', 1.0e20, 25, 2, " 100000002004087734272.00"},  // beyond the exact-integer path
      {'F', 0.1, 14, 12, " .100000001490"},               // beyond nine decimals
      {'F', nan, 6, 2, "   NaN"},
      {'F', inf, 6, 2, "   Inf"},
      {'F', -inf, 6, 2, "  -Inf"},
      {'F', -inf, 3, 0, "***"},
      {'E', 123456.0, 10, 4, " .1235E+06"},
      {'E', 12.5, 15, 6, "    .125000E+02"},
      {'E', -0.00123, 10, 4, "-.1230E-02"},
      {'E', 0.0, 10, 4, " .0000E+00"},
      {'E', -0.0, 10, 4, " .0000E+00"},
      {'E', 9.99996, 10, 4, " .1000E+02"},  // the carry reaches the exponent
      {'E', 1234.5, 10, 4, " .1234E+04"},   // ties to even
      {'E', 1235.5, 10, 4, " .1236E+04"},
      {'E', 2.5, 8, 1, "  .2E+01"},
      {'E', 0.03125, 10, 3, "  .312E-01"},
      {'E', 1.0e-30, 11, 4, "  .1000E-29"},
      {'E', -12345.0, 9, 4, "*********"},
      {'E', nan, 10, 4, "       NaN"},
      {'E', -inf, 10, 4, "      -Inf"},
  };
  for (const FieldCase& c : cases) {
    // Appended piece by piece: GCC 12 reports a false -Wrestrict on a chain of + here.
    std::string trace(1, c.kind);
    trace += std::to_string(c.w);
    trace += '.';
    trace += std::to_string(c.d);
    trace += " of ";
    trace += std::to_string(c.value);
    SCOPED_TRACE(trace);
    std::string s;
    if (c.kind == 'I') {
      s = edit_integer(static_cast<std::int32_t>(c.value), c.w);
    } else if (c.kind == 'F') {
      s = edit_fixed(static_cast<float>(c.value), c.w, c.d);
    } else {
      s = edit_exponent(static_cast<float>(c.value), c.w, c.d);
    }
    EXPECT_EQ(s, c.expected);
  }
}

TEST(EditTest, ThreeDigitExponentsDropTheLetter) {
  std::string s;
  detail::append_exponent_wide(s, 1.5e120, 10, 4);
  EXPECT_EQ(s, " .1500+121");
  s.clear();
  detail::append_exponent_wide(s, -2.0e-150, 10, 4);
  EXPECT_EQ(s, "-.2000-149");
  s.clear();
  detail::append_exponent_wide(s, 1.0e99, 10, 4);
  EXPECT_EQ(s, " .1000+100");
}

TEST(EditTest, FixedAgreesWithPrintfOverManyValues) {
  // The fast path must round exactly as printf does the exact binary value.
  std::uint32_t seed = 12345;
  for (int n = 0; n < 200000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    const float v =
        static_cast<float>(static_cast<std::int32_t>(seed)) / static_cast<float>(1u << (seed % 31));
    const int d = static_cast<int>(seed >> 28) % 10;
    char ref[128];
    std::snprintf(ref, sizeof ref, "%.*f", d, static_cast<double>(v));
    std::string expected = ref;
    const bool neg = expected[0] == '-';
    std::string body = neg ? expected.substr(1) : expected;
    if (d > 0 && body.rfind("0.", 0) == 0) body.erase(0, 1);
    if (d == 0) body += '.';
    expected = (neg ? "-" : "") + body;
    ASSERT_EQ(edit_fixed(v, 40, d), std::string(40 - expected.size(), ' ') + expected)
        << "value " << v << " d " << d;
  }
}

// A double is edited from its own binary value, never from a float nearest it.
TEST(EditTest, DoublesGiveTheirOwnDigits) {
  const FieldCase cases[] = {
      {'F', 0.1, 14, 12, " .100000000000"},     // the float 0.1 prints .100000001490
      {'F', 1500.00314, 11, 5, " 1500.00314"},  // the float prints 1500.00317
      {'F', 1.005, 6, 2, "  1.00"},             // 1.005 is 1.00499999999999989...
      {'F', 0.1 + 0.2, 20, 17, "  .30000000000000004"},
      {'F', 1.0e40, 8, 1, "********"},   // beyond the range of a float
      {'F', 1.0e200, 8, 1, "********"},  // wider than any text buffer
      {'F', -1.0e300, 30, 2, "******************************"},
      {'E', 0.1, 22, 16, " .1000000000000000E+00"},
      {'E', 1500.00314, 15, 9, " .150000314E+04"},
      {'E', 1.0e200, 10, 4, " .1000+201"},
      {'E', -2.5e-150, 11, 4, " -.2500-149"},
  };
  for (const FieldCase& c : cases) {
    SCOPED_TRACE(std::string(1, c.kind) + std::to_string(c.w) + "." + std::to_string(c.d));
    EXPECT_EQ(c.kind == 'F' ? edit_fixed(c.value, c.w, c.d) : edit_exponent(c.value, c.w, c.d),
              c.expected);
  }
  // The writer keeps a double and a span of doubles as they are.
  const double profile[3] = {1500.00314, 1500.00628, 0.1};
  std::string out;
  OutputUnit::format_records(QFMT("(1X,F11.5,3F12.8)"),
                             {1500.00314, std::span<const double>(profile, 3)}, out);
  EXPECT_EQ(out, "  1500.00314************************   .10000000\r\n");
}

// Doubles that a float cannot hold take printf's exact rounding: the same text as printf.
TEST(EditTest, FixedOfDoublesAgreesWithPrintf) {
  std::uint64_t seed = 987654321;
  for (int n = 0; n < 100000; ++n) {
    seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
    const double v = static_cast<double>(static_cast<std::int64_t>(seed >> 11) - (1LL << 52)) /
                     std::ldexp(1.0, static_cast<int>(seed % 60));
    const int d = static_cast<int>((seed >> 7) % 12);
    char ref[128];
    std::snprintf(ref, sizeof ref, "%.*f", d, v);
    std::string expected = ref;
    const bool neg = expected[0] == '-';
    std::string body = neg ? expected.substr(1) : expected;
    if (d > 0 && body.rfind("0.", 0) == 0) body.erase(0, 1);
    if (d == 0) body += '.';
    expected = (neg ? "-" : "") + body;
    if (expected.size() > 60) continue;
    ASSERT_EQ(edit_fixed(v, 60, d), std::string(60 - expected.size(), ' ') + expected)
        << "value " << v << " d " << d;
  }
}

TEST(EditTest, ExponentAgreesWithPrintfOverManyValues) {
  // Random bit patterns cover every magnitude of a 4-byte real, denormals included.
  std::uint32_t seed = 987654;
  for (int n = 0; n < 200000; ++n) {
    seed = seed * 1664525u + 1013904223u;
    std::uint32_t bits = seed & 0x7fffffffu;
    // Every other value has the magnitude of a report quantity (1e-9 to 1e19).
    if (n % 2 != 0) bits = (bits & 0x007fffffu) | ((97u + (seed >> 3) % 94u) << 23);
    if ((bits >> 23) == 0xff) continue;  // NaN and infinity have their own words
    float v = 0;
    std::memcpy(&v, &bits, sizeof v);
    if (seed & 0x80000000u) v = -v;
    const int d = 1 + static_cast<int>((seed >> 7) % 9);
    char ref[64];
    std::snprintf(ref, sizeof ref, "%.*e", d - 1, std::fabs(static_cast<double>(v)));
    std::string digits;
    const char* q = ref;
    for (; *q != 'e'; ++q)
      if (*q != '.') digits += *q;
    const int e = v == 0.0f ? 0 : std::atoi(q + 1) + 1;
    char exp[16];
    std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
    const std::string expected = std::string(v < 0 ? "-" : "") + "." + digits + exp;
    ASSERT_EQ(edit_exponent(v, 20, d), std::string(20 - expected.size(), ' ') + expected)
        << "value " << v << " d " << d;
  }
}

TEST(EditTest, TextFields) {
  EXPECT_EQ(edit_text("AB", 5), "   AB");
  EXPECT_EQ(edit_text("ABCDE", 2), "AB");
  EXPECT_EQ(edit_text("ABC", 0), "ABC");
}

// ---------------------------------------------------------------------------------------------
// Whole statements.

TEST(WriteTest, StatementsMatchTheirTable) {
  const float v45[45] = {};
  std::vector<float> ramp(45);
  for (int i = 0; i < 45; ++i) ramp[static_cast<std::size_t>(i)] = static_cast<float>(i) * 0.5f;
  const int ints[7] = {1, 2, 3, 4, 5, 6, 7};
  const float six[6] = {1, 2, 3, 4, 5, 6};
  struct Case {
    const Format& f;
    std::vector<Arg> args;
    std::string expected;
  };
  const std::string row20 = [] {
    std::string s = " ";
    for (int i = 0; i < 20; ++i) s += "   .00";
    return s;
  }();
  const Case cases[] = {
      {QFMT("(/,1X,'K =',I2,/)"), {1}, "\r\n K = 1\r\n\r\n"},
      {QFMT("(1X,20F6.2)"),
       {std::span<const float>(v45, 45)},
       row20 + "\r\n" + row20 + "\r\n" + row20.substr(0, 31) + "\r\n"},
      {QFMT("(T15,'GRID BLOCK LENGTH (DX) IS INITIALLY',' SET AT',F10.4,' FOR ALL NODES',/,/)"),
       {1.5f},
       std::string(14, ' ') + "GRID BLOCK LENGTH (DX) IS INITIALLY SET AT    1.5000 FOR ALL NODES" +
           "\r\n\r\n\r\n"},
      // Reversion to the start: every line repeats the margin.
      {QFMT("(5X,3F6.0)"),
       {std::span<const float>(ramp.data(), 7)},
       "         0.    0.    1.\r\n         2.    2.    2.\r\n         3.\r\n"},
      // Reversion to the last top-level group with its repeat count, not to the start.
      {QFMT("(1X,'HEAD',2(I2,'|'))"),
       {std::span<const int>(ints, 7)},
       " HEAD 1| 2|\r\n 3| 4|\r\n 5| 6|\r\n 7|\r\n"},
      {QFMT("(1X,'A',(I2),'B',(I3))"),
       {std::span<const int>(ints, 4)},
       " A 1B  2\r\n  3\r\n  4\r\n"},
      // Values exhausted inside a repeated descriptor stop at the next data descriptor.
      {QFMT("(1X,5I2,'END')"), {1, 2}, "  1 2\r\n"},
      {QFMT("(1X,I2,'END',/,'NEXT',I3,'X')"), {5}, "  5END\r\nNEXT\r\n"},
      // A T to the left overwrites; columns skipped by T or X stay out unless written past.
      {QFMT("(1X,'ABCDEF',T3,'xy',T20)"), {}, " AxyDEF\r\n"},
      {QFMT("(T10,'Z',T1,'A',5X)"), {}, "A        Z\r\n"},
      {QFMT("(1X,'ABCDEFGHIJ',T3,I3,T9,I2)"), {7, 100}, " A  7EFG**J\r\n"},
      {QFMT("(T4,F40.2)"), {1.5f}, std::string(39, ' ') + "1.50\r\n"},
      {QFMT("(10X)"), {}, "\r\n"},
      {QFMT("(/,/)"), {}, "\r\n\r\n\r\n"},
      {QFMT("(6(/))"), {}, "\r\n\r\n\r\n\r\n\r\n\r\n\r\n"},
      {QFMT("(1X,3('-'))"), {}, " ---\r\n"},
      {QFMT("('IT''S',I2)"), {3}, "IT'S 3\r\n"},
      // A format with no values runs to its first data descriptor.
      {QFMT("(' TITLE',I5,' NEVER')"), {}, " TITLE\r\n"},
      {QFMT("(1X,A2,A,A5)"), {"AB", "CDE", "XY"}, " ABCDE   XY\r\n"},
      {QFMT("(1X,3I3,2E15.6)"),
       {1, 2, 3, 12.5f, -0.00123f},
       "   1  2  3    .125000E+02   -.123000E-02\r\n"},
      {QFMT("(1X,F10.4,3F8.1)"),
       {std::span<const float>(six, 6)},
       "     1.0000     2.0     3.0     4.0\r\n     5.0000     6.0\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.f.text()));
    std::string out;
    OutputUnit::format_records(c.f, c.args, out);
    EXPECT_EQ(out, c.expected);
  }
}

TEST(WriteTest, BlankTextItemsAreWritten) {
  std::string title(80, ' ');
  std::string out;
  const Arg args[] = {Arg::items(title.data(), 2, 40)};
  OutputUnit::format_records(QFMT("(40A2)"), args, out);
  EXPECT_EQ(out, title + "\r\n");
  title.replace(0, 4, "RUN1");
  OutputUnit::format_records(QFMT("(1X,40A2)"), args, out);
  EXPECT_EQ(out, " " + title + "\r\n");
}

TEST(WriteTest, BannerMatchesTheReferenceReport) {
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "banner.out").string();
  {
    OutputUnit out;
    out.open(path, Status::kUnknown);
    out.write(QFMT("(/,/,T30,69('*'),/,T30,'*',T98,'*',/,T30,'*',T98,'*')"));
    out.write(
        QFMT("(T30,'*',T50,'           QUELM: ',T98,'*',/,T30,'*',T50,'MICROBIAL "
             "TRANSPORT SIMULATOR',T98,'*',/,T30,'*',T59,'(VERSION 1)',T98,'*')"));
    out.write(QFMT("(T30,'*',T98,'*',/,T30,'*',T98,'*',/,T30,69('*'),/,/,/)"));
  }
  // The banner is the report's first 14 lines: 11 framed lines and three empty ones.
  EXPECT_EQ(testing::read_file(path),
            testing::read_file(testing::source_dir() / "tests/data/reference/WFS_banner.OUT"));
}

TEST(WriteTest, LongStatementGrowsTheBuffer) {
  std::vector<float> v(30000, 12.0f);
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "MAP.OUT").string();
  {
    OutputUnit out;
    out.open(path, Status::kUnknown);
    out.write(QFMT("(5X,20F6.0)"), std::span<const float>(v.data(), v.size()));
    out.write(QFMT("(5X,20F6.0)"), std::span<const float>(v.data(), 3));
  }
  std::string line = std::string(5, ' ');
  for (int i = 0; i < 20; ++i) line += "   12.";
  std::string expected;
  for (int i = 0; i < 1500; ++i) expected += line + "\r\n";
  expected += line.substr(0, 23) + "\r\n";
  EXPECT_EQ(testing::read_file(path), expected);
}

// ---------------------------------------------------------------------------------------------
// Files.

TEST(OutputUnitTest, StatusesAndBuffering) {
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "A.OUT").string();
  {
    OutputUnit out;
    try {
      out.open(path, Status::kOld);
      FAIL() << "OLD opened an absent file";
    } catch (const RunError& e) {
      EXPECT_EQ(std::string(e.what()), "cannot open " + path + ": no such file");
    }
    out.open(path, Status::kNew);
    EXPECT_TRUE(out.is_open());
    EXPECT_EQ(out.name(), path);
    for (int i = 0; i < 20000; ++i) out.write(QFMT("(I6)"), i);
    out.flush();
    EXPECT_EQ(testing::read_file(path).size(), 20000u * 8u);
    out.write(QFMT("('LAST')"));
  }  // the destructor flushes and closes
  const std::string written = testing::read_file(path);
  EXPECT_EQ(written.substr(written.size() - 6), "LAST\r\n");

  OutputUnit again;
  try {
    again.open(path, Status::kNew);
    FAIL() << "NEW opened an existing file";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + path + ": the file already exists");
  }
  EXPECT_EQ(testing::read_file(path), written);  // never truncated

  again.open(path, Status::kUnknown);  // an existing file is started afresh
  again.write(QFMT("('NEW RUN')"));
  again.close();
  EXPECT_FALSE(again.is_open());
  EXPECT_EQ(testing::read_file(path), "NEW RUN\r\n");

  again.open(path, Status::kOld);
  again.write(QFMT("('OLD')"));
  again.close();
  EXPECT_EQ(testing::read_file(path), "OLD\r\n");
}

// A symbolic link is never followed; a file open on one unit is not opened for output on
// another under a second name; both refused before anything is truncated.
TEST(OutputUnitTest, LinksAndSecondNamesOfAnOpenFileAreRefused) {
  testing::ScratchDir dir;
  const auto at = [&](const char* n) { return (dir.path() / n).string(); };
  dir.write("VICTIM", "KEEP\n");
  std::filesystem::create_symlink("VICTIM", dir.path() / "LINK.OUT");
  for (const Status status : {Status::kUnknown, Status::kOld, Status::kNew}) {
    OutputUnit out;
    EXPECT_THROW(out.open(at("LINK.OUT"), status), RunError);
  }
  OutputUnit out;
  try {
    out.open(at("LINK.OUT"), Status::kUnknown);
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open " + at("LINK.OUT") + ": it is a symbolic link, which is not followed");
  }
  EXPECT_EQ(testing::read_file(at("VICTIM")), "KEEP\n");

  dir.write("DECK", "LINE 1\n");
  std::filesystem::create_hard_link(dir.path() / "DECK", dir.path() / "ALIAS");
  InputUnit deck;
  deck.open(at("DECK"), Status::kOld);
  try {
    out.open(at("ALIAS"), Status::kUnknown);
    ADD_FAILURE() << "a second name of the open deck was opened for output";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot open " + at("ALIAS") + ": it is the same file as " +
                                         at("DECK") + ", which the run has open");
  }
  EXPECT_EQ(testing::read_file(at("DECK")), "LINE 1\n");
  deck.close();
  out.open(at("ALIAS"), Status::kUnknown);  // no longer open elsewhere
  out.close();
  EXPECT_EQ(testing::read_file(at("DECK")), "");
}

// The deck is read whole at its open: once its name is removed or names another file, its old
// inode is no longer the deck, and an output that takes it (a new file reusing the inode, here
// a second name left behind) is opened; the deck's text stays as it was read.
TEST(OutputUnitTest, AnInputRemovedOrReplacedNoLongerHoldsItsFile) {
  testing::ScratchDir dir;
  const auto at = [&](const char* n) { return (dir.path() / n).string(); };
  for (const bool replaced : {false, true}) {
    dir.write("DECK", "LINE 1\n");
    std::filesystem::remove(dir.path() / "ALIAS");
    std::filesystem::create_hard_link(dir.path() / "DECK", dir.path() / "ALIAS");
    InputUnit deck;
    deck.open(at("DECK"), Status::kOld);
    std::filesystem::remove(dir.path() / "DECK");
    if (replaced) dir.write("DECK", "EDITED\n");
    OutputUnit out;
    out.open(at("ALIAS"), Status::kUnknown);
    out.write(Format("(A4)"), std::string_view("NEW "));
    out.close();
    EXPECT_EQ(testing::read_file(at("ALIAS")), "NEW \r\n");
    EXPECT_EQ(deck.text(), "LINE 1\n");
  }
}

// A file created complete appears under its name only at its close; abandoned, it leaves
// nothing; an existing file of the name is refused at the open and at the close.
TEST(OutputUnitTest, CreatedCompleteOrNotAtAll) {
  testing::ScratchDir dir;
  const std::string path = (dir.path() / "R.DAT").string();
  const auto entries = [&] {
    return std::distance(std::filesystem::directory_iterator(dir.path()), {});
  };
  {
    OutputUnit out;
    out.create_complete(path);
    for (int i = 0; i < 20000; ++i) out.write(QFMT("(I6)"), i);
    out.flush();
    EXPECT_FALSE(std::filesystem::exists(path));
    out.abandon();
  }
  EXPECT_EQ(entries(), 0);
  {
    OutputUnit out;
    out.create_complete(path);
    out.write(QFMT("('PART')"));
  }  // destroyed before its close: abandoned
  EXPECT_EQ(entries(), 0);

  OutputUnit out;
  out.create_complete(path);
  out.write(QFMT("('WHOLE')"));
  out.close();
  EXPECT_EQ(testing::read_file(path), "WHOLE\r\n");
  EXPECT_EQ(entries(), 1);
  EXPECT_THROW(out.create_complete(path), RunError);

  std::filesystem::remove(path);
  out.create_complete(path);
  out.write(QFMT("('SECOND')"));
  std::ofstream(path) << "ARRIVED MEANWHILE\n";
  try {
    out.close();
    ADD_FAILURE() << "a file that appeared meanwhile was replaced";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot create " + path + ": the file already exists");
  }
  EXPECT_EQ(testing::read_file(path), "ARRIVED MEANWHILE\n");
  EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace quelm::recordio
