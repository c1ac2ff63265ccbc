#pragma once
// Building one new generation of an image document file: the bodies of the
// sections and raw entries it writes, a header whose table of contents indexes
// the whole document as it will then stand, and the trailer. Nothing is written
// to the file here; append_generation does that with the result.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "base/bytes.hpp"
#include "qxd/container/append.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/generation_header.hpp"
#include "qxd/container/positioned_file.hpp"
#include "qxd/section.hpp"
#include "qxd/value.hpp"

namespace qxd {

// A section to write; `extra` goes into its index entry as the entry's key value.
struct GenerationSection {
  QxdSection section;
  std::optional<QxdType> extra;
};

// Raw bytes to write under a name, indexed with count 0.
struct GenerationEntry {
  std::string name;
  base::Bytes bytes;
  std::optional<QxdType> extra;
};

struct GenerationRequest {
  std::optional<QxdType> created;  // an `e` value: the header's creation time
  std::vector<GenerationSection> sections;
  std::vector<GenerationEntry> entries;
  std::vector<std::string> dropped;  // entries of the document left out of the new index
  std::string tool;                  // ASCII
  std::string action;                // ASCII
};

// A container file as its newest generation describes it. The file must outlive it.
struct OpenContainer {
  const PositionedFile* file = nullptr;
  GenerationHeader newest;
  std::uint32_t generation = 0;  // the newest generation's number
  std::uint64_t file_size = 0;   // when the newest generation was located
};

// Locates the newest generation of the file (its `gen` label read as 32 bits).
std::expected<OpenContainer, ContainerError> open_container(const PositionedFile& file);

// Where the generation after `newest` begins: the end of the newest generation
// (its `l`, or for a first document its furthest section end), never before the
// newest header's own end.
std::uint64_t next_generation_start(const GenerationHeader& newest);

// The bytes of the next generation. Fails with Source when the file's size cannot
// be read, is no longer the size it had when the container was opened ("the
// document changed while its generation was built") or is shorter than its
// newest generation, or when the newest
// header's bytes cannot be read; with Header when the tool or action is not
// ASCII, the header length does not settle or a hash slot cannot be filled.
std::expected<BuiltGeneration, ContainerError> write_visual_document(const GenerationRequest& request,
                                                                     const OpenContainer& container);

}  // namespace qxd
