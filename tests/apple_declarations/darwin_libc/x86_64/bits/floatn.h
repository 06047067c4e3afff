// SPDX-License-Identifier: MIT
#pragma once
// The floating types of Darwin's C library on x86_64, in the terms of the
// glibc headers that stand in for it: long double is the x87 80-bit format
// (_Float64x), and there is no binary128 type, so no _Float128 and no *f128
// functions. glibc's own answer is for Linux's clang, which has __float128.
#define __HAVE_FLOAT128 0
#define __HAVE_DISTINCT_FLOAT128 0
#define __HAVE_FLOAT64X 1
#define __HAVE_FLOAT64X_LONG_DOUBLE 1
#include <bits/floatn-common.h>
