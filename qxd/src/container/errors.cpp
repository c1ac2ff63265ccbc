/*
 * Turns the container error types into text and reads checked ranges from memory. Each display
 * visits the variant inside the error and appends to the caller's string, so a wrapping error can
 * pass the same string down to the one it holds. The overloads that return a string go through
 * display_of.
 */
#include "qxd/container/errors.hpp"

#include "base/format.hpp"

namespace qxd {

namespace {

// Merges several lambdas into one visitor by inheriting their call operators. std::visit needs a
// handler for every alternative, so a new error alternative without one fails to compile.
template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

template <class E>
std::string display_of(const E& e) {
  std::string out;
  e.display(out);
  return out;
}

}  // namespace

void SourceError::display(std::string& out) const {
  std::visit(Overload{
                 [&](const OutOfRange& e) {
                   out += base::format("read {} bytes at {} outside a {}-byte source", e.len, e.offset, e.size);
                 },
                 [&](const Io& e) { out += base::format("io: {}", e.text); },
             },
             value);
}

void ContainerError::display(std::string& out) const {
  std::visit(Overload{
                 [&](const SourceError& e) { e.display(out); },
                 [&](const Header& e) { out += base::format("header: {}", e.text); },
                 [&](const Parse& e) { out += base::format("parse: {}", e.text); },
                 [&](const EntryOutOfRange& e) {
                   out += base::format("entry '{}' claims {} bytes at {} but the source is {} bytes", e.name, e.len,
                                       e.offset, e.size);
                 },
                 [&](const NoEntry& e) { out += base::format("no entry named '{}'", e.name); },
                 [&](const GenerationMismatch& e) {
                   out += base::format("generation {}: the header at {} does not match the hash its successor recorded",
                                       e.generation, e.header_offset);
                 },
             },
             value);
}

void VisualDocumentError::display(std::string& out) const {
  std::visit(Overload{
                 [&](const ContainerError& e) { e.display(out); },
                 [&](const Missing& e) { out += base::format("missing '{}'", e.name); },
                 [&](const Message& e) { out += e.text; },
             },
             value);
}

std::string SourceError::display() const { return display_of(*this); }
std::string ContainerError::display() const { return display_of(*this); }
std::string VisualDocumentError::display() const { return display_of(*this); }

std::expected<base::Bytes, SourceError> read_source_range(base::ByteView source, std::uint64_t offset,
                                                          std::uint64_t len) {
  std::uint64_t end = 0;
  // An end equal to the size is allowed. In a 100-byte source, offset 90 with len 10 ends at 100
  // and is read, while len 11 is refused; offset 100 with len 0 gives empty bytes. Once this
  // passes, both casts below stay within the source.
  if (__builtin_add_overflow(offset, len, &end) || end > source.size()) {
    return std::unexpected(SourceError::OutOfRange{offset, len, source.size()});
  }
  return base::Bytes(source.begin() + static_cast<std::ptrdiff_t>(offset),
                     source.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace qxd
