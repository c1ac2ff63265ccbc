// Untrusted bytes through the document readers: values, section bodies, headers.

#include <cstddef>
#include <cstdint>

#include "qxd/header.hpp"
#include "qxd/section.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  base::ByteView bytes(data, size);
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    auto v = qxd::QxdType::parse(bytes, pos);
    if (!v) break;
    v->encode();  // whatever was read can be written again
    std::string text;
    v->debug_text(text);
  }
  pos = 0;
  (void)qxd::QxdSection::parse(bytes, pos);
  auto h = qxd::QxdHeader::parse(bytes);
  if (h) {
    (void)qxd::parse_toc_sections(h->toc, bytes, h->header_length);
    (void)qxd::QxdSection::parse_at(h->toc, bytes, h->header_length);
  }
  return 0;
}
