// A small writer of one JSON document, for the machine-readable outputs of the command line
// (the deck check and the record layouts).
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>

namespace quelm {

// A small writer of one JSON document: members and elements are separated as they come.
class Json {
 public:
  std::string text;

  void open(char c) {
    separate();
    text += c;
    first_ = true;
  }
  void close(char c) {
    text += c;
    first_ = false;
  }
  void key(std::string_view k) {
    separate();
    string(k);
    text += ':';
    first_ = true;  // the value follows without a separator
  }
  void value(bool v) {
    separate();
    text += v ? "true" : "false";
  }
  void value(int v) {
    separate();
    text += std::to_string(v);
  }
  void value(float v) {
    separate();
    if (!std::isfinite(v)) {
      text += "null";
      return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", double(v));
    text += buf;
  }
  void value(std::string_view v) {
    separate();
    string(v);
  }
  void null() {
    separate();
    text += "null";
  }
  template <class T>
  void member(std::string_view k, const T& v) {
    key(k);
    value(v);
  }

 private:
  void separate() {
    if (!first_) text += ',';
    first_ = false;
  }
  void string(std::string_view v) {
    text += '"';
    for (const char c : v) {
      if (c == '"' || c == '\\') {
        text += '\\';
        text += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "\\u%04x", c);
        text += buf;
      } else {
        text += c;
      }
    }
    text += '"';
  }
  bool first_ = true;
};

}  // namespace quelm
