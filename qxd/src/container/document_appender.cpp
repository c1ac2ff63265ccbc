/*
 * Keeps one document open and locked so that generations can be appended one after another.
 * Opening takes the lock before reading the newest generation, and each append builds on
 * container_, writes, then reads the container again.
 */
#include "qxd/container/document_appender.hpp"

namespace qxd {

namespace {

ContainerError io_error(const std::error_code& e) { return ContainerError(SourceError(SourceError::Io{e.message()})); }

}  // namespace

std::expected<DocumentAppender, ContainerError> DocumentAppender::open(const std::filesystem::path& path) {
  auto opened = PosixAppendFile::open(path);
  if (!opened) return std::unexpected(io_error(opened.error()));
  // On the heap the file keeps its address when the appender moves, which matters because
  // open_container stores a pointer to the reader.
  auto file = std::make_unique<PosixAppendFile>(std::move(*opened));
  if (auto locked = file->lock_exclusive(); !locked) return std::unexpected(io_error(locked.error()));
  auto container = open_container(file->reader());
  if (!container) return std::unexpected(std::move(container.error()));
  return DocumentAppender(std::move(file), std::move(*container));
}

std::expected<void, ContainerError> DocumentAppender::append(const GenerationRequest& request) {
  auto built = write_visual_document(request, container_);
  if (!built) return std::unexpected(std::move(built.error()));
  if (auto ok = append_generation(*file_, *built); !ok) return ok;
  auto now = open_container(file_->reader());
  if (!now) return std::unexpected(std::move(now.error()));
  // Replaced only after a successful reopen.
  container_ = std::move(*now);
  return {};
}

}  // namespace qxd
