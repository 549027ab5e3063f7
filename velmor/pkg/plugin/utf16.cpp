/*
 * Converts text between UTF-8 and zero-terminated, fixed-size fields. putUTF16 decodes one code
 * point at a time and stops at the first that does not fit; takeUTF16 joins surrogate pairs and
 * re-encodes them. Bad input becomes U+FFFD instead of an error, while putCString copies bytes
 * without validating them.
 */
#include "velmor/pkg/plugin/utf16.h"

#include <cstdint>
#include <cstring>

namespace velmor::plugin {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// decodeUTF8(text, i): the code point at byte i and the bytes it takes. An
// invalid sequence (bad lead byte, missing or bad continuation, overlong
// form, surrogate, beyond U+10FFFF) gives U+FFFD for one byte.
char32_t decodeUTF8(std::string_view text, size_t i, size_t& width) {
  const auto b0 = static_cast<unsigned char>(text[i]);
  width = 1;
  if (b0 < 0x80) return b0;
  size_t need = 0;
  char32_t cp = 0;
  char32_t min = 0;
  // C0 and C1 could only start overlong forms, so they fall through to the replacement, as do
  // leads above F4.
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1, cp = b0 & 0x1F, min = 0x80;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2, cp = b0 & 0x0F, min = 0x800;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3, cp = b0 & 0x07, min = 0x10000;
  } else {
    return kReplacement;
  }
  // i + need is the index of the last byte of the sequence, so it must lie inside the text.
  if (i + need >= text.size()) return kReplacement;
  for (size_t k = 1; k <= need; ++k) {
    const auto b = static_cast<unsigned char>(text[i + k]);
    if (!continuation(b)) return kReplacement;
    cp = (cp << 6) | (b & 0x3F);
  }
  // min catches overlong forms the lead byte lets through: E0 80 80 decodes to 0, below 0x800.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return kReplacement;
  // width grows only on success; after a failure the caller advances one byte and tries the next
  // one as a lead.
  width = need + 1;
  return cp;
}

void appendUTF8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace

void putUTF16(char16_t* dst, std::string_view text, size_t n) {
  if (dst == nullptr || n == 0) return;
  // One unit is held back for the closing zero.
  const size_t limit = n - 1;
  size_t units = 0;
  for (size_t i = 0; i < text.size();) {
    size_t width = 1;
    const char32_t cp = decodeUTF8(text, i, width);
    i += width;
    if (cp < 0x10000) {
      if (units + 1 > limit) break;
      dst[units++] = static_cast<char16_t>(cp);
    } else {
      // A pair that does not fit whole is left out, so no half pair remains.
      if (units + 2 > limit) break;
      // For U+1F600, v is 0xF600: the top ten bits 0x3D give D83D, the low ten 0x200 give DE00.
      const char32_t v = cp - 0x10000;
      dst[units++] = static_cast<char16_t>(0xD800 + (v >> 10));
      dst[units++] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
    }
  }
  dst[units] = 0;
}

std::string takeUTF16(const char16_t* src, size_t n) {
  std::string out;
  if (src == nullptr) return out;
  size_t len = 0;
  while (len < n && src[len] != 0) ++len;
  for (size_t i = 0; i < len; ++i) {
    const char16_t u = src[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((char32_t{u} - 0xD800) << 10) + (char32_t{src[i + 1]} - 0xDC00);
      appendUTF8(out, cp);
      // The low half was consumed with the high one; without this step it would be read again as
      // unpaired.
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUTF8(out, kReplacement);
    } else {
      appendUTF8(out, u);
    }
  }
  return out;
}

void putCString(char* dst, size_t n, std::string_view text) {
  if (dst == nullptr || n == 0) return;
  size_t len = text.size();
  if (len > n - 1) {
    // text[len] is the first byte dropped. If it is a continuation byte the cut falls inside a
    // character, so len moves back to that character's lead byte, which is dropped too.
    len = n - 1;
    while (len > 0 && continuation(static_cast<unsigned char>(text[len]))) --len;
  }
  std::memcpy(dst, text.data(), len);
  std::memset(dst + len, 0, n - len);
}

}  // namespace velmor::plugin
