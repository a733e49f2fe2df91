// A JSON document written straight into text, laid out exactly as the tools' whole documents
// are printed (nlohmann::json's dump with an indent of 2), for output that is too large or too
// frequent to build as a document first (a listing of many envelopes). The caller gives keys
// in the order a whole document prints them: sorted by their bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tools {

class JsonWriter {
 public:
  // depth: the nesting level the first value is written at (1 for an element of a top-level
  // array), so that the text can be put into an enclosing document as it is.
  explicit JsonWriter(std::string& out, int depth = 0) : out_(out), depth_(depth) {}

  void BeginObject() { Open('{'); }
  void EndObject() { Close('}'); }
  void BeginArray() { Open('['); }
  void EndArray() { Close(']'); }
  // The next value's key, inside an object.
  void Key(std::string_view key);

  void String(std::string_view utf8);
  void Int(int64_t value);
  void Bool(bool value);
  void Null();

 private:
  // What goes before the next value: a comma, a line break and the indent, or nothing after
  // a key; counts the value.
  std::string_view Lead();
  void Open(char bracket);
  void Close(char bracket);
  void Indent(int depth);

  std::string& out_;
  int depth_;
  std::vector<int> counts_;  // values written so far in each open object or array
  bool keyed_ = false;       // a key was written and waits for its value
};

}  // namespace tools
