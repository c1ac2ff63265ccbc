#pragma once
// Errors of the image container and of the visual-document opener, nested:
// SourceError (a byte range or a read/write of the source) inside ContainerError
// inside VisualDocumentError. No text is composed until one is displayed.

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "base/bytes.hpp"

namespace qxd {

struct SourceError {
  struct OutOfRange {
    std::uint64_t offset = 0;
    std::uint64_t len = 0;
    std::uint64_t size = 0;  // the source's length
    friend bool operator==(const OutOfRange&, const OutOfRange&) = default;
  };
  struct Io {
    std::string text;  // the system error's display text
    friend bool operator==(const Io&, const Io&) = default;
  };

  std::variant<OutOfRange, Io> value;

  SourceError(OutOfRange v) : value(v) {}      // NOLINT: implicit on purpose
  SourceError(Io v) : value(std::move(v)) {}  // NOLINT

  // "read {len} bytes at {offset} outside a {size}-byte source" / "io: {}".
  void display(std::string& out) const;
  std::string display() const;
  friend bool operator==(const SourceError&, const SourceError&) = default;
};

struct ContainerError {
  struct Header {
    std::string text;
    friend bool operator==(const Header&, const Header&) = default;
  };
  struct Parse {
    std::string text;
    friend bool operator==(const Parse&, const Parse&) = default;
  };
  struct EntryOutOfRange {
    std::string name;
    std::uint64_t offset = 0;
    std::uint64_t len = 0;
    std::uint64_t size = 0;
    friend bool operator==(const EntryOutOfRange&, const EntryOutOfRange&) = default;
  };
  struct NoEntry {
    std::string name;
    friend bool operator==(const NoEntry&, const NoEntry&) = default;
  };
  struct GenerationMismatch {
    std::uint32_t generation = 0;
    std::uint64_t header_offset = 0;
    friend bool operator==(const GenerationMismatch&, const GenerationMismatch&) = default;
  };

  std::variant<SourceError, Header, Parse, EntryOutOfRange, NoEntry, GenerationMismatch> value;

  ContainerError(SourceError v) : value(std::move(v)) {}  // NOLINT: implicit on purpose
  ContainerError(Header v) : value(std::move(v)) {}       // NOLINT
  ContainerError(Parse v) : value(std::move(v)) {}        // NOLINT
  ContainerError(EntryOutOfRange v) : value(std::move(v)) {}  // NOLINT
  ContainerError(NoEntry v) : value(std::move(v)) {}      // NOLINT
  ContainerError(GenerationMismatch v) : value(v) {}      // NOLINT

  // A SourceError's text alone; "header: {}", "parse: {}",
  // "entry '{name}' claims {len} bytes at {offset} but the source is {size} bytes",
  // "no entry named '{}'", "generation {}: the header at {} does not match the hash its successor recorded".
  void display(std::string& out) const;
  std::string display() const;
  friend bool operator==(const ContainerError&, const ContainerError&) = default;
};

struct VisualDocumentError {
  struct Missing {
    std::string_view name;  // a constant of the program: "visual", "plane"
    friend bool operator==(const Missing&, const Missing&) = default;
  };
  struct Message {
    std::string text;  // a complete message
    friend bool operator==(const Message&, const Message&) = default;
  };

  std::variant<ContainerError, Missing, Message> value;

  VisualDocumentError(ContainerError v) : value(std::move(v)) {}  // NOLINT: implicit on purpose
  VisualDocumentError(Missing v) : value(v) {}                    // NOLINT
  VisualDocumentError(Message v) : value(std::move(v)) {}         // NOLINT

  // A ContainerError's text alone; "missing '{}'"; a message as it stands.
  void display(std::string& out) const;
  std::string display() const;
  friend bool operator==(const VisualDocumentError&, const VisualDocumentError&) = default;
};

// For base::format.
inline void to_text(std::string& out, const SourceError& e) { e.display(out); }
inline void to_text(std::string& out, const ContainerError& e) { e.display(out); }
inline void to_text(std::string& out, const VisualDocumentError& e) { e.display(out); }

// A copy of `len` bytes at `offset`, or OutOfRange when the range (its end
// overflowing 64 bits included) does not lie wholly inside the source.
std::expected<base::Bytes, SourceError> read_source_range(base::ByteView source, std::uint64_t offset,
                                                          std::uint64_t len);

}  // namespace qxd
