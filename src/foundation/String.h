#pragma once
// String: the system's only text type. It owns an exact-size copy of its
// characters (8-bit bytes, no encoding), converts numbers to text and back by
// its own fixed rules (no locale, no C library formatting) and stores itself
// as an int32 length, the characters and a zero byte.
//
// Not an Object (no reference count) but with the same three virtual slots.
#include <cstdint>

class wFile;

class String {
 public:
  // An empty string allocates nothing.
  String() : chars(emptyText), len(0) {}
  String(const char* text);  // NOLINT: implicit, as every operand kind converts
  String(char c);            // NOLINT
  // The first `length` bytes at `text` (which need not be zero-terminated),
  // up to a zero byte among them: a String's text never holds one.
  String(const char* text, int length);
  String(const String& other);
  // Takes the other's characters; the other is left empty.
  String(String&& other) noexcept : chars(other.chars), len(other.len) { other.release(); }
  String(int value);    // NOLINT
  String(float value);  // NOLINT
  virtual ~String();

  virtual void serialize(wFile& file);
  virtual void import(wFile& file);

  int length() const { return len; }
  const char* getChars() const { return chars; }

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
  // Replaces the buffer by an exact-size copy of `count` bytes at `text`.
  void adopt(const char* text, int count);
  void splice(int at, const char* text, int count);
  // Buffers of `length` characters and a zero byte; every empty string
  // shares emptyText, which nothing ever writes.
  static char* newBuffer(int length);
  static void freeBuffer(char* buffer);
  // Forgets the buffer (now another string's): this string is empty.
  void release() {
    chars = emptyText;
    len = 0;
  }
  static char emptyText[1];

  char* chars;
  int32_t len;
};
