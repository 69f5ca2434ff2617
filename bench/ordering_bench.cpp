// order_ascending beside what a programmer would write instead: std::sort on
// three ints, a min/max network, and the same three steps with branches. Every
// candidate orders the same preloaded triples; no random numbers are drawn
// inside the timed loop. The bench preset builds with whole-program
// optimisation, so that order_ascending, from its own source file, is inlined
// into the loop just as the candidates written here are.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "ordering.h"

namespace {

using Triple = std::array<std::int32_t, 3>;

constexpr std::size_t kTriples = 4096;  // 48 KiB: stays in the first-level cache

// Triples over the whole 32-bit range, or over {0, 1, 2}, where two or three
// equal values are common (7 of every 9 triples).
const std::vector<Triple>& triples(bool with_equals) {
  static const auto make = [](bool equals) {
    std::mt19937 rng(equals ? 2 : 1);
    std::uniform_int_distribution<std::int32_t> narrow(0, 2);
    std::uniform_int_distribution<std::int32_t> wide(INT32_MIN, INT32_MAX);
    std::vector<Triple> set(kTriples);
    for (Triple& t : set) {
      for (std::int32_t& v : t) v = equals ? narrow(rng) : wide(rng);
    }
    return set;
  };
  static const std::vector<Triple> distinct = make(false);
  static const std::vector<Triple> equals = make(true);
  return with_equals ? equals : distinct;
}

void std_sort(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  Triple t{a, b, c};
  std::sort(t.begin(), t.end());
  a = t[0];
  b = t[1];
  c = t[2];
}

// The compare-exchange written with a branch: exchange only when needed. Random
// input makes the branch unpredictable; order_ascending stores both values
// either way and so compiles to conditional moves.
void exchange_if_not_less(std::int32_t& x, std::int32_t& y) {
  if (x < y) return;
  const std::int32_t t = x;
  x = y;
  y = t;
}

void branching_steps(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  exchange_if_not_less(a, b);
  exchange_if_not_less(a, c);
  exchange_if_not_less(b, c);
}

void min_max_network(std::int32_t& a, std::int32_t& b, std::int32_t& c) {
  const std::int32_t lo = std::min(a, b);
  const std::int32_t hi = std::max(a, b);
  const std::int32_t smallest = std::min(lo, c);
  const std::int32_t rest = std::max(lo, c);
  a = smallest;
  b = std::min(hi, rest);
  c = std::max(hi, rest);
}

template <void (*order)(std::int32_t&, std::int32_t&, std::int32_t&)>
void BM_order(benchmark::State& state) {
  const std::vector<Triple>& input = triples(state.range(0) != 0);
  std::vector<Triple> output(input.size());
  for (auto _ : state) {
    for (std::size_t i = 0; i < input.size(); ++i) {
      Triple t = input[i];
      order(t[0], t[1], t[2]);
      output[i] = t;
    }
    benchmark::DoNotOptimize(output.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.SetLabel(state.range(0) != 0 ? "with equal values" : "distinct values");
}

// On a shared machine a pass is only ever slowed down, never sped up: over
// repetitions, the fastest pass is the one to compare.
double fastest(const std::vector<double>& passes) {
  return *std::min_element(passes.begin(), passes.end());
}

template <void (*order)(std::int32_t&, std::int32_t&, std::int32_t&)>
void add(const char* name) {
  benchmark::RegisterBenchmark(name, BM_order<order>)
      ->Arg(0)
      ->Arg(1)
      ->ComputeStatistics("min", fastest);
}

const bool registered = [] {
  add<order_ascending>("order_ascending");
  add<min_max_network>("min_max_network");
  add<branching_steps>("branching_steps");
  add<std_sort>("std_sort");
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
