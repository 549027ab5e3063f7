// File: velmor/pkg/plugin/utf16.h
//
// Text conversion for the host's string fields: String128 arrays of UTF-16
// code units, and the fixed UTF-8 byte arrays of the factory records. Every
// written field ends in a zero and never ends inside a character.
#ifndef VELMOR_PKG_PLUGIN_UTF16_H_
#define VELMOR_PKG_PLUGIN_UTF16_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace velmor::plugin {

// The length of a host String128 field, in code units.
inline constexpr size_t kString128 = 128;

// putUTF16(dst, text, n): writes UTF-8 `text` into the n-unit array `dst`
// (n >= 1). Invalid UTF-8 bytes become U+FFFD each; code points above U+FFFF
// become surrogate pairs. At most n-1 units are written, never half a pair,
// followed by one zero unit; units after the zero keep their content.
void putUTF16(char16_t* dst, std::string_view text, size_t n = kString128);

// takeUTF16(src, n): the text of the n-unit array `src` up to its first zero
// unit (all n without one), as UTF-8; unpaired surrogates become U+FFFD.
std::string takeUTF16(const char16_t* src, size_t n = kString128);

// putCString(dst, n, text): copies UTF-8 `text` into the n-byte array `dst`
// (n >= 1): at most n-1 bytes, cut back so that the array never ends inside
// a multi-byte character, and zero bytes up to the end of the array.
void putCString(char* dst, size_t n, std::string_view text);

}  // namespace velmor::plugin

#endif  // VELMOR_PKG_PLUGIN_UTF16_H_
