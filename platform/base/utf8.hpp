#pragma once
// UTF-8 stepping, one code point at a time: the SQL text functions and collation, the file-name
// comparisons and the Windows-1252 fallback of text files all read and write UTF-8 through here.
#include <cstddef>
#include <string>
#include <string_view>

namespace base::utf8 {

// Decodes the code point at s[i] and advances i. A byte that does not start a valid sequence is
// returned as U+DC00 + byte (kept distinct, never merged with a real character).
inline char32_t next(std::string_view s, std::size_t& i) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  auto cont = [&](std::size_t k) {
    return i + k < s.size() && (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
  };
  auto byte = [&](std::size_t k) { return char32_t(static_cast<unsigned char>(s[i + k]) & 0x3F); };
  if (c < 0x80) {
    ++i;
    return c;
  }
  if (c >= 0xC2 && c < 0xE0 && cont(1)) {
    char32_t cp = (char32_t(c & 0x1F) << 6) | byte(1);
    i += 2;
    return cp;
  }
  if (c >= 0xE0 && c < 0xF0 && cont(1) && cont(2)) {
    char32_t cp = (char32_t(c & 0x0F) << 12) | (byte(1) << 6) | byte(2);
    if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
      i += 3;
      return cp;
    }
  }
  if (c >= 0xF0 && c < 0xF5 && cont(1) && cont(2) && cont(3)) {
    char32_t cp = (char32_t(c & 0x07) << 18) | (byte(1) << 12) | (byte(2) << 6) | byte(3);
    if (cp >= 0x10000 && cp <= 0x10FFFF) {
      i += 4;
      return cp;
    }
  }
  ++i;
  return 0xDC00 + c;
}

// True for the stand-in next() returns for a byte that starts no valid sequence.
inline constexpr bool isRawByte(char32_t cp) { return cp >= 0xDC80 && cp <= 0xDCFF; }

// Appends the code point as UTF-8; a raw byte kept by next() is written back as that byte.
inline void append(std::string& out, char32_t cp) {
  if (isRawByte(cp)) {
    out.push_back(char(cp - 0xDC00));
  } else if (cp < 0x80) {
    out.push_back(char(cp));
  } else if (cp < 0x800) {
    out.push_back(char(0xC0 | (cp >> 6)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(char(0xE0 | (cp >> 12)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (cp >> 18)));
    out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(char(0x80 | (cp & 0x3F)));
  }
}

// Byte offset of the character number `chars` (0-based), or s.size() when the text is shorter.
inline std::size_t offsetOf(std::string_view s, std::size_t chars) {
  std::size_t i = 0;
  while (chars > 0 && i < s.size()) {
    next(s, i);
    --chars;
  }
  return i;
}

inline std::size_t length(std::string_view s) {
  std::size_t i = 0, n = 0;
  while (i < s.size()) {
    next(s, i);
    ++n;
  }
  return n;
}

}  // namespace base::utf8
