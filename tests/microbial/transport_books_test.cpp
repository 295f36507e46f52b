// The whole-run warning of the nutrient and microbe books: silent while a book closes or no
// microbial step has been booked, one line naming the component when it does not close.
#include "microbial/transport_books.h"

#include <gtest/gtest.h>

namespace quelm {
namespace {

TEST(TransportBooksWarning, NamesTheComponentWhoseBookDoesNotClose) {
  Domain s;
  EXPECT_EQ(transport_balance_warning(s, 2), "");  // nothing booked yet
  TransportBooks& tb = s.transport_books;
  tb.open = true;
  tb.first_basis = {10.0, 4.0};
  ComponentBook& microbes = tb.run[1];
  microbes.solution_start = 4.0;
  microbes.injected = 6.0;
  microbes.grown = 2.0;
  microbes.produced = 3.0;
  microbes.solution_end = 4.0 + 6.0 + 2.0 - 3.0;  // closes
  tb.run[0].solution_start = tb.run[0].solution_end = 10.0;
  EXPECT_EQ(transport_balance_warning(s, 1), "");
  EXPECT_EQ(transport_balance_warning(s, 2), "");
  microbes.solution_end += 0.0011;  // within 0.01 % of 4 + 6 + 2
  EXPECT_EQ(transport_balance_warning(s, 2), "");
  microbes.solution_end += 0.01;
  const std::string line = transport_balance_warning(s, 2);
  EXPECT_NE(line.find("the whole-run microbe book does not close: 0.0111 g"), std::string::npos)
      << line;
  EXPECT_EQ(transport_balance_warning(s, 1), "");
}

}  // namespace
}  // namespace quelm
