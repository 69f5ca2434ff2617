// What the environment says a terminal reads, by the name of the locale in
// LC_ALL, LC_CTYPE and LANG, as the C library looks it up. Shared by the
// platform layers: a Linux terminal whose locale is named but not installed,
// and the terminals of MSYS2 and Cygwin, which run no Linux C library.
#pragma once

// The first of LC_ALL, LC_CTYPE and LANG that is set and not empty; null when
// none is.
const char* ctype_locale_name();

// Whether a locale name states a codeset at all ("zh_CN.GBK", not "zh_CN").
bool states_codeset(const char* name);

// Whether a locale name such as "zh_CN.UTF-8", "C.utf8" or "de_DE.UTF-8@euro"
// states UTF-8 as its codeset (in any case).
bool names_utf8(const char* name);
