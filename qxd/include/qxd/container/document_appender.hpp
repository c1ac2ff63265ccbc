#pragma once
// An image document file opened to take one more generation: opened for reading
// and appending, and held under an exclusive advisory lock from before its size
// and newest generation are read until it is closed. Two writers of one file thus
// take turns, and each generation is built for the file it is appended to.
// Readers take no lock.

#include <expected>
#include <filesystem>
#include <memory>

#include "qxd/container/append.hpp"
#include "qxd/container/errors.hpp"
#include "qxd/container/generation_writer.hpp"

namespace qxd {

class DocumentAppender {
 public:
  // Waits for the lock. Source Io when the file cannot be opened or locked; the
  // errors of locating its newest generation.
  static std::expected<DocumentAppender, ContainerError> open(const std::filesystem::path& path);

  // The file read by position, and the document as its newest generation stands.
  const PositionedFile& file() const { return file_->reader(); }
  const OpenContainer& container() const { return container_; }

  // Builds the next generation and appends it; the container then describes it.
  std::expected<void, ContainerError> append(const GenerationRequest& request);

 private:
  DocumentAppender(std::unique_ptr<PosixAppendFile> file, OpenContainer container)
      : file_(std::move(file)), container_(std::move(container)) {}
  std::unique_ptr<PosixAppendFile> file_;  // its reader's address stays put
  OpenContainer container_;
};

}  // namespace qxd
