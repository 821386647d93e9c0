#pragma once
// Conversions between the UTF-8 texts of the program and the encodings of tags.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace TagText {

// ID3 text of the given encoding byte, as UTF-8, limited to the bytes given.
std::string DecodeId3(uint8_t encoding, const uint8_t* bytes, size_t count);
// UTF-8 text of at most count bytes; a NUL or another control byte ends it.
std::string DecodeUtf8(const uint8_t* bytes, size_t count);
// ISO-8859-1 bytes, trimmed of leading and trailing spaces and control bytes, as UTF-8.
std::string Latin1ToUtf8(const uint8_t* bytes, size_t count);
// Appends UTF-16LE code units of a UTF-8 text; returns how many units were added.
size_t AppendUtf16Le(std::vector<uint8_t>& out, const char* utf8);
// Copies at most capacity - 1 bytes without cutting a UTF-8 sequence in two.
void CopyBounded(char* destination, size_t capacity, const std::string& text);
// Leading unsigned decimal number (spaces skipped), or 0; at most maxDigits digits are read.
int32_t LeadingNumber(const char* text, size_t length, int maxDigits);

}  // namespace TagText
