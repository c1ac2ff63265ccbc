#pragma once
// QxdSchemaError: the error of every schema-based record codec.

#include <cstdint>
#include <string>
#include <vector>

namespace qxd {

class QxdSchemaError {
 public:
  enum class Variant : std::uint8_t {
    UnknownField,             // section, field, allowed
    MissingField,             // section, field
    TypeMismatch,             // section, field, expected, got
    InvalidValue,             // section, field, reason
    UnknownSection,           // name
    TypeConstraintViolation,  // constraint, got
    Custom,                   // text
  };

  static QxdSchemaError unknown_field(std::string section, std::string field,
                                      std::vector<std::string> allowed);
  static QxdSchemaError missing_field(std::string section, std::string field);
  static QxdSchemaError type_mismatch(std::string section, std::string field, std::string expected,
                                      std::string got);
  static QxdSchemaError invalid_value(std::string section, std::string field, std::string reason);
  static QxdSchemaError unknown_section(std::string name);
  static QxdSchemaError type_constraint_violation(std::string constraint, std::string got);
  static QxdSchemaError custom(std::string text);

  Variant variant() const { return variant_; }
  // The texts of the variant, in the order listed above (absent ones are empty).
  const std::string& section() const { return a_; }
  const std::string& field() const { return b_; }
  const std::vector<std::string>& allowed() const { return allowed_; }
  const std::string& expected() const { return c_; }
  const std::string& got() const { return d_; }
  const std::string& reason() const { return c_; }
  const std::string& name() const { return a_; }
  const std::string& constraint() const { return a_; }
  const std::string& text() const { return a_; }

  // "Field 'x' not valid for section 's'. Allowed fields: a, b", ...
  std::string display() const;
  // UnknownField { section: "s", field: "x", allowed: ["a", "b"] }, Custom("..."), ...
  std::string debug() const;

  friend bool operator==(const QxdSchemaError&, const QxdSchemaError&) = default;

 private:
  explicit QxdSchemaError(Variant v) : variant_(v) {}

  Variant variant_;
  std::string a_, b_, c_, d_;
  std::vector<std::string> allowed_;
};

inline void to_text(std::string& out, const QxdSchemaError& e) { out += e.display(); }

}  // namespace qxd
