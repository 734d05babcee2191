/*
 * Escapes text byte by byte, so one non-ASCII character can become several escapes: a UTF-8 é
 * comes out as \xC3\xA9.
 */
#include "LogText.h"

#include <cstdio>

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
      out += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      out += escaped;
    }
  }
  return out;
}
