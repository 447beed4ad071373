// One hf_predict call, Lisbon to Moscow, 28 frequencies from 2 to 29 MHz,
// March, 06 UT, sunspot number 80, every core: best of `repeats` wall times
// and the F MUFs. Built against two checkouts by muf_search_compare.sh, so
// that the two mode and MUF searches are timed side by side.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "predict.h"

int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::atoi(argv[1]) : 3;
  std::vector<double> f;
  for (int i = 2; i < 30; ++i) f.push_back(i);
  double best = 1e300;
  hf::prediction p;
  for (int k = 0; k < repeats; ++k) {
    const auto t0 = std::chrono::steady_clock::now();
    p = hf::hf_predict({38.72, -9.14}, {55.75, 37.62}, 3, 6.0, 80.0, f);
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  std::printf("best of %d: %.3f s; F MUFs", repeats, best);
  for (double m : p.muf_f) std::printf(" %.3f", m);
  std::printf("\n");
}
