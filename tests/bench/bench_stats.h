// SPDX-License-Identifier: MIT
// The arithmetic and the outcome checks of the benchmark runner, apart from
// its processes, so that a test can feed them tables.
#pragma once
#include <stdbool.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// The median of `count` values, which it sorts in place; NaN when there are none.
double bench_median(double* values, size_t count);

// `times` holds one row of `columns` run times per round. The median, over
// the rounds marked counted, of column `column`'s time divided by column
// `reference`'s in the same round; NaN when no round counts.
double bench_ratio_median(const double* times, const bool* counted, size_t rounds, size_t columns, size_t column,
                          size_t reference);

// Whether `text` is one JSON array on one line whose objects' "pid" members
// are exactly the `count` pids of `expected`, each once, in any order.
bool bench_pids_match(const char* text, size_t size, const long* expected, size_t count);

// How many times `needle` (not empty) occurs in `text`, overlaps not counted.
size_t bench_occurrences(const char* text, size_t size, const char* needle);

#ifdef __cplusplus
}
#endif
