/*
 * Turns a chosen file into a prepared attachment: reads it within the size limit, detects its
 * kind, hashes it, makes a snippet or preview, stores content and head in job.blobs and sends the
 * result through job.results. A failed read or content store ends the job with a log line and no
 * result, while a failed preview, raw copy or head only leaves that part out. A raw camera image
 * also gets a temporary copy on disk, which travels with the result and is removed here when the
 * result cannot be delivered.
 */
#include "qorvat/attachments/prepare.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "base/format.hpp"
#include "logging/log.hpp"
#include "primitives/blake3.hpp"
#include "qorvat/attachments/attach_head.hpp"
#include "qorvat/attachments/attach_kind.hpp"
#include "qorvat/attachments/attach_summary.hpp"
#include "qorvat/attachments/display_image.hpp"
#include "qorvat/attachments/temp_files.hpp"

namespace qorvat::attachments {
namespace {

void log_text(std::string_view message, std::string value) {
  logging::log_record(logging::Level::info, message, {logging::LogValue::of_text(std::move(value))});
}

AttachFileRefusal refusal(AttachFileRefusal::Kind kind, std::uint64_t size, std::string text = {}) {
  return AttachFileRefusal{kind, size, std::move(text)};
}

// Both the early check and the read itself go through here, so they refuse by the same rules.
// Directories, devices and pipes are refused before their size is looked at; a file of exactly
// kAttachFileLimit bytes passes.
std::expected<std::uint64_t, AttachFileRefusal> size_of(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return std::unexpected(refusal(AttachFileRefusal::Kind::unreadable, 0, "not a regular file"));
  const auto size = static_cast<std::uint64_t>(st.st_size);
  if (size == 0) return std::unexpected(refusal(AttachFileRefusal::Kind::empty, 0));
  if (size > kAttachFileLimit) return std::unexpected(refusal(AttachFileRefusal::Kind::too_large, size));
  return size;
}

// Failure costs only the copy: it is logged, and the attachment goes on without a temporary path.
std::optional<std::filesystem::path> write_raw_copy(const PrepareJob& job, const types::Hash32& hash,
                                                    base::ByteView bytes) {
  if (!job.runtime_dir) {
    log_text("attach: RAW temp write failed: {}", "no runtime folder");
    return std::nullopt;
  }
  // The runtime folder is made private by whoever names it; a missing one is made 0700.
  if (::mkdir(job.runtime_dir->c_str(), 0700) != 0 && errno != EEXIST) {
    log_text("attach: RAW temp write failed: {}", base::format("{}: {}", job.runtime_dir->string(), std::strerror(errno)));
    return std::nullopt;
  }
  auto path = write_private_temp(*job.runtime_dir, attach_raw_name(hash), bytes);
  if (!path) {
    log_text("attach: RAW temp write failed: {}", path.error());
    return std::nullopt;
  }
  return *path;
}

// Needs out.kind and, for a raw image, out.temp_raw_file to be set already, since both are handed
// to the decoder. A picture that cannot be decoded leaves `out` as it was, and the file is still
// sent.
void add_picture(PreparedAttachment& out, const PrepareJob& job, base::ByteView bytes) {
  const auto image = decode_for_display(bytes, job.name, out.kind, out.temp_raw_file, kPreviewSide);
  if (!image) return;
  out.source_size = std::pair{image->source_width, image->source_height};
  // Set before the preview is encoded, so a failed encode still leaves the micro in place.
  out.micro = make_micro(*image);
  auto preview = encode_preview_document(*image);
  if (!preview) {
    log_text("attach: preview encode failed: {}", preview.error());
    return;
  }
  // Encoding can succeed and yet give no document; both preview fields then stay unset.
  if (*preview) {
    // The hash must be taken before the next line moves the document away.
    out.preview_hash = primitives::blake3(**preview);
    out.preview_document = std::move(**preview);
  }
}

}  // namespace

// Looks only at the file's metadata. The file can change before it is read, so read_attach_file
// checks again for itself.
std::expected<std::uint64_t, AttachFileRefusal> check_attach_file(const std::filesystem::path& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    return std::unexpected(refusal(AttachFileRefusal::Kind::unreadable, 0, std::strerror(errno)));
  }
  return size_of(st);
}

std::expected<base::Bytes, AttachFileRefusal> read_attach_file(const std::filesystem::path& path) {
  // Non-blocking: a pipe put where the file was must not hold the worker in open().
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::unexpected(refusal(AttachFileRefusal::Kind::unreadable, 0, std::strerror(errno)));
  struct stat st{};
  // Asks the open descriptor rather than the path, so the file checked is the file read even if
  // the path is replaced in between.
  if (::fstat(fd, &st) != 0) {
    // The text is copied before close(), which may change errno.
    const std::string why = std::strerror(errno);
    ::close(fd);
    return std::unexpected(refusal(AttachFileRefusal::Kind::unreadable, 0, why));
  }
  auto size = size_of(st);
  if (!size) {
    ::close(fd);
    return std::unexpected(std::move(size.error()));
  }
  base::Bytes out;
  out.reserve(*size);
  std::uint8_t buffer[65'536];
  for (;;) {
    const ::ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      return std::unexpected(refusal(AttachFileRefusal::Kind::unreadable, out.size(), why));
    }
    if (n == 0) break;
    // The file may have grown since fstat, so the limit is enforced again on what is really read.
    // The size reported is then the count reached so far, not the file's full length.
    if (out.size() + static_cast<std::size_t>(n) > kAttachFileLimit) {
      ::close(fd);
      return std::unexpected(refusal(AttachFileRefusal::Kind::too_large, out.size() + static_cast<std::size_t>(n)));
    }
    out.insert(out.end(), buffer, buffer + n);
  }
  ::close(fd);
  // A file cut to nothing between fstat and the first read ends up here.
  if (out.empty()) return std::unexpected(refusal(AttachFileRefusal::Kind::empty, 0));
  return out;
}

std::string attach_file_name(const std::filesystem::path& path) {
  const std::string raw = path.filename().string();
  // A path ending in a slash has an empty filename.
  if (raw.empty() || raw == "." || raw == "..") return "file";
  // Invalid UTF-8 becomes U+FFFD, one per invalid byte.
  std::string out;
  for (std::size_t i = 0; i < raw.size();) {
    const auto c = static_cast<unsigned char>(raw[i]);
    // Sequence length by lead byte. 0 marks a byte that cannot start one: a stray continuation
    // byte, C0 or C1, or anything above F4.
    std::size_t n = c < 0x80 ? 1 : (c >= 0xC2 && c <= 0xDF) ? 2 : (c >= 0xE0 && c <= 0xEF) ? 3 : (c >= 0xF0 && c <= 0xF4) ? 4 : 0;
    bool ok = n > 0 && i + n <= raw.size();
    for (std::size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(raw[i + k]) & 0xC0) == 0x80;
    if (ok && n == 3) {
      const auto c1 = static_cast<unsigned char>(raw[i + 1]);
      // E0 with a second byte below A0 is an overlong form, and ED with one from A0 up is a
      // surrogate; neither is valid UTF-8.
      ok = !(c == 0xE0 && c1 < 0xA0) && !(c == 0xED && c1 >= 0xA0);
    }
    if (ok && n == 4) {
      const auto c1 = static_cast<unsigned char>(raw[i + 1]);
      // F0 with a second byte below 90 is overlong, and F4 with one from 90 up lies beyond
      // U+10FFFF.
      ok = !(c == 0xF0 && c1 < 0x90) && !(c == 0xF4 && c1 >= 0x90);
    }
    if (ok) {
      out.append(raw, i, n);
      i += n;
    } else {
      out += "\xEF\xBF\xBD";
      // Moves on by one byte whatever length the lead byte promised, so a good character after a
      // broken one is kept: E2 82 41 gives two U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

void prepare_attachment(PrepareJob job) {
  auto bytes = read_attach_file(job.path);
  if (!bytes) {
    const AttachFileRefusal& r = bytes.error();
    if (r.kind == AttachFileRefusal::Kind::unreadable) {
      log_text("attach: read failed: {}", r.text);
    } else {
      logging::log_record(logging::Level::info, "attach: rejected ({} bytes)", {logging::LogValue::of_unsigned(r.size)});
    }
    return;
  }
  PreparedAttachment out;
  out.name = job.name;
  out.size = bytes->size();
  out.token = job.token;
  out.kind = detect_attach_kind(*bytes, job.name);
  out.content_hash = primitives::blake3(*bytes);

  // Has to come before add_picture, which passes the copy's path to the decoder.
  if (out.kind == types::AttachKind::RawImage) out.temp_raw_file = write_raw_copy(job, out.content_hash, *bytes);
  if (types::is_picture(out.kind) || (out.kind == types::AttachKind::Document && is_pdf(*bytes))) {
    add_picture(out, job, *bytes);
  } else if (types::is_text_file(out.kind)) {
    out.micro = text_snippet(*bytes);
  }

  auto stored = job.blobs.save(out.content_hash, *bytes);
  if (!stored) {
    log_text("attach: blob store failed: {}", stored.error());
    release_prepared_temp(out);
    return;
  }
  out.manifest = std::move(*stored);
  // Gives the file's memory back now that the store has the content; clear() would keep the
  // capacity. Nothing below may use *bytes.
  base::Bytes().swap(*bytes);

  // The head carries the source size, micro and preview, so it is built only after those are
  // settled.
  auto head = build_attachment_head({out.name, out.kind, out.source_size, out.micro, out.preview_document});
  if (head) {
    const types::Hash32 head_hash = primitives::blake3(*head);
    if (auto saved = job.blobs.save_single(head_hash, *head); saved) {
      out.head_hash = head_hash;
    } else {
      log_text("attach: head store failed: {} — sending without a head", saved.error());
    }
  }
  auto sent = job.results.send(std::move(out));
  // `out` has been moved from; a failed send hands the attachment back as its error, and the
  // clean-up has to use that one.
  if (!sent) {
    // The application is going away: nobody will take the raw copy in.
    release_prepared_temp(sent.error());
    return;
  }
  // Called after the send, so whoever wakes finds the result already there.
  if (job.wake) job.wake();
}

// Forgets the path once the file is unlinked, so a second call does nothing.
void release_prepared_temp(PreparedAttachment& prepared) {
  if (!prepared.temp_raw_file) return;
  ::unlink(prepared.temp_raw_file->c_str());
  prepared.temp_raw_file.reset();
}

}  // namespace qorvat::attachments
