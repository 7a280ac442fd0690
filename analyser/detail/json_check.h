// For the tests: a strict reader of JSON text (RFC 8259: no trailing comma,
// no raw control character in a string, valid escapes, well-formed UTF-8,
// no member named twice) and a checker of a document against the part of
// JSON Schema (2020-12) that doc/settimana.schema.json uses. A schema keyword
// outside that part is an error of its own, so the schema cannot grow past
// what is checked here without the tests saying so.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvek::json_check {

// One node of a parsed document. A single struct serves every type, and `kind` tells which of the
// other fields mean anything. Members sit in a vector, not a map, so they keep the order of the
// text, and the checker reports its errors in the order of the schema.
struct value {
  enum class type { null, boolean, number, string, array, object };
  type kind = type::null;
  bool truth = false;
  bool integer = false;  // a number written without fraction or exponent
  double number = 0;
  std::string text;  // a string's value, or a number as written
  std::vector<value> items;
  std::vector<std::pair<std::string, value>> members;

  // A linear search, giving null when the name is absent; a value that is not an object has no
  // members and so gives null as well. The pointer points into `members` and is lost when that
  // vector changes.
  const value* find(std::string_view name) const {
    for (const auto& member : members)
      if (member.first == name) return &member.second;
    return nullptr;
  }
};

// A recursive descent parser over one cursor, `at_`. Each reading function starts with the cursor
// on its first character, leaves it just after what it consumed, and returns false at the first
// error, which its callers pass straight up. A reader serves for one text only, as the cursor is
// never set back, and the text must outlive it.
class reader {
 public:
  explicit reader(std::string_view text) : text_(text) {}

  // The whole text as one value; false with `error` set when it is no JSON.
  bool read(value& out, std::string& error) {
    if (!read_value(out, 0)) {
      // The position is where the cursor stopped: "[1 2]" fails with "no comma between items" at
      // byte 3, the 2. For a bad escape the cursor has already stepped past the offending
      // character.
      error = error_ + " at byte " + std::to_string(at_);
      return false;
    }
    skip_space();
    // A document is exactly one value, so anything but white space after it is an error: "1 2" is
    // refused here.
    if (at_ != text_.size()) {
      error = "text after the value at byte " + std::to_string(at_);
      return false;
    }
    return true;
  }

 private:
  // Returning false lets a caller record the reason and give up in one statement.
  bool fail(const char* why) {
    error_ = why;
    return false;
  }
  void skip_space() {
    // Only the four white space characters of JSON; isspace() would also let through form feeds
    // and vertical tabs.
    while (at_ < text_.size() &&
           (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  bool literal(std::string_view word) {
    // What follows the word is not looked at here: "truex" passes as true, and the x is then
    // refused by whoever expects a comma, a bracket or the end.
    if (text_.substr(at_, word.size()) != word) return fail("unknown word");
    at_ += word.size();
    return true;
  }
  bool read_value(value& out, int depth) {
    // Bounds the recursion, so that deeply nested text ends in an error and not in an exhausted
    // stack. The outermost value has depth 0, so 65 levels are read and a value on the 66th is
    // refused.
    if (depth > 64) return fail("nested too deep");
    skip_space();
    if (at_ >= text_.size()) return fail("no value");
    switch (text_[at_]) {
      case '{': return read_object(out, depth);
      case '[': return read_array(out, depth);
      case '"': out.kind = value::type::string; return read_string(out.text);
      case 't': out.kind = value::type::boolean; out.truth = true; return literal("true");
      case 'f': out.kind = value::type::boolean; out.truth = false; return literal("false");
      case 'n': out.kind = value::type::null; return literal("null");
      // Whatever cannot start another type lands here, so read_number() also reports stray
      // characters, as "not a value".
      default: return read_number(out);
    }
  }
  // Consumes a run of digits, and is false when there was none, which is how "1." and "1e" are
  // caught.
  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }
  bool read_number(value& out) {
    const std::size_t start = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    // A leading zero stands alone: of "01" only the 0 is taken, and the 1 left over makes the
    // caller fail.
    if (at_ < text_.size() && text_[at_] == '0') {
      ++at_;
    } else if (!digits()) {
      return fail("not a value");
    }
    // True until a point or an exponent is met, so it tells how the number is spelled: 10 has it,
    // 10.0 and 1e1 do not.
    out.integer = true;
    if (at_ < text_.size() && text_[at_] == '.') {
      ++at_;
      out.integer = false;
      if (!digits()) return fail("no digit after the point");
    }
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      out.integer = false;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return fail("no digit in the exponent");
    }
    out.kind = value::type::number;
    out.text = std::string(text_.substr(start, at_ - start));
    out.number = std::stod(out.text);
    return true;
  }
  // Expects a code point up to 0x10FFFF that is no surrogate, which read_string() sees to. For
  // U+00E9 the second branch gives 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
  static void append_utf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool hex4(uint32_t& code) {
    if (at_ + 4 > text_.size()) return fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[at_++];
      code <<= 4;
      if (c >= '0' && c <= '9') code |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') code |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') code |= static_cast<uint32_t>(c - 'A' + 10);
      else return fail("bad \\u escape");
    }
    return true;
  }
  // One UTF-8 sequence, well formed: no overlong form, no surrogate.
  bool utf8_sequence(std::string& out) {
    const unsigned char lead = static_cast<unsigned char>(text_[at_]);
    int length;
    uint32_t code, lowest;
    // Bytes 0x80 to 0xBF are continuations and cannot lead; 0xC0 and 0xC1 could only start an
    // overlong form of an ASCII character.
    if (lead < 0xC2) return fail("bad UTF-8 lead byte");
    // `lowest` is the smallest code point that needs this length; a smaller result means an
    // overlong form.
    if (lead < 0xE0) { length = 2; code = lead & 0x1Fu; lowest = 0x80; }
    else if (lead < 0xF0) { length = 3; code = lead & 0x0Fu; lowest = 0x800; }
    else if (lead < 0xF5) { length = 4; code = lead & 0x07u; lowest = 0x10000; }
    else return fail("bad UTF-8 lead byte");
    if (at_ + static_cast<std::size_t>(length) > text_.size()) return fail("short UTF-8 sequence");
    for (int i = 1; i < length; ++i) {
      const unsigned char next = static_cast<unsigned char>(text_[at_ + static_cast<std::size_t>(i)]);
      if ((next & 0xC0) != 0x80) return fail("bad UTF-8 continuation");
      code = code << 6 | (next & 0x3Fu);
    }
    // E0 80 80 decodes to 0, below 0x800, and is refused as overlong; F4 90 80 80 decodes to
    // 0x110000, beyond the last code point.
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
      return fail("bad UTF-8 sequence");
    // The bytes are copied as they came, since decoding served only to check them. The cursor
    // moves only now, so an error in the sequence is reported at its lead byte.
    out.append(text_.substr(at_, static_cast<std::size_t>(length)));
    at_ += static_cast<std::size_t>(length);
    return true;
  }
  // Used for string values and member names alike, with the cursor on the opening quote. `out`
  // receives the text with its escapes decoded, so names can be compared directly.
  bool read_string(std::string& out) {
    ++at_;  // the opening quote
    out.clear();
    for (;;) {
      if (at_ >= text_.size()) return fail("unterminated string");
      const unsigned char c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      // Line ends and tabs count too: inside a string they must be written as escapes.
      if (c < 0x20) return fail("control character in a string");
      if (c >= 0x80) {
        if (!utf8_sequence(out)) return false;
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ >= text_.size()) return fail("unterminated escape");
      const char e = text_[at_++];
      switch (e) {
        case '"': out += '"'; break;
        case '\\': out += '\\'; break;
        case '/': out += '/'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'u': {
          uint32_t code;
          if (!hex4(code)) return false;
          if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low;
            if (text_.substr(at_, 2) != "\\u") return fail("lone surrogate");
            at_ += 2;
            if (!hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("lone surrogate");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          } else if (code >= 0xDC00 && code <= 0xDFFF) {
            return fail("lone surrogate");
          }
          append_utf8(out, code);
          break;
        }
        default: return fail("unknown escape");
      }
    }
  }
  bool read_array(value& out, int depth) {
    out.kind = value::type::array;
    ++at_;
    skip_space();
    // The empty array is settled before the loop, so that inside it a value must follow each
    // comma: in "[1,]" the closing bracket reaches read_number() and is refused.
    if (at_ < text_.size() && text_[at_] == ']') {
      ++at_;
      return true;
    }
    for (;;) {
      value item;
      if (!read_value(item, depth + 1)) return false;
      // Items are appended, so `out` has to arrive without any; the fresh `item` of each round
      // ensures that for nested values.
      out.items.push_back(std::move(item));
      skip_space();
      if (at_ >= text_.size()) return fail("unterminated array");
      if (text_[at_] == ']') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return fail("no comma between items");
      ++at_;
    }
  }
  bool read_object(value& out, int depth) {
    out.kind = value::type::object;
    ++at_;
    skip_space();
    if (at_ < text_.size() && text_[at_] == '}') {
      ++at_;
      return true;
    }
    for (;;) {
      skip_space();
      // The name is required after a comma as well as after the opening brace, which is what
      // refuses {"a":1,}.
      if (at_ >= text_.size() || text_[at_] != '"') return fail("no member name");
      std::string name;
      if (!read_string(name)) return false;
      if (out.find(name) != nullptr) return fail("a member named twice");
      skip_space();
      if (at_ >= text_.size() || text_[at_] != ':') return fail("no colon after a member name");
      ++at_;
      value member;
      if (!read_value(member, depth + 1)) return false;
      out.members.emplace_back(std::move(name), std::move(member));
      skip_space();
      if (at_ >= text_.size()) return fail("unterminated object");
      if (text_[at_] == '}') {
        ++at_;
        return true;
      }
      if (text_[at_] != ',') return fail("no comma between members");
      ++at_;
    }
  }

  std::string_view text_;
  // Never passes the size of `text_`; substr() would throw beyond it.
  std::size_t at_ = 0;
  std::string error_;
};

// Pass a fresh `out`: arrays and objects append to what it holds. After a false return it may be
// partly filled and `error` tells why.
inline bool parse(std::string_view text, value& out, std::string& error) {
  return reader(text).read(out, error);
}

// Equality of content, for "const" and "enum". Numbers compare by value, so 1 equals 1.0, and
// spelling is ignored.
inline bool equal(const value& a, const value& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case value::type::null: return true;
    case value::type::boolean: return a.truth == b.truth;
    case value::type::number: return a.number == b.number;
    case value::type::string: return a.text == b.text;
    case value::type::array:
      if (a.items.size() != b.items.size()) return false;
      for (std::size_t i = 0; i < a.items.size(); ++i)
        if (!equal(a.items[i], b.items[i])) return false;
      return true;
    case value::type::object:
      // The order of members does not matter. With equal counts and unique names, finding each
      // member of `a` in `b` is enough; no second pass from `b` is needed.
      if (a.members.size() != b.members.size()) return false;
      for (const auto& member : a.members) {
        const value* other = b.find(member.first);
        if (other == nullptr || !equal(member.second, *other)) return false;
      }
      return true;
  }
  return false;
}

// The errors of `document` against `schema`, each with the path of the
// value ("/stations/3/port"); none when it conforms.
class checker {
 public:
  // Keeps a reference, so the schema must outlive the checker. It is also the place where
  // resolve() looks up definitions, however deep the reference stands.
  explicit checker(const value& schema) : root_(schema) {}

  // Starts from an empty list, so one checker can take several documents in turn. An error does
  // not stop the check; all that are found come back together.
  std::vector<std::string> check(const value& document) {
    errors_.clear();
    check_value(root_, document, "");
    return errors_;
  }

 private:
  // The path of the document itself is empty and is shown as "/".
  void error(const std::string& path, const std::string& what) {
    errors_.push_back((path.empty() ? "/" : path) + ": " + what);
  }
  // An unknown type name matches nothing and so shows up as a type error of the value. An integer
  // is a number too, but not the reverse.
  static bool is_type(const value& v, const std::string& name) {
    if (name == "null") return v.kind == value::type::null;
    if (name == "boolean") return v.kind == value::type::boolean;
    if (name == "string") return v.kind == value::type::string;
    if (name == "array") return v.kind == value::type::array;
    if (name == "object") return v.kind == value::type::object;
    if (name == "number") return v.kind == value::type::number;
    if (name == "integer") return v.kind == value::type::number && v.integer;
    return false;
  }
  // Only references of the form "#/$defs/name" into the root schema are followed. Any other form,
  // or a missing name, is recorded as an error and gives null, and the caller then skips the
  // reference.
  const value* resolve(const std::string& reference, const std::string& path) {
    const std::string prefix = "#/$defs/";
    const value* defs = root_.find("$defs");
    if (reference.compare(0, prefix.size(), prefix) != 0 || defs == nullptr) {
      error(path, "unsupported $ref " + reference);
      return nullptr;
    }
    const value* target = defs->find(reference.substr(prefix.size()));
    if (target == nullptr) error(path, "no definition for " + reference);
    return target;
  }
  // Applies the keywords one by one, independently of each other, and recurses for nested values
  // with the path extended. A keyword meant for another type of value is passed over: a string
  // under "minimum" is no error here, and it is for "type" to object.
  void check_value(const value& schema, const value& v, const std::string& path) {
    if (schema.kind != value::type::object) {
      error(path, "a schema that is not an object");
      return;
    }
    for (const auto& [keyword, argument] : schema.members) {
      // These say nothing about the value; definitions take effect only through a reference to
      // them.
      if (keyword == "$schema" || keyword == "$id" || keyword == "title" ||
          keyword == "description" || keyword == "$defs") {
        continue;
      } else if (keyword == "$ref") {
        // The target is checked in addition to the keywords beside the reference, and at the same
        // path, because it describes the same value.
        if (const value* target = resolve(argument.text, path)) check_value(*target, v, path);
      } else if (keyword == "type") {
        bool any = false;
        if (argument.kind == value::type::string) {
          any = is_type(v, argument.text);
        } else {
          // A list of types is satisfied by any one of them, as in ["string", "null"].
          for (const value& name : argument.items) any = any || is_type(v, name.text);
        }
        if (!any) error(path, "not of the type the schema gives");
      } else if (keyword == "const") {
        if (!equal(argument, v)) error(path, "not the constant value");
      } else if (keyword == "enum") {
        bool any = false;
        for (const value& option : argument.items) any = any || equal(option, v);
        if (!any) error(path, "none of the values of the enum");
      } else if (keyword == "minimum" || keyword == "maximum") {
        if (v.kind != value::type::number) continue;
        // Both limits are inclusive: with a minimum of 1 the value 1 conforms, and 0 gives
        // "minimum 1 passed: 0".
        if (keyword == "minimum" ? v.number < argument.number : v.number > argument.number)
          error(path, keyword + " " + argument.text + " passed: " + v.text);
      } else if (keyword == "minItems" || keyword == "maxItems") {
        if (v.kind != value::type::array) continue;
        const double count = static_cast<double>(v.items.size());
        if (keyword == "minItems" ? count < argument.number : count > argument.number)
          error(path, std::to_string(v.items.size()) + " items against " + keyword + " " +
                          argument.text);
      } else if (keyword == "items") {
        if (v.kind != value::type::array) continue;
        // One schema holds for all items, and the index, counted from 0, becomes part of the path.
        for (std::size_t i = 0; i < v.items.size(); ++i)
          check_value(argument, v.items[i], path + "/" + std::to_string(i));
      } else if (keyword == "required") {
        if (v.kind != value::type::object) continue;
        for (const value& name : argument.items)
          if (v.find(name.text) == nullptr) error(path, "no member " + name.text);
      } else if (keyword == "properties") {
        if (v.kind != value::type::object) continue;
        // Goes through the members present, not the ones declared: an absent member is the concern
        // of "required", an undeclared one that of "additionalProperties".
        for (const auto& [name, member] : v.members)
          if (const value* member_schema = argument.find(name))
            check_value(*member_schema, member, path + "/" + name);
      } else if (keyword == "additionalProperties") {
        if (v.kind != value::type::object) continue;
        // Any form but false is reported, so that a schema using one is not taken for checked.
        if (argument.kind != value::type::boolean || argument.truth) {
          error(path, "additionalProperties is checked only as false");
          continue;
        }
        // The declared names are those of "properties" in this same schema object; names declared
        // behind a "$ref" beside it do not count.
        const value* properties = schema.find("properties");
        for (const auto& member : v.members)
          if (properties == nullptr || properties->find(member.first) == nullptr)
            error(path, "a member the schema does not know: " + member.first);
      } else {
        // Reached only when some value is checked against this schema; unknown_keywords() finds
        // such keywords without a document.
        error(path, "a schema keyword this checker does not know: " + keyword);
      }
    }
  }

  const value& root_;
  std::vector<std::string> errors_;
};

// The keywords of `schema` and of every schema inside it (properties,
// items, definitions) that the checker does not know.
inline void unknown_keywords(const value& schema, std::vector<std::string>& found) {
  // Must name the same keywords as the branches of check_value(): one added in only one of the two
  // places is either reported here although checked, or missed here and reported only when a
  // document reaches it.
  static const char* const known[] = {"$schema",  "$id",      "title",    "description", "$defs",
                                      "$ref",     "type",     "const",    "enum",        "minimum",
                                      "maximum",  "minItems", "maxItems", "items",       "required",
                                      "properties", "additionalProperties"};
  for (const auto& [keyword, argument] : schema.members) {
    bool is_known = false;
    for (const char* name : known) is_known = is_known || keyword == name;
    if (!is_known) found.push_back(keyword);
    // References are not followed: the definitions are reached through "$defs", which also keeps a
    // definition that refers to itself from causing endless recursion.
    if (keyword == "items") unknown_keywords(argument, found);
    // The keys under these two are names chosen by the schema, not keywords, so only their values
    // are examined: a property called "format" is not reported.
    if (keyword == "properties" || keyword == "$defs")
      for (const auto& member : argument.members) unknown_keywords(member.second, found);
  }
}

}  // namespace morvek::json_check
