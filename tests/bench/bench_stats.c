// SPDX-License-Identifier: MIT
#define _GNU_SOURCE
#include "bench_stats.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

static int compare_doubles(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

double bench_median(double* values, size_t count) {
    if (count == 0) return NAN;
    qsort(values, count, sizeof *values, compare_doubles);
    return count % 2 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

double bench_ratio_median(const double* times, const bool* counted, size_t rounds, size_t columns, size_t column,
                          size_t reference) {
    double* ratios = malloc((rounds ? rounds : 1) * sizeof *ratios);
    if (!ratios) return NAN;
    size_t kept = 0;
    for (size_t round = 0; round < rounds; ++round)
        if (counted[round]) ratios[kept++] = times[round * columns + column] / times[round * columns + reference];
    const double median = bench_median(ratios, kept);
    free(ratios);
    return median;
}

static int compare_longs(const void* a, const void* b) {
    const long x = *(const long*)a, y = *(const long*)b;
    return (x > y) - (x < y);
}

bool bench_pids_match(const char* text, size_t size, const long* expected, size_t count) {
    if (size < 3 || text[0] != '[' || memcmp(text + size - 2, "]\n", 2) != 0) return false;
    if (memchr(text, '\n', size - 1)) return false;
    static const char key[] = "\"pid\":";
    long* found = malloc((count + 1) * sizeof *found);
    long* wanted = malloc((count + 1) * sizeof *wanted);
    bool match = found && wanted;
    size_t seen = 0;
    for (const char* at = text; match && (at = memmem(at, size - (size_t)(at - text), key, sizeof key - 1));) {
        at += sizeof key - 1;
        long pid = 0;
        const char* digits = at;
        while (at < text + size && *at >= '0' && *at <= '9' && pid < 100000000) pid = pid * 10 + (*at++ - '0');
        if (at == digits || seen == count)
            match = false;
        else
            found[seen++] = pid;
    }
    if (match && seen == count) {
        if (count) memcpy(wanted, expected, count * sizeof *wanted);
        qsort(found, count, sizeof *found, compare_longs);
        qsort(wanted, count, sizeof *wanted, compare_longs);
        for (size_t i = 0; i < count; ++i)
            match = match && found[i] == wanted[i] && (i == 0 || found[i] != found[i - 1]);
    } else {
        match = false;
    }
    free(found);
    free(wanted);
    return match;
}

size_t bench_occurrences(const char* text, size_t size, const char* needle) {
    const size_t length = strlen(needle);
    size_t found = 0;
    for (const char* at = text; length && (at = memmem(at, size - (size_t)(at - text), needle, length)); at += length)
        ++found;
    return found;
}
