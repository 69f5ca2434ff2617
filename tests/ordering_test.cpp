/*
 * Checks order_ascending and compare_exchange against std::sort, against answers written out by
 * hand, and one step at a time. ordered and sorted take their triple by value, so both start from
 * the same input and a failure can still print it. Three integers have just one ascending
 * arrangement, so std::sort can be the judge even where values are equal.
 */
#include "ordering.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using Triple = std::array<std::int32_t, 3>;

Triple ordered(Triple t) {
  order_ascending(t[0], t[1], t[2]);
  return t;
}

Triple sorted(Triple t) {
  std::sort(t.begin(), t.end());
  return t;
}

// The 27 triples hold each pattern of less, equal and greater that three numbers can form.
TEST(OrderAscending, EveryTripleOfMinusOneZeroAndOne) {
  for (std::int32_t a = -1; a <= 1; ++a) {
    for (std::int32_t b = -1; b <= 1; ++b) {
      for (std::int32_t c = -1; c <= 1; ++c) {
        const Triple in{a, b, c};
        EXPECT_EQ(ordered(in), sorted(in)) << a << ' ' << b << ' ' << c;
      }
    }
  }
}

// hi - lo does not fit in 32 bits, so a comparison made by subtracting would misplace these
// values.
TEST(OrderAscending, RangeExtremesAreOrderedLikeAnyOthers) {
  constexpr std::int32_t lo = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t hi = std::numeric_limits<std::int32_t>::max();
  const Triple cases[] = {
      {hi, 0, lo}, {lo, hi, 0}, {0, lo, hi}, {hi, hi, lo}, {lo, lo, hi}, {hi, lo, -1}, {1, hi, lo},
  };
  for (const Triple& in : cases) {
    EXPECT_EQ(ordered(in), sorted(in)) << in[0] << ' ' << in[1] << ' ' << in[2];
  }
}

TEST(OrderAscending, ExamplesWithNegativesAndEquals) {
  // The parentheses around the expected Triple keep the macro from splitting its arguments at the
  // commas inside the braces.
  EXPECT_EQ(ordered({-5, 0, -7}), (Triple{-7, -5, 0}));
  EXPECT_EQ(ordered({2, 2, 1}), (Triple{1, 2, 2}));
  EXPECT_EQ(ordered({4, 4, 4}), (Triple{4, 4, 4}));
}

TEST(OrderAscending, RandomTriplesAgreeWithSort) {
  // The fixed seed brings a failing triple up again on the next run with the same standard
  // library.
  std::mt19937 rng(20261222);
  // Narrow ranges make equal values common; the full range reaches the extremes.
  std::uniform_int_distribution<std::int32_t> narrow(-3, 3);
  std::uniform_int_distribution<std::int32_t> full(std::numeric_limits<std::int32_t>::min(),
                                                   std::numeric_limits<std::int32_t>::max());
  for (int i = 0; i < 20000; ++i) {
    // Even rounds draw from seven values, odd ones from the whole range: 10000 triples each.
    auto& dist = i % 2 == 0 ? narrow : full;
    const Triple in{dist(rng), dist(rng), dist(rng)};
    ASSERT_EQ(ordered(in), sorted(in)) << in[0] << ' ' << in[1] << ' ' << in[2];
  }
}

TEST(CompareExchange, ExchangesOnlyWhenFirstIsNotSmaller) {
  struct Case {
    std::int32_t x, y, x_after, y_after;
  };
  const Case cases[] = {{1, 2, 1, 2}, {2, 1, 1, 2}, {3, 3, 3, 3}, {-1, -2, -2, -1}};
  for (const Case& c : cases) {
    std::int32_t x = c.x;
    std::int32_t y = c.y;
    compare_exchange(x, y);
    EXPECT_EQ(x, c.x_after) << c.x << ' ' << c.y;
    EXPECT_EQ(y, c.y_after) << c.x << ' ' << c.y;
  }
}

TEST(OrderAscending, ThreeTwoOneTakesThreeExchanges) {
  // The same three steps, one at a time, with the state after each.
  std::int32_t a = 3;
  std::int32_t b = 2;
  std::int32_t c = 1;
  compare_exchange(a, b);
  EXPECT_EQ((Triple{a, b, c}), (Triple{2, 3, 1}));
  // The first two steps bring the smallest value, 1, into a; the last has only b and c to order.
  compare_exchange(a, c);
  EXPECT_EQ((Triple{a, b, c}), (Triple{1, 3, 2}));
  compare_exchange(b, c);
  EXPECT_EQ((Triple{a, b, c}), (Triple{1, 2, 3}));
  EXPECT_EQ(ordered({3, 2, 1}), (Triple{1, 2, 3}));
}

}  // namespace
