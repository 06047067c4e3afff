// SPDX-License-Identifier: MIT
#pragma once
// Darwin's C library: the locale-taking forms of its functions, xlocale(3)
// and the _l functions its manual pages list (mbrtowc_l(3), printf_l(3),
// scanf_l(3), localeconv_l(3), ...). libc++ calls them on Apple platforms.
// glibc, whose headers stand in for the rest of Darwin's C library here,
// has locale_t, newlocale(3) and the ctype, string and strto* forms.
#include <ctype.h>
#include <locale.h>
#include <stddef.h>
#include <stdio.h>
#include <wchar.h>

// Darwin's ctype _l forms are functions, which take 0 for the C locale, as
// libc++ passes it; glibc's macros of the same names would read through it.
#undef isalnum_l
#undef isalpha_l
#undef isblank_l
#undef iscntrl_l
#undef isdigit_l
#undef isgraph_l
#undef islower_l
#undef isprint_l
#undef ispunct_l
#undef isspace_l
#undef isupper_l
#undef isxdigit_l

#ifdef __cplusplus
extern "C" {
#endif

// MB_CUR_MAX_L(3): a macro, as on Darwin.
size_t ___mb_cur_max_l(locale_t);
#define MB_CUR_MAX_L(loc) (___mb_cur_max_l(loc))

wint_t btowc_l(int, locale_t);
int wctob_l(wint_t, locale_t);
size_t mbrlen_l(const char*, size_t, mbstate_t*, locale_t);
size_t mbrtowc_l(wchar_t*, const char*, size_t, mbstate_t*, locale_t);
int mbtowc_l(wchar_t*, const char*, size_t, locale_t);
size_t mbsrtowcs_l(wchar_t*, const char**, size_t, mbstate_t*, locale_t);
size_t mbsnrtowcs_l(wchar_t*, const char**, size_t, size_t, mbstate_t*, locale_t);
size_t wcrtomb_l(char*, wchar_t, mbstate_t*, locale_t);
size_t wcsnrtombs_l(char*, const wchar_t**, size_t, size_t, mbstate_t*, locale_t);
struct lconv* localeconv_l(locale_t);
int snprintf_l(char*, size_t, locale_t, const char*, ...) __attribute__((format(printf, 4, 5)));
int asprintf_l(char**, locale_t, const char*, ...) __attribute__((format(printf, 3, 4)));
int sscanf_l(const char*, locale_t, const char*, ...) __attribute__((format(scanf, 3, 4)));

#ifdef __cplusplus
}
#endif
