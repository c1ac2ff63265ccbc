#pragma once
// VisualMetaError: the error of the image-metadata readers.

#include <cstdint>
#include <string>

namespace qxd {

struct VisualMetaError {
  enum class Variant : std::uint8_t {
    Parse,         // "QXD parse: {}"
    NoSection,     // "no '{}' section in file"
    MissingField,  // "missing field '{}'"
    BadField,      // "bad field: {}"
  };
  Variant variant = Variant::Parse;
  std::string text;  // the message, section name or field name

  static VisualMetaError parse(std::string t) { return {Variant::Parse, std::move(t)}; }
  static VisualMetaError no_section(std::string t) { return {Variant::NoSection, std::move(t)}; }
  static VisualMetaError missing_field(std::string t) { return {Variant::MissingField, std::move(t)}; }
  static VisualMetaError bad_field(std::string t) { return {Variant::BadField, std::move(t)}; }

  std::string display() const {
    switch (variant) {
      case Variant::Parse: return "QXD parse: " + text;
      case Variant::NoSection: return "no '" + text + "' section in file";
      case Variant::MissingField: return "missing field '" + text + "'";
      case Variant::BadField: return "bad field: " + text;
    }
    return text;
  }
  friend bool operator==(const VisualMetaError&, const VisualMetaError&) = default;
};

}  // namespace qxd
