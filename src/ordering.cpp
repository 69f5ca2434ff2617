#include "ordering.h"

void compare_exchange(std::int32_t& x, std::int32_t& y) {
  if (x < y) return;
  const std::int32_t t = x;
  x = y;
  y = t;
}

void order_ascending(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  compare_exchange(a, b);  // the smaller of a and b moves to a
  compare_exchange(a, c);  // a now holds the smallest of the three
  compare_exchange(b, c);  // and b, c the other two in order
}
