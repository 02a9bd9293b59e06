#pragma once
// String: the system's only text type. It owns a copy of its characters
// (8-bit bytes, no encoding), converts numbers to text and back by its own
// fixed rules (no locale, no C library formatting) and stores itself as an
// int32 length, the characters and a zero byte.
//
// A text of up to kInPlace characters is kept in the string itself, a longer
// one in a heap block of its exact size: the keys and words most strings
// hold cost no allocation. The string holds no pointer into itself, so it
// may be moved as raw bytes (Array does), but a text kept in place moves
// with it: getChars() is valid only while the string stays where it is.
//
// Not an Object (no reference count) but with the same three virtual slots.
#include <cstdint>
#include <cstring>

class wFile;

class String {
 public:
  String() : len(0) { storage[0] = '\0'; }
  String(const char* text);  // NOLINT: implicit, as every operand kind converts
  String(char c);            // NOLINT
  // The first `length` bytes at `text` (which need not be zero-terminated),
  // up to a zero byte among them: a String's text never holds one.
  String(const char* text, int length);
  String(const String& other);
  // Takes the other's characters; the other is left empty.
  String(String&& other) noexcept : len(other.len) { takeFrom(other); }
  String(int value);    // NOLINT
  String(float value);  // NOLINT
  virtual ~String();

  virtual void serialize(wFile& file);
  virtual void import(wFile& file);

  int length() const { return len; }
  const char* getChars() const { return len <= kInPlace ? storage : heapText(); }

  int find(const String& pattern) const;
  int find(const char* pattern) const;
  int find(char c) const;

  void insert(const String& text, int pos);
  void insert(const char* text, int pos);
  void insert(char c, int pos);

  void replace(const String& what, const String& with);
  void replace(const char* what, const char* with);

  void append(const String& text);
  void append(const char* text);
  void append(char c);

  void erase(int pos, int count);

  String toLower() const;
  String toUpper() const;

  float getFloat() const;
  int getInt() const;
  bool getBool() const;

  // getFloat and getInt of the `length` characters at `text` (which need
  // not be zero-terminated), without making a String of them.
  static float parseFloat(const char* text, int length);
  static int parseInt(const char* text, int length);

  String getFileName() const;
  String getExtension() const;
  String getPath() const;

  String& operator=(const String& other);
  String& operator=(String&& other) noexcept;
  String& operator=(const char* text);
  String& operator=(char c);
  String& operator=(int value);
  String& operator=(float value);

  String& operator+=(const String& other);
  String& operator+=(const char* text);
  String& operator+=(char c);
  String& operator+=(int value);
  String& operator+=(float value);

  String operator+(const String& other) const;
  String operator+(const char* text) const;
  String operator+(char c) const;
  String operator+(int value) const;
  String operator+(float value) const;

  bool operator==(const String& other) const;
  bool operator!=(const String& other) const { return !(*this == other); }
  bool operator==(const char* text) const;
  bool operator!=(const char* text) const { return !(*this == text); }

 private:
  static constexpr int kInPlace = 19;

  // The text becomes the `count` bytes at `text`, which may lie in it.
  void adopt(const char* text, int count);
  void splice(int at, const char* text, int count);
  // Makes an empty string's room for `length` characters and the zero
  // byte, and returns it to be filled.
  char* startText(int length);
  char* text() { return len <= kInPlace ? storage : heapText(); }
  char* heapText() const {
    char* block;
    std::memcpy(&block, storage, sizeof block);
    return block;
  }
  void freeText() {
    if (len > kInPlace) delete[] heapText();
  }
  // Takes the other's text (its length already copied): the other is left
  // empty.
  void takeFrom(String& other) {
    std::memcpy(storage, other.storage, sizeof storage);
    other.len = 0;
    other.storage[0] = '\0';
  }

  int32_t len;
  // The text and its zero byte, or the address of its heap block.
  char storage[kInPlace + 1];
};
