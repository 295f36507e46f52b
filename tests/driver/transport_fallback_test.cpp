// The end-of-run line on transport systems that the iterative solve left to the band.
#include <gtest/gtest.h>

#include <memory>

#include "driver/run_watch.h"

namespace quelm {
namespace {

TEST(TransportFallbackWarning, SaysHowManySystemsTheBandSolvedAndNothingWithoutThem) {
  auto s = std::make_unique<Domain>();
  EXPECT_EQ(transport_fallback_warning(*s), "");
  s->transport_arrays.band_fallbacks = 1;
  EXPECT_EQ(transport_fallback_warning(*s),
            "the iterative nutrient and microbe solve did not converge on 1 system, which the "
            "band elimination solved instead: the results stand, but each such solve costs the "
            "band's work");
  s->transport_arrays.band_fallbacks = 3;
  EXPECT_NE(transport_fallback_warning(*s).find("on 3 systems,"), std::string::npos);
}

}  // namespace
}  // namespace quelm
