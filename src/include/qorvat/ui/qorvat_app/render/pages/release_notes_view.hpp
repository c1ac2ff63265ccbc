#pragma once
// The Updates page's release notes, kept between frames: the notes of one
// release taken once per (downloaded text, release), and their wrapped lines.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "qorvat/ui/qorvat_app/render/screens/ready_screen.hpp"

namespace qorvat::ui {

class ReleaseNotesView {
 public:
  // The notes of `key` ("v" and a minor number) in the downloaded text, or in
  // the program's own notes when the download holds none (or none came).
  const std::vector<std::string>& notes(const std::optional<std::string>& downloaded, std::string_view key);
  std::size_t parses() const { return parses_; }
  WrapCache wrapped;

 private:
  std::optional<std::string> text_;
  std::string key_;
  std::vector<std::string> notes_;
  std::size_t parses_ = 0;
  bool taken_ = false;
};

}  // namespace qorvat::ui
