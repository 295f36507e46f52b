// The record readers: formatted fields, list-directed records, line counts and the errors.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "recordio/recordio.h"
#include "support/test_support.h"

namespace quelm::recordio {
namespace {

class ReadTest : public ::testing::Test {
 protected:
  // Opens a deck holding `content` (the name in messages is the full path).
  void deck(const std::string& content) {
    dir_.write("BE3.DAT", content);
    path_ = (dir_.path() / "BE3.DAT").string();
    in_.open(path_, Status::kOld);
  }
  // The message of the RunError thrown by `f`, after the file name.
  template <class F>
  std::string error_of(F f) {
    try {
      f();
    } catch (const RunError& e) {
      const std::string m = e.what();
      EXPECT_EQ(m.rfind(path_ + " ", 0), 0u) << m;
      return m.substr(path_.size() + 1);
    }
    ADD_FAILURE() << "no error";
    return "";
  }
  testing::ScratchDir dir_;
  std::string path_;
  InputUnit in_;
};

// ---------------------------------------------------------------------------------------------
// Formatted input.

TEST_F(ReadTest, RealFieldsFollowTheirTable) {
  struct Case {
    const char* field;  // read under F8.2
    float expected;
  };
  const Case cases[] = {
      {"    1234", 12.34f}, {"  1.5   ", 1.5f},    {"        ", 0.0f},    {" 1 2 3 4", 12.34f},
      {"  -.5   ", -0.5f},  {"1.5D-3  ", 1.5e-3f}, {"1.5-3   ", 1.5e-3f}, {"15E1    ", 1.5f},
      {"  2.5E+2", 250.0f}, {"+7      ", 0.07f},   {"1.5d2   ", 150.0f},  {"0.1     ", 0.1f},
  };
  std::string content;
  for (const Case& c : cases) content += std::string(c.field) + "\n";
  deck(content);
  for (const Case& c : cases) {
    float v = -99.0f;
    EXPECT_EQ(in_.read(QFMT("(F8.2)"), {{"X", v}}), 1);
    EXPECT_EQ(v, c.expected) << "field \"" << c.field << "\"";
  }
  EXPECT_TRUE(in_.at_end());
}

TEST_F(ReadTest, FieldsRecordsAndReversion) {
  // 12 values under (10F8.5): reversion reads the second line; CR LF lines, a short line.
  deck(
      "1.0     2.0     3.0     4.0     5.0     6.0     7.0     8.0     9.0     10.0\r\n"
      "  11.0  12\r\n"
      "   42   -7xx\n"
      "skipped\n"
      "  5\n"
      "ABCDEFGHIJ\n"
      "BE3.DAT     trailing\n");
  std::array<float, 12> v{};
  EXPECT_EQ(in_.read(QFMT("(10F8.5)"), {{"V", std::span<float>(v)}}), 2);
  EXPECT_EQ(v[0], 1.0f);
  EXPECT_EQ(v[9], 10.0f);
  EXPECT_EQ(v[10], 11.0f);
  EXPECT_EQ(v[11], 12e-5f);  // "  12    " without a point: five implied decimals
  int a = 0, b = 0, c = 0;
  // The / moves to the next record; columns past the short line read as blanks (zero).
  EXPECT_EQ(in_.read(QFMT("(2I5,/,/,I3,I4)"), {{"A", a}, {"B", b}, {"C", c}}), 3);
  EXPECT_EQ(a, 42);
  EXPECT_EQ(b, -7);  // "   -7" then the rest of the record is ignored
  EXPECT_EQ(c, 5);
  EXPECT_EQ(in_.line(), 5);
  // Aw into items shorter and longer than the field.
  char shorter[3], longer[6], whole[4];
  EXPECT_EQ(
      in_.read(QFMT("(A5,A2,A)"), {Target::text("S", shorter, 3), Target::text("L", longer, 6),
                                   Target::text("W", whole, 4)}),
      1);
  EXPECT_EQ(std::string(shorter, 3), "CDE");    // rightmost 3 of "ABCDE"
  EXPECT_EQ(std::string(longer, 6), "FG    ");  // 2 columns then blanks
  EXPECT_EQ(std::string(whole, 4), "HIJ ");     // beyond the line: blanks
  std::array<char, 12> name{};
  in_.read(QFMT("(A12)"), {Target::text("file name", name.data(), 12)});
  EXPECT_EQ(trim_name(std::string_view(name.data(), 12)), "BE3.DAT");
}

TEST_F(ReadTest, TitleCardsReadAsFortyItems) {
  deck("  WATERFLOOD TEST\n");
  std::array<char, 80> title{};
  EXPECT_EQ(in_.read(QFMT("(40A2)"), {Target::items("title card", title.data(), 2, 40)}), 1);
  EXPECT_EQ(std::string(title.data(), 80), "  WATERFLOOD TEST" + std::string(63, ' '));
}

// A heading's text is no position: the sink hears of the section it opens, at its line, and
// of the values after it as of any others.
TEST_F(ReadTest, HeadingsOpenSectionsInsteadOfGivingPositions) {
  struct Log : PositionSink {
    std::vector<std::string> heard;
    void record(const ValuePosition& p) override {
      heard.push_back(std::string(p.name) + " " + std::to_string(p.line));
    }
    void section(std::string_view name, int line) override {
      heard.push_back("[" + std::string(name) + "] " + std::to_string(line));
    }
  } log;
  deck("7\nGRID SIZE\n 3\nNEXT\n");
  in_.set_position_sink(&log);
  int a = 0, b = 0;
  std::array<char, 80> title{};
  in_.read_list({{"A", a}});
  EXPECT_EQ(in_.read_heading(QFMT("(40A2)"), {Target::items("title", title.data(), 2, 40)}, "grid"),
            1);
  in_.read_list({{"B", b}});
  EXPECT_EQ(std::string(title.data(), 9), "GRID SIZE");
  EXPECT_EQ(log.heard, (std::vector<std::string>{"A 1", "[grid] 2", "B 3"}));
  // A heading that fails to read leaves the sink in place.
  EXPECT_THROW(in_.read_heading(QFMT("(I5)"), {{"N", a}}, "next"), RunError);
  in_.rewind();
  in_.read_list({{"A", a}});
  EXPECT_EQ(log.heard.back(), "A 1");
}

TEST_F(ReadTest, FormattedErrorsNameFileLineAndTarget) {
  deck("   1O\n  4..0\n");
  int nx = 0;
  float x = 0;
  EXPECT_EQ(error_of([&] {
              in_.read(QFMT("(I5)"), {{"NX", nx}});
            }),
            "line 1: expected an integer for NX, found \"1O\"");
  EXPECT_EQ(error_of([&] {
              in_.read(QFMT("(F6.0)"), {{"X", x}});
            }),
            "line 2: expected a real for X, found \"4..0\"");
  EXPECT_EQ(error_of([&] {
              in_.read(QFMT("(F6.0)"), {{"X", x}});
            }),
            "line 2: expected a real for X, found the end of the file");
}

// ---------------------------------------------------------------------------------------------
// List-directed input.

TEST_F(ReadTest, ListDirectedValueForms) {
  deck(
      "3*0.2, 1.5 / any text 7\n"
      "10 1 2 REMARKS: NX NY NZ\n"
      "1,,3 , 4\t5\n"
      "2* 7\n"
      "8\n"
      ",9\n"
      "0.25 2.5E-3 1. .5 300 1.5D2 -3 +4\n"
      "5*1.0 99 98\n");
  float r[5] = {9, 9, 9, 9, 9};
  const auto reals = [&] {
    return std::array<Target, 5>{Target("R1", r[0]), Target("R2", r[1]), Target("R3", r[2]),
                                 Target("R4", r[3]), Target("R5", r[4])};
  };
  auto t = reals();
  EXPECT_EQ(in_.read_list(t), 1);
  EXPECT_EQ(r[0], 0.2f);
  EXPECT_EQ(r[2], 0.2f);
  EXPECT_EQ(r[3], 1.5f);
  EXPECT_EQ(r[4], 9.0f);  // after the slash: unchanged

  int nx = 0, ny = 0, nz = 0;
  EXPECT_EQ(in_.read_list({{"NX", nx}, {"NY", ny}, {"NZ", nz}}), 1);
  EXPECT_EQ(nx * 100 + ny * 10 + nz, 1012);  // the remarks are ignored

  int v[5] = {-1, -1, -1, -1, -1};
  EXPECT_EQ(in_.read_list({{"V", std::span<int>(v)}}), 1);
  EXPECT_EQ(v[0], 1);
  EXPECT_EQ(v[1], -1);  // empty between commas: unchanged
  EXPECT_EQ(v[2], 3);
  EXPECT_EQ(v[3], 4);
  EXPECT_EQ(v[4], 5);  // a tab separates like a blank

  int w[4] = {-1, -1, -1, -1};
  EXPECT_EQ(in_.read_list({{"W", std::span<int>(w)}}), 2);  // the statement runs on a line
  EXPECT_EQ(w[0], -1);                                      // r* leaves r targets unchanged
  EXPECT_EQ(w[1], -1);
  EXPECT_EQ(w[2], 7);
  EXPECT_EQ(w[3], 8);
  int x = -1, y = -1;
  EXPECT_EQ(in_.read_list({{"X", x}, {"Y", y}}), 1);
  EXPECT_EQ(x, -1);  // a leading comma is an empty value
  EXPECT_EQ(y, 9);

  float f[6];
  int i1 = 0, i2 = 0;
  EXPECT_EQ(in_.read_list({{"F", std::span<float>(f)}, {"I1", i1}, {"I2", i2}}), 1);
  EXPECT_EQ(f[0], 0.25f);
  EXPECT_EQ(f[1], 2.5e-3f);
  EXPECT_EQ(f[2], 1.0f);
  EXPECT_EQ(f[3], 0.5f);
  EXPECT_EQ(f[4], 300.0f);
  EXPECT_EQ(f[5], 150.0f);
  EXPECT_EQ(i1, -3);
  EXPECT_EQ(i2, 4);

  // A repeat count beyond the targets fills them; the rest of the record is ignored.
  float g[3];
  EXPECT_EQ(in_.read_list({{"G", std::span<float>(g)}}), 1);
  EXPECT_EQ(g[2], 1.0f);
  EXPECT_TRUE(in_.at_end());
}

// A double target takes the double nearest the text; a float target the float nearest it.
// Beyond the target's range a value is refused, below its smallest it is zero.
TEST_F(ReadTest, RealsAreReadInTheTargetsOwnPrecision) {
  struct Case {
    const char* text;
    bool float_ok;
    float as_float;
    bool double_ok;
    double as_double;
  };
  const Case cases[] = {
      {"0.1", true, 0.1f, true, 0.1},
      {"1500.00314", true, 1500.00314f, true, 1500.00314},
      {"0.30000000000000004", true, 0.3f, true, 0.30000000000000004},
      {"1E39", false, 0, true, 1e39},
      {"-3.5E38", false, 0, true, -3.5e38},
      {"1E-50", true, 0, true, 1e-50},
      {"1E-400", true, 0, true, 0},
      {"1E400", false, 0, false, 0},
      {"-1.5D+999", false, 0, false, 0},
  };
  std::string content;
  for (const Case& c : cases) content += std::string(c.text) + "\n" + c.text + "\n";
  deck(content);
  int line = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    float f = -9;
    ++line;
    if (c.float_ok) {
      in_.read_list({{"TOL", f}});
      EXPECT_EQ(f, c.as_float);
    } else {
      EXPECT_EQ(
          error_of([&] {
            in_.read_list({{"TOL", f}});
          }),
          "line " + std::to_string(line) + ": expected a real for TOL, found \"" + c.text + "\"");
    }
    double d = -9;
    ++line;
    if (c.double_ok) {
      in_.read_list({{"TOL", std::span<double>(&d, 1)}});
      EXPECT_EQ(d, c.as_double);
    } else {
      EXPECT_EQ(
          error_of([&] {
            in_.read_list({{"TOL", d}});
          }),
          "line " + std::to_string(line) + ": expected a real for TOL, found \"" + c.text + "\"");
    }
  }
  // Formatted fields into doubles: the implied decimals and the blanks as for floats.
  deck("    1234 1 2 3 4\n");
  double a = 0, b = 0;
  in_.read(QFMT("(2F8.2)"), {{"A", a}, {"B", b}});
  EXPECT_EQ(a, 12.34);
  EXPECT_EQ(b, 12.34);
}

TEST_F(ReadTest, ListStatementsCountTheirLines) {
  deck(
      "1 2\n"
      "\n"
      "3\n"
      "4 5 6 7\n"
      "8 1* /\n"
      "9\n");
  int a[3];
  EXPECT_EQ(in_.read_list({{"A", std::span<int>(a)}}), 3);  // the blank line in the middle counts
  EXPECT_EQ(in_.line(), 3);
  int b = 0;
  EXPECT_EQ(in_.read_list({{"B", b}}), 1);  // 5 6 7 are remarks
  EXPECT_EQ(b, 4);
  int c[2] = {0, 0};
  EXPECT_EQ(in_.read_list({{"C", std::span<int>(c)}}), 1);
  EXPECT_EQ(c[0], 8);
  EXPECT_EQ(error_of([&] {
              in_.read_list({{"C", std::span<int>(c)}});
            }),
            "line 6: expected an integer for C value 2 of 2, found the end of the file");
}

TEST_F(ReadTest, ListDirectedErrors) {
  struct Case {
    const char* line;
    bool integer;
    const char* message;
  };
  const Case cases[] = {
      {"1O", true, "expected an integer for NX, found \"1O\""},
      {"12.", true, "expected an integer for NX, found \"12.\""},
      {"1.5", true, "expected an integer for NX, found \"1.5\""},
      {"1E2", true, "expected an integer for NX, found \"1E2\""},
      {"2147483648", true, "expected an integer for NX, found \"2147483648\""},
      {"0*5", true, "expected a repeat count of at least 1 before \"*\" for NX, found \"0*5\""},
      {"1 2 4..0", false, "expected a real for DX value 3 of 20, found \"4..0\""},
      {"abc", false, "expected a real for DX value 1 of 20, found \"abc\""},
      {"2*x", false, "expected a real for DX value 1 of 20, found \"x\""},
  };
  std::string content;
  for (const Case& c : cases) content += std::string(c.line) + "\n";
  deck(content);
  int line = 0;
  for (const Case& c : cases) {
    ++line;
    int nx = 0;
    float dx[20];
    const std::string m = error_of([&] {
      if (c.integer)
        in_.read_list({{"NX", nx}});
      else
        in_.read_list({{"DX", std::span<float>(dx)}});
    });
    EXPECT_EQ(m, "line " + std::to_string(line) + ": " + c.message);
  }
  float delt0 = 0;
  EXPECT_EQ(error_of([&] {
              in_.read_list({{"DELT0", delt0}});
            }),
            "line 9: expected a real for DELT0, found the end of the file");
}

// Every real beyond the range of a 4-byte real is refused alike, however far beyond the range
// of a double it lies; below the smallest it reads as zero.
TEST_F(ReadTest, RealsOutOfRange) {
  const char* refused[] = {"-1e309",
                           "1e309",
                           "1e39",
                           "-1e308",
                           "1e400",
                           "-3.5e38",
                           "123456789012345678901234567890123456789012",
                           "1.0D99999"};
  const char* zero[] = {"1e-50", "-1e-400", "0.000001e-60"};
  std::string content;
  for (const char* t : refused) content += std::string(t) + "\n";
  for (const char* t : zero) content += std::string(t) + "\n";
  content += "3.4e38\n";
  deck(content);
  int line = 0;
  for (const char* t : refused) {
    float v = 0;
    EXPECT_EQ(error_of([&] {
                in_.read_list({{"QWSP", v}});
              }),
              "line " + std::to_string(++line) + ": expected a real for QWSP, found \"" + t + "\"");
  }
  for (const char* t : zero) {
    float v = -1;
    in_.read_list({{"QWSP", v}});
    EXPECT_EQ(v, 0.0f) << t;
  }
  float v = 0;
  in_.read_list({{"QWSP", v}});
  EXPECT_EQ(v, 3.4e38f);
}

TEST(InputUnitTest, OpenStatusesAndTheReadersOwnErrors) {
  testing::ScratchDir dir;
  InputUnit in;
  try {
    in.open((dir.path() / "BE3.DAT").string(), Status::kOld);
    FAIL() << "OLD opened an absent file";
  } catch (const RunError& e) {
    EXPECT_EQ(std::string(e.what()),
              "cannot open " + (dir.path() / "BE3.DAT").string() + ": no such file");
  }
  dir.write("D.DAT", "  7\n  8");  // no line end after the last record
  in.open((dir.path() / "D.DAT").string(), Status::kOld);
  EXPECT_EQ(in.line(), 0);
  int a = 0;
  in.read_list({{"A", a}});
  in.read_list({{"A", a}});
  EXPECT_EQ(a, 8);
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(std::string(in.error("expected NX from 1 to 50, found 60").what()),
            (dir.path() / "D.DAT").string() + " line 2: expected NX from 1 to 50, found 60");
  EXPECT_EQ(trim_name("WFS.OUT      "), "WFS.OUT");

  // An empty file: the fault is on its line 1.
  dir.write("E.DAT", "");
  in.open((dir.path() / "E.DAT").string(), Status::kOld);
  EXPECT_EQ(std::string(in.error("expected NX").what()),
            (dir.path() / "E.DAT").string() + " line 1: expected NX");
  // The text stays as read at the open, whatever becomes of the file.
  dir.write("E.DAT", "  9\n");
  in.rewind();
  EXPECT_TRUE(in.at_end());
  EXPECT_EQ(in.text(), "");
}

}  // namespace
}  // namespace quelm::recordio
