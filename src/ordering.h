// Puts three whole numbers into ascending order in place.
#pragma once

#include <cstdint>

// Exchanges x and y when x is greater than or equal to y.
void compare_exchange(std::int32_t& x, std::int32_t& y);

// Three compare-exchange steps: (a, b), (a, c), (b, c). Afterwards a <= b <= c,
// holding the same numbers as before.
void order_ascending(std::int32_t& a, std::int32_t& b, std::int32_t& c);
