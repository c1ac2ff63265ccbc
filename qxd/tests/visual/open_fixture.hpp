#pragma once
// Image document containers for the opener and generation-writer tests: a first
// document written by the visual writer, and generations built over it in memory.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "memory_file.hpp"
#include "qxd/container/generation_writer.hpp"
#include "qxd/visual/writer.hpp"

namespace qxd::testing {

inline QxdSection as_section(const VisualSection& s) {
  QxdSection out(s.name);
  for (const auto& [name, value] : s.fields) out.add_value(name, value);
  return out;
}

// The visual writer's section of the name, as a section to write again.
inline GenerationSection written_section(const VisualDocument& doc, std::string_view name) {
  const auto sections = visual_sections(doc).value();
  for (const VisualSection& s : sections) {
    if (s.name == name) return GenerationSection{as_section(s), std::nullopt};
  }
  ADD_FAILURE() << "no section " << name;
  return {};
}

inline GenerationRequest request_of(std::vector<GenerationSection> sections, std::vector<std::string> dropped = {}) {
  GenerationRequest r;
  r.sections = std::move(sections);
  r.dropped = std::move(dropped);
  r.tool = "tests";
  r.action = "edit";
  return r;
}

// `container` with the generation the request builds appended.
inline base::Bytes with_generation(const base::Bytes& container, const GenerationRequest& request) {
  MemoryFile file(container);
  auto open = open_container(file);
  if (!open) {
    ADD_FAILURE() << open.error().display();
    return container;
  }
  auto built = write_visual_document(request, *open);
  if (!built) {
    ADD_FAILURE() << built.error().display();
    return container;
  }
  base::Bytes out = container;
  out.insert(out.end(), built->bytes.begin(), built->bytes.end());
  return out;
}

inline void write_file(const std::filesystem::path& path, base::ByteView bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

}  // namespace qxd::testing
