// The propagator's FFT alone: a plan of 2^m points on one thread, with and
// without the product of a convolution, as a march plane runs it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "kernels/fft.h"

namespace {

std::vector<zorvan::complex> signal(std::size_t n) {
  std::mt19937 gen(7);
  std::normal_distribution<double> d;
  std::vector<zorvan::complex> v(n);
  for (auto& x : v) x = {d(gen), d(gen)};
  return v;
}

void BM_FftPlan(benchmark::State& state) {
  const int m = static_cast<int>(state.range(0));
  const zorvan::fft_plan forward(m, +1), inverse(m, -1);
  std::vector<zorvan::complex> a = signal(std::size_t{1} << m);
  // A product of unit modulus: the convolution is unitary, so the values
  // keep their size from one iteration to the next.
  std::vector<zorvan::complex> by = signal(a.size());
  for (auto& x : by) x /= std::abs(x);
  for (auto _ : state) {
    forward.execute(a.data(), {by.data(), 1.0});
    inverse.execute(a.data());
    benchmark::DoNotOptimize(a.data());
  }
  state.counters["flop/s"] = benchmark::Counter(
      2.0 * 5.0 * static_cast<double>(a.size()) * m, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_FftPlan)->Arg(14)->Arg(16)->Arg(17)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
