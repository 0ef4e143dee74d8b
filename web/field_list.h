// An ordered list of name/value pairs that renders as header text, query
// text or a flat JSON object.
#pragma once

#include <memory>
#include <vector>

#include "platform/types.h"

namespace ck {

class FieldList {
 public:
  FieldList() = default;
  FieldList& operator=(const FieldList&) = delete;

  std::unique_ptr<FieldList> copy() const;
  void add_field(std::string_view name, std::string_view value, bool to_utf8 = false);
  void parse_query_text(std::string_view text, bool to_utf8 = false);
  Text get_value(std::string_view name) const;
  void set_value(std::string_view name, std::string_view value);
  Text query_text(bool encode_values = false) const;
  Text header_text(bool encode_values = false) const;
  void get_names(std::vector<Text>* names) const;
  void get_values(std::vector<Text>* values) const;
  void clear();
  void remove_field(std::string_view name);
  Text json_text() const;
  Text escape_quotes(std::string_view text) const;
  Text strip_marker(Text* text, std::string_view marker) const;

 private:
  FieldList(const FieldList& other) = default;  // through copy()

  std::vector<Text> names_;
  std::vector<Text> values_;
};

}  // namespace ck
