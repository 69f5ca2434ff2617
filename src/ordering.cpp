#include "ordering.h"

void compare_exchange(std::int32_t& x, std::int32_t& y) {
  const std::int32_t first = x;  // the exchange temporary
  const std::int32_t second = y;
  // Both values are read before either is stored, and both are stored either
  // way: the compiler then uses conditional moves, not a branch that random
  // input would mispredict.
  const bool exchange = !(first < second);
  x = exchange ? second : first;
  y = exchange ? first : second;
}

void order_ascending(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  compare_exchange(a, b);  // the smaller of a and b moves to a
  compare_exchange(a, c);  // a now holds the smallest of the three
  compare_exchange(b, c);  // and b, c the other two in order
}
