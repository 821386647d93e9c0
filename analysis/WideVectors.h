#pragma once
// Four doubles a vector, for loops whose lanes each do the scalar arithmetic
// (so the results are the same bits either way), and the marker that builds a
// function twice, for AVX2 and for any x86-64, one chosen as the program loads.

using CFour = double __attribute__((vector_size(4 * sizeof(double))));

// The clones are chosen by a resolver run while the program is loaded, before
// ThreadSanitizer's runtime is up (its instrumented resolver would crash).
#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#define PHONO_WIDE_VECTORS __attribute__((target_clones("avx2", "default")))
#else
#define PHONO_WIDE_VECTORS
#endif
