/*
 * Builds schema errors and renders them as text. Each factory sets a variant tag and fills some of
 * the shared string members a_ to d_, whose meaning depends on that tag. display() and debug()
 * switch on the same tag and read the members back, one as a sentence, the other as a record with
 * named texts. A change to which member a factory fills therefore has to be made in both renderers
 * as well.
 */
#include "qxd/schema_error.hpp"

#include "base/format.hpp"
#include "qxd/debug_text.hpp"

namespace qxd {

// Here a_ is the section and b_ the field, a layout the other field errors share; allowed_ is
// filled for this variant alone.
QxdSchemaError QxdSchemaError::unknown_field(std::string section, std::string field,
                                             std::vector<std::string> allowed) {
  QxdSchemaError e(Variant::UnknownField);
  e.a_ = std::move(section);
  e.b_ = std::move(field);
  e.allowed_ = std::move(allowed);
  return e;
}

QxdSchemaError QxdSchemaError::missing_field(std::string section, std::string field) {
  QxdSchemaError e(Variant::MissingField);
  e.a_ = std::move(section);
  e.b_ = std::move(field);
  return e;
}

QxdSchemaError QxdSchemaError::type_mismatch(std::string section, std::string field,
                                             std::string expected, std::string got) {
  QxdSchemaError e(Variant::TypeMismatch);
  e.a_ = std::move(section);
  e.b_ = std::move(field);
  e.c_ = std::move(expected);
  e.d_ = std::move(got);
  return e;
}

QxdSchemaError QxdSchemaError::invalid_value(std::string section, std::string field, std::string reason) {
  QxdSchemaError e(Variant::InvalidValue);
  e.a_ = std::move(section);
  e.b_ = std::move(field);
  e.c_ = std::move(reason);
  return e;
}

QxdSchemaError QxdSchemaError::unknown_section(std::string name) {
  QxdSchemaError e(Variant::UnknownSection);
  e.a_ = std::move(name);
  return e;
}

// The got text goes into d_, as it does in type_mismatch, while b_ and c_ stay as constructed.
QxdSchemaError QxdSchemaError::type_constraint_violation(std::string constraint, std::string got) {
  QxdSchemaError e(Variant::TypeConstraintViolation);
  e.a_ = std::move(constraint);
  e.d_ = std::move(got);
  return e;
}

QxdSchemaError QxdSchemaError::custom(std::string text) {
  QxdSchemaError e(Variant::Custom);
  e.a_ = std::move(text);
  return e;
}

namespace {

// An empty list gives an empty string, so display() then ends right after "Allowed fields: ".
std::string joined(const std::vector<std::string>& items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    out += items[i];
  }
  return out;
}

// `Name { a: "..", b: ".." }` with the texts in debug form.
struct Record {
  std::string out;
  // True until the first member is written, so that commas fall only between members.
  bool first = true;
  explicit Record(std::string_view name) { out.append(name).append(" { "); }
  // Returns *this so that calls can be chained on a temporary Record within one expression; done()
  // returns a string of its own, so nothing refers to the temporary afterwards.
  Record& text(std::string_view key, const std::string& v) {
    if (!first) out += ", ";
    first = false;
    out.append(key).append(": ");
    append_debug_str(out, v);
    return *this;
  }
  Record& list(std::string_view key, const std::vector<std::string>& v) {
    if (!first) out += ", ";
    first = false;
    out.append(key).append(": [");
    for (std::size_t i = 0; i < v.size(); ++i) {
      if (i) out += ", ";
      append_debug_str(out, v[i]);
    }
    out += "]";
    return *this;
  }
  std::string done() { return out + " }"; }
};

}  // namespace

// The unknown-field and missing-field messages name the field before the section, so b_ is passed
// ahead of a_ there.
std::string QxdSchemaError::display() const {
  switch (variant_) {
    case Variant::UnknownField:
      return base::format("Field '{}' not valid for section '{}'. Allowed fields: {}", b_, a_, joined(allowed_));
    case Variant::MissingField:
      return base::format("Required field '{}' missing in section '{}'", b_, a_);
    case Variant::TypeMismatch:
      return base::format("Type mismatch in section '{}', field '{}': expected {}, got {}", a_, b_, c_, d_);
    case Variant::InvalidValue:
      return base::format("Invalid value for section '{}', field '{}': {}", a_, b_, c_);
    case Variant::UnknownSection:
      return base::format("Unknown section type '{}'", a_);
    case Variant::TypeConstraintViolation:
      return base::format("Type constraint violation: expected {}, got {}", a_, d_);
    case Variant::Custom:
      return a_;
  }
  // Reached only when variant_ matches none of the cases above.
  return a_;
}

// missing_field("s", "f") gives MissingField { section: "s", field: "f" }. Custom holds one
// unnamed text and so does without Record.
std::string QxdSchemaError::debug() const {
  switch (variant_) {
    case Variant::UnknownField:
      return Record("UnknownField").text("section", a_).text("field", b_).list("allowed", allowed_).done();
    case Variant::MissingField:
      return Record("MissingField").text("section", a_).text("field", b_).done();
    case Variant::TypeMismatch:
      return Record("TypeMismatch").text("section", a_).text("field", b_).text("expected", c_).text("got", d_).done();
    case Variant::InvalidValue:
      return Record("InvalidValue").text("section", a_).text("field", b_).text("reason", c_).done();
    case Variant::UnknownSection:
      return Record("UnknownSection").text("name", a_).done();
    case Variant::TypeConstraintViolation:
      return Record("TypeConstraintViolation").text("constraint", a_).text("got", d_).done();
    case Variant::Custom: {
      std::string out = "Custom(";
      append_debug_str(out, a_);
      return out + ")";
    }
  }
  return {};
}

}  // namespace qxd
