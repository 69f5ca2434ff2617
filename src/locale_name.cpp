/*
 * Picks the locale name from the environment and judges its codeset by the text after the dot,
 * without asking whether that locale is installed.
 */
#include "locale_name.h"

#include <cstdlib>
#include <cstring>

namespace {

// ASCII only, whatever the locale and the signedness of char.
bool same_ignoring_case(const char* text, size_t length, const char* word) {
  if (std::strlen(word) != length) return false;
  for (size_t i = 0; i < length; ++i) {
    unsigned char a = static_cast<unsigned char>(text[i]);
    unsigned char b = static_cast<unsigned char>(word[i]);
    // Only text is folded, so word must be given in lower case.
    if (a >= 'A' && a <= 'Z') a = static_cast<unsigned char>(a - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

}  // namespace

const char* ctype_locale_name() {
  static constexpr const char* kVariables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  for (const char* variable : kVariables) {
    const char* name = std::getenv(variable);
    // An empty variable counts as unset: LC_ALL="" with LANG=C.utf8 gives C.utf8.
    if (name != nullptr && *name != '\0') return name;
  }
  return nullptr;
}

bool states_codeset(const char* name) {
  return std::strchr(name, '.') != nullptr;
}

bool names_utf8(const char* name) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) return false;
  const char* codeset = dot + 1;
  // Stops before a modifier: "UTF-8@euro" gives 5, and without an "@" the length runs to the end.
  const size_t length = std::strcspn(codeset, "@");
  return same_ignoring_case(codeset, length, "utf-8") ||
         same_ignoring_case(codeset, length, "utf8");
}
