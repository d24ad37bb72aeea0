/*
 * Reads JSON text by recursive descent in one forward pass, building a tree of JsonValue that
 * tests then query by key, index and type. Each reading method starts at the shared position and
 * leaves it just past what it took, so their order of calls follows the grammar. Syntax failures
 * report that position.
 */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A small reader of JSON for the tests, apart from the compiler's writer:
// objects, arrays, strings with their escapes, integers, null, true and false.
namespace tambrel::mml::testing {

struct JsonValue {
  using Array = std::vector<JsonValue>;
  using Object = std::map<std::string, JsonValue>;
  std::variant<std::nullptr_t, bool, std::int64_t, std::string, Array, Object> value;

  bool isNull() const { return std::holds_alternative<std::nullptr_t>(value); }
  std::int64_t integer() const { return std::get<std::int64_t>(value); }
  const std::string& text() const { return std::get<std::string>(value); }
  const Array& array() const { return std::get<Array>(value); }
  // A missing key or a value of another kind throws, so a test's wrong assumption shows up instead
  // of yielding an empty value.
  const JsonValue& operator[](const std::string& key) const {
    return std::get<Object>(value).at(key);
  }
  const JsonValue& operator[](std::size_t index) const { return array().at(index); }
};

class JsonReader {
 public:
  // Throws std::runtime_error on anything but one whole JSON value.
  static JsonValue parse(std::string_view text) {
    JsonReader reader(text);
    JsonValue value = reader.readValue();
    // Whitespace such as a final newline may follow the value; anything else is refused.
    reader.skipSpace();
    if (reader.pos_ != text.size()) reader.fail("text after the value");
    return value;
  }

 private:
  explicit JsonReader(std::string_view text) : text_(text) {}

  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("JSON at " + std::to_string(pos_) + ": " + what);
  }
  void skipSpace() {
    while (pos_ < text_.size() &&
           std::string_view(" \t\r\n").find(text_[pos_]) != std::string_view::npos)
      ++pos_;
  }
  // Leaves the position on the character it returns, so callers can choose by it before consuming
  // it.
  char peek() {
    skipSpace();
    if (pos_ >= text_.size()) fail("unexpected end");
    return text_[pos_];
  }
  void expect(char c) {
    if (peek() != c) fail(std::string("expected '") + c + "'");
    ++pos_;
  }
  // After a comma another element is required: in "[1,]" readValue meets the bracket and fails.
  bool takeComma() {
    if (peek() != ',') return false;
    ++pos_;
    return true;
  }
  // Skips no whitespace itself; readValue's peek has already done so.
  bool take(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }

  JsonValue readValue() {
    const char c = peek();
    if (c == '{') return {readObject()};
    if (c == '[') return {readArray()};
    if (c == '"') return {readString()};
    if (take("null")) return {nullptr};
    if (take("true")) return {true};
    if (take("false")) return {false};
    return {readInteger()};
  }

  JsonValue::Object readObject() {
    JsonValue::Object object;
    expect('{');
    if (peek() != '}') {
      do {
        std::string key = readString();
        expect(':');
        // A repeated key keeps its first value, since emplace does not overwrite.
        object.emplace(std::move(key), readValue());
      } while (takeComma());
    }
    expect('}');
    return object;
  }

  JsonValue::Array readArray() {
    JsonValue::Array array;
    expect('[');
    if (peek() != ']') {
      do {
        array.push_back(readValue());
      } while (takeComma());
    }
    expect(']');
    return array;
  }

  std::string readString() {
    expect('"');
    std::string out;
    // Reads characters directly, not through peek, which would drop spaces inside the string. If
    // the text ends first, the closing expect fails.
    while (pos_ < text_.size() && text_[pos_] != '"') {
      const char c = text_[pos_++];
      if (static_cast<unsigned char>(c) < 0x20) fail("control character in a string");
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("cut escape");
      const char escaped = text_[pos_++];
      // The two strings pair by position: 'n' is at index 5 in the first, and the newline at index
      // 5 in the second.
      const std::string_view simple = "\"\\/bfnrt", meaning = "\"\\/\b\f\n\r\t";
      if (const auto found = simple.find(escaped); found != std::string_view::npos) {
        out += meaning[found];
      } else if (escaped == 'u' && pos_ + 4 <= text_.size()) {
        const unsigned code = std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16);
        pos_ += 4;
        // The code is written as UTF-8 in one to three bytes: 00e9 becomes C3 A9, and 20ac becomes
        // E2 82 AC.
        if (code < 0x80) {
          out += static_cast<char>(code);
        } else if (code < 0x800) {
          out += static_cast<char>(0xC0 | (code >> 6));
          out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
          out += static_cast<char>(0xE0 | (code >> 12));
          out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
          out += static_cast<char>(0x80 | (code & 0x3F));
        }
      } else {
        fail("unknown escape");
      }
    }
    expect('"');
    return out;
  }

  // Stops at the first non-digit, so "1.5" yields 1 and the caller then fails on the dot.
  std::int64_t readInteger() {
    const std::size_t start = pos_;
    if (pos_ < text_.size() && text_[pos_] == '-') ++pos_;
    while (pos_ < text_.size() && text_[pos_] >= '0' && text_[pos_] <= '9') ++pos_;
    if (pos_ == start) fail("expected a value");
    return std::stoll(std::string(text_.substr(start, pos_ - start)));
  }

  // A view of the caller's text, needed only while parsing: the resulting strings are copies.
  std::string_view text_;
  std::size_t pos_ = 0;
};

}  // namespace tambrel::mml::testing
