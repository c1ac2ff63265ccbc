#pragma once
// A JPEG XL file offered to libjxl through one buffer that never holds more than
// kJxlFeedBytes unconsumed bytes, shared by every decoder of JPEG XL pictures.

#include <jxl/decode.h>

#include <algorithm>
#include <cstddef>

#include "base/bytes.hpp"

namespace farnu {

constexpr std::size_t kJxlFeedBytes = 4096;

struct JxlFree {
  void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};

// The file offered to the decoder through a buffer that never holds more than
// kJxlFeedBytes unconsumed bytes.
class JxlFeed {
 public:
  JxlFeed(JxlDecoder* dec, base::ByteView file) : dec_(dec), file_(file) {}

  // The next event past the input the decoder asks for; false at the file's end.
  bool next(JxlDecoderStatus& status) {
    for (;;) {
      status = JxlDecoderProcessInput(dec_);
      if (status != JXL_DEC_NEED_MORE_INPUT) return true;
      const std::size_t unconsumed = JxlDecoderReleaseInput(dec_);
      buffer_.erase(buffer_.begin(), buffer_.end() - static_cast<std::ptrdiff_t>(unconsumed));
      const std::size_t room = kJxlFeedBytes - buffer_.size();
      const std::size_t take = std::min(room, file_.size() - taken_);
      if (take == 0) return false;
      buffer_.insert(buffer_.end(), file_.begin() + static_cast<std::ptrdiff_t>(taken_),
                     file_.begin() + static_cast<std::ptrdiff_t>(taken_ + take));
      taken_ += take;
      JxlDecoderSetInput(dec_, buffer_.data(), buffer_.size());
      if (taken_ == file_.size()) JxlDecoderCloseInput(dec_);
    }
  }

  bool exhausted() const { return taken_ == file_.size(); }

 private:
  JxlDecoder* dec_;
  base::ByteView file_;
  base::Bytes buffer_;
  std::size_t taken_ = 0;
};

}  // namespace farnu
