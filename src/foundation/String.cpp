/*
 * Builds, edits, parses and stores text whose length alone decides where its bytes lie: in
 * `storage`, or in a heap block whose address `storage` holds. An edit that changes the length
 * fills a fresh String through startText and then moves it in, so the old bytes stay readable
 * until the new ones are complete. Copies and converted numbers go through adopt, insertions and
 * appends through splice. The number readers work on plain character ranges and stop silently at
 * the first character that does not fit.
 */
#include "foundation/String.h"

#include <cmath>
#include <cstring>

#include "foundation/Diagnostics.h"
#include "foundation/MathFunctions.h"
#include "foundation/wFile.h"

namespace {

int textLength(const char* text) { return text == nullptr ? 0 : static_cast<int>(std::strlen(text)); }


// Gives the offset of the first match, counted from 0, or -1. An empty pattern matches at 0, even
// in an empty text.
int findIn(const char* text, int length, const char* pattern, int patternLength) {
  if (patternLength > length) return -1;
  if (patternLength == 0) return 0;
  for (int i = 0; i + patternLength <= length; ++i) {
    if (std::memcmp(text + i, pattern, static_cast<size_t>(patternLength)) == 0) return i;
  }
  return -1;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The last decimal digit of trunc(v), computed in float so no integer
// conversion can overflow; not-a-number gives 0.
char lastDigitOf(float v) {
  float digit = std::fmod(std::trunc(v), 10.0f);
  // Comparisons with not-a-number are false, so the negated range test catches it, along with
  // negative remainders, before the cast to int.
  if (!(digit >= 0.0f && digit < 10.0f)) digit = 0.0f;
  return static_cast<char>('0' + static_cast<int>(digit));
}
bool isSeparator(char c) { return c == '\\' || c == '/'; }

int lastSeparator(const char* text, int length) {
  for (int i = length - 1; i >= 0; --i) {
    if (isSeparator(text[i])) return i;
  }
  return -1;
}

}  // namespace

// Must be called on an empty string, since a heap block already held would be lost. `len` is set
// here, before the bytes are filled in, because it tells getChars how to read `storage`: 19
// characters stay in place, 20 go to a block of 21 bytes.
char* String::startText(int length) {
  static_assert(sizeof(char*) <= sizeof storage, "a heap block's address fits where a short text lies");
  len = length > 0 ? length : 0;
  char* room = storage;
  if (len > kInPlace) {
    room = new char[static_cast<size_t>(len) + 1];
    // The address is copied as bytes because `storage` is a char array with no pointer alignment.
    std::memcpy(storage, &room, sizeof room);
  }
  room[len] = '\0';
  return room;
}

String::String(const char* text) : String() { adopt(text, textLength(text)); }

String::String(char c) : String() { adopt(&c, 1); }

String::String(const char* text, int length) : String() {
  if (length <= 0) return;
  // The search stays within `length` bytes, as `text` may have no zero byte: "ab", a zero and "cd"
  // with length 5 give "ab".
  const void* zero = std::memchr(text, '\0', static_cast<size_t>(length));
  adopt(text, zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - text) : length);
}

String::String(const String& other) : String() { adopt(other.getChars(), other.len); }

String::String(int value) : String() {
  // Digits are produced least significant first; the magnitude is taken in
  // 64 bits so the most negative int converts too.
  char digits[16];
  int n = 0;
  int64_t magnitude = value < 0 ? -static_cast<int64_t>(value) : value;
  // Zero needs its digit here, as the loop below would produce none.
  if (magnitude == 0) digits[n++] = '0';
  while (magnitude > 0) {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  }
  if (value < 0) digits[n++] = '-';
  char text[16];
  // Turns the digits round: -120 was collected as 0, 2, 1, - and is written as "-120".
  for (int i = 0; i < n; ++i) text[i] = digits[n - 1 - i];
  adopt(text, n);
}

// Writes the whole part, a point and exactly four fraction digits, cut off rather than rounded:
// 12.5 becomes "12.5000".
String::String(float value) : String() {
  bool negative = value < 0.0f;
  char integer[48];
  int n = 0;
  float m = absFloor(value);
  if (m < 1.0f) integer[n++] = '0';
  // The bound on `n` ends the loop for infinity, which division by ten never makes smaller. At
  // most 47 digits, a sign, the point and four decimals fit in `text`.
  while (m >= 1.0f && n < 47) {
    integer[n++] = lastDigitOf(m);
    m = m / 10.0f;
  }
  char text[64];
  int t = 0;
  if (negative) text[t++] = '-';
  for (int i = n - 1; i >= 0; --i) text[t++] = integer[i];
  text[t++] = '.';
  float f = signedFraction(value);
  if (negative) f = -f;
  for (int i = 0; i < 4; ++i) {
    // `f` is not reduced between steps, since lastDigitOf looks only at the units: 0.25 runs
    // through 2.5, 25, 250 and 2500, giving 2, 5, 0, 0.
    f = f * 10.0f;
    text[t++] = lastDigitOf(f);
  }
  adopt(text, t);
}

String::~String() { freeText(); }

// The new text is made apart and then moved in, so the bytes may lie in
// the old one. A text of the same length is written over in its place.
void String::adopt(const char* text, int count) {
  // Equal lengths mean the same kind of storage, so `len` and any heap block can stay. This also
  // makes self-assignment harmless.
  if (count == len) {
    if (count > 0) std::memmove(this->text(), text, static_cast<size_t>(count));
    return;
  }
  String made;
  if (count > 0) std::memcpy(made.startText(count), text, static_cast<size_t>(count));
  *this = std::move(made);
}

// Puts `count` bytes before offset `at`, which callers must keep within 0 to `len`: "XY" at 1 in
// "abc" gives "aXYbc".
void String::splice(int at, const char* text, int count) {
  const char* old = getChars();
  String made;
  char* room = made.startText(len + count);
  std::memcpy(room, old, static_cast<size_t>(at));
  if (count > 0) std::memcpy(room + at, text, static_cast<size_t>(count));
  std::memcpy(room + at + count, old + at, static_cast<size_t>(len - at));
  *this = std::move(made);
}

// The zero byte is written too, so "abc" takes 8 bytes: 4 for the length and 4 for the text.
void String::serialize(wFile& file) {
  file.write(&len, 4);
  file.write(getChars(), len + 1);
}

// Reads the layout serialize writes. The length is checked in 64 bits, so adding the zero byte to
// the largest int32 cannot overflow.
void String::import(wFile& file) {
  int32_t n = 0;
  file.read(&n, 4);
  // A damaged length (negative, or more than the file still holds) leaves
  // the string empty instead of reading out of bounds.
  if (file.isDamaged() || n < 0 || static_cast<int64_t>(n) + 1 > file.bytesRemaining()) {
    file.markNotFitting("stored length", n);
    adopt("", 0);
    return;
  }
  if (n == 0) {
    // An empty text still has its zero byte in the file; it is consumed so that the next read
    // starts after it.
    char end = 0;
    file.read(&end, 1);
    adopt("", 0);
    return;
  }
  String read;
  char* room = read.startText(n);
  file.read(room, n + 1);
  // Whatever the last byte held, a zero here keeps textLength inside the room.
  room[n] = '\0';
  // The stored zero byte ends the text; one inside it cuts it there.
  const int kept = textLength(room);
  if (kept == n) {
    *this = std::move(read);
  } else {
    // The shorter text is copied rather than moved, because `len` must match it and may now call
    // for in-place storage.
    adopt(room, kept);
  }
}

int String::find(const String& pattern) const { return findIn(getChars(), len, pattern.getChars(), pattern.len); }
int String::find(const char* pattern) const {
  return findIn(getChars(), len, pattern ? pattern : "", textLength(pattern));
}
int String::find(char c) const { return findIn(getChars(), len, &c, 1); }

// Positions count from 1: 1 puts the text in front, len + 1 at the end, and one outside that range
// changes nothing.
void String::insert(const String& text, int pos) {
  String copy(text);  // the text may be this string itself
  if (pos <= 0 || pos > len + 1) return;
  splice(pos - 1, copy.getChars(), copy.len);
}
void String::insert(const char* text, int pos) { insert(String(text), pos); }
void String::insert(char c, int pos) { insert(String(c), pos); }

// Replaces the first occurrence only: "-" by "+" in "a-b-c" gives "a+b-c". An empty `what` is
// found at 0, so `with` goes in front.
void String::replace(const String& what, const String& with) {
  // Both are copied because either may be this string, which erase changes before insert runs.
  String w(what), r(with);
  int i = find(w);
  if (i == -1) return;
  erase(i, w.len);
  // find counts from 0 and insert from 1, hence the added one.
  insert(r, i + 1);
}
void String::replace(const char* what, const char* with) { replace(String(what), String(with)); }

// splice copies the text before it lets the old one go, so the text may
// be this string itself.
void String::append(const String& text) { splice(len, text.getChars(), text.len); }
void String::append(const char* text) { splice(len, text ? text : "", textLength(text)); }
void String::append(char c) { splice(len, &c, 1); }

void String::erase(int pos, int count) {
  if (len == 0 || pos >= len || pos < 0 || count <= 0) return;
  // Compared by subtraction, as pos + count could overflow. Erasing 100 characters at 3 from
  // "abcde" leaves "abc".
  if (count > len - pos) count = len - pos;
  const char* old = getChars();
  String made;
  char* room = made.startText(len - count);
  std::memcpy(room, old, static_cast<size_t>(pos));
  std::memcpy(room + pos, old + pos + count, static_cast<size_t>(len - pos - count));
  *this = std::move(made);
}

// Changes only A to Z; other bytes, accented letters included, stay as they are.
String String::toLower() const {
  String out(*this);
  char* text = out.text();
  for (int i = 0; i < out.len; ++i) {
    if (text[i] >= 'A' && text[i] <= 'Z') text[i] = static_cast<char>(text[i] - 'A' + 'a');
  }
  return out;
}

String String::toUpper() const {
  String out(*this);
  char* text = out.text();
  for (int i = 0; i < out.len; ++i) {
    if (text[i] >= 'a' && text[i] <= 'z') text[i] = static_cast<char>(text[i] - 'a' + 'A');
  }
  return out;
}

float String::getFloat() const { return parseFloat(getChars(), len); }
int String::getInt() const { return parseInt(getChars(), len); }

namespace {

// The place values of the fraction digits: each one tenth of the previous,
// divided in float, as the reading below has always computed them.
struct FractionScales {
  static constexpr int count = 64;
  float value[count];
  FractionScales() {
    float scale = 1.0f;
    for (float& v : value) {
      scale = scale / 10.0f;
      v = scale;
    }
  }
};
const FractionScales& fractionScales() {
  // Built on the first call and shared by later ones.
  static const FractionScales scales;
  return scales;
}

// Digits are taken in integers while every partial value stays at most
// 2^24, where the float steps v * 10 + d are exact and give the same value.
constexpr uint32_t exactFloatLimit = uint32_t(1) << 24;

}  // namespace

// Takes an optional sign, digits, a fraction and an exponent marked by a lower-case e: "12.5e2x"
// gives 1250. Leading blanks are not skipped, so " 5" gives 0.
float String::parseFloat(const char* text, int length) {
  const char* p = text;
  const char* end = text + (length > 0 ? length : 0);
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  } else if (p < end && *p == '+') {
    ++p;
  }
  // The loop's limit is 1677720: one more digit gives at most 16777209, still below 2^24. Further
  // digits are added in float.
  uint32_t whole = 0;
  while (p < end && isDigit(*p) && whole <= (exactFloatLimit - 9) / 10) whole = whole * 10 + uint32_t(*p++ - '0');
  float v = static_cast<float>(whole);
  while (p < end && isDigit(*p)) v = v * 10.0f + static_cast<float>(*p++ - '0');
  if (p < end && *p == '.') {
    ++p;
    const FractionScales& scales = fractionScales();
    int k = 0;
    float scale = 1.0f;
    while (p < end && isDigit(*p)) {
      if (k < FractionScales::count) {
        scale = scales.value[k++];
      } else {
        // Past the table, the scale goes on from its last entry, so the sequence of divisions is
        // unbroken.
        scale = scale / 10.0f;
      }
      v = v + static_cast<float>(*p++ - '0') * scale;
    }
  }
  if (p < end && *p == 'e') {
    ++p;
    bool negativeExponent = false;
    if (p < end && *p == '-') {
      negativeExponent = true;
      ++p;
    } else if (p < end && *p == '+') {
      ++p;
    }
    // The power is held in 32 bits; exponents beyond 9 saturate there
    // instead of overflowing.
    int32_t e = 0;
    while (p < end && isDigit(*p)) {
      // `e` stops growing once it reaches 100, so it stays at most 999, while the remaining digits
      // are still consumed.
      if (e < 100) e = e * 10 + (*p - '0');
      ++p;
    }
    int32_t power = 1;
    // Tested before multiplying, so `power` ends at 1000000000 at most, which fits in 32 bits:
    // "1e12" reads as 1e9.
    for (int32_t i = 0; i < e && power <= 1000000000 / 10; ++i) power *= 10;
    if (negativeExponent) {
      v = v / static_cast<float>(power);
    } else {
      v = v * static_cast<float>(power);
    }
  }
  return negative ? -v : v;
}

// Stops at the first character that is no digit, so "12.7" gives 12 and a text without leading
// digits gives 0.
int String::parseInt(const char* text, int length) {
  const char* p = text;
  const char* end = text + (length > 0 ? length : 0);
  bool negative = false;
  if (p < end && *p == '-') {
    negative = true;
    ++p;
  } else if (p < end && *p == '+') {
    ++p;
  }
  // Accumulated with 32-bit wrap-around, without signed overflow.
  uint32_t v = 0;
  while (p < end && isDigit(*p)) v = v * 10u + static_cast<uint32_t>(*p++ - '0');
  // Negated while unsigned, so "-2147483648" gives the lowest int without signed overflow.
  if (negative) v = 0u - v;
  return static_cast<int>(v);
}

// Only the first character counts. An empty text or another word, such as "yes", is traced and
// gives false.
bool String::getBool() const {
  char c = getChars()[0];
  if (c == '0' || c == 'f' || c == 'F') return false;
  if (c == '1' || c == 't' || c == 'T') return true;
  trace("String::getBool - fq");
  return false;
}

// Takes the part after the last separator up to its first dot: "data/model.tar.gz" gives "model".
// A text ending in a separator gives an empty name.
String String::getFileName() const {
  const char* chars = getChars();
  if (len == 0 || isSeparator(chars[len - 1])) return String();
  int start = lastSeparator(chars, len) + 1;
  int end = start;
  while (end < len && chars[end] != '.') ++end;
  String out;
  out.adopt(chars + start, end - start);
  return out;
}

// Takes what follows the last dot, without the dot: "a.tar.gz" gives "gz". With no dot, the whole
// text comes back.
String String::getExtension() const {
  const char* chars = getChars();
  if (len == 0) return String();
  for (int i = len - 1; i >= 0; --i) {
    if (chars[i] == '.') {
      String out;
      out.adopt(chars + i + 1, len - i - 1);
      return out;
    }
  }
  return *this;
}

// Keeps the closing separator, so a file name can be appended directly: "data/x.cfg" gives
// "data/".
String String::getPath() const {
  const char* chars = getChars();
  int i = lastSeparator(chars, len);
  if (i < 0) return String();
  String out;
  out.adopt(chars, i + 1);
  return out;
}

String& String::operator=(const String& other) {
  adopt(other.getChars(), other.len);
  return *this;
}
String& String::operator=(String&& other) noexcept {
  // Without this test, moving a string onto itself would free its own heap block and then keep the
  // address.
  if (&other == this) return *this;
  // Must come before `len` changes, since freeText uses the old length to tell whether there is a
  // block to delete.
  freeText();
  len = other.len;
  takeFrom(other);
  return *this;
}
String& String::operator=(const char* text) {
  adopt(text, textLength(text));
  return *this;
}
String& String::operator=(char c) {
  adopt(&c, 1);
  return *this;
}
String& String::operator=(int value) { return *this = String(value); }
String& String::operator=(float value) { return *this = String(value); }

String& String::operator+=(const String& other) {
  append(other);
  return *this;
}
String& String::operator+=(const char* text) {
  append(text);
  return *this;
}
String& String::operator+=(char c) {
  append(c);
  return *this;
}
String& String::operator+=(int value) { return *this += String(value); }
String& String::operator+=(float value) { return *this += String(value); }

String String::operator+(const String& other) const {
  String out(*this);
  out.append(other);
  return out;
}
String String::operator+(const char* text) const {
  String out(*this);
  out.append(text);
  return out;
}
String String::operator+(char c) const {
  String out(*this);
  out.append(c);
  return out;
}
String String::operator+(int value) const { return *this + String(value); }
String String::operator+(float value) const { return *this + String(value); }

bool String::operator==(const String& other) const {
  return len == other.len && std::memcmp(getChars(), other.getChars(), static_cast<size_t>(len)) == 0;
}

// A null pointer compares as an empty text.
bool String::operator==(const char* text) const {
  const char* other = text ? text : "";
  return std::strcmp(getChars(), other) == 0;
}
