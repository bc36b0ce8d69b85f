#pragma once
// What a fuzz target reports when a property does not hold: the message, then an abort that
// libFuzzer records with the input.
#include <cstdio>
#include <cstdlib>
#include <string>

#define QV_FUZZ_CHECK(cond, what)                                                         \
  do {                                                                                    \
    if (!(cond)) {                                                                        \
      std::fprintf(stderr, "property failed: %s (%s:%d)\n", std::string(what).c_str(), __FILE__, __LINE__); \
      std::abort();                                                                       \
    }                                                                                     \
  } while (0)
