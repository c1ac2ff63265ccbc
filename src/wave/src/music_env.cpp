/*
 * Decodes an audio file held in memory with FFmpeg and reduces it to level envelopes for up to two
 * channels. summarise_music_bytes() opens the bytes through custom read and seek callbacks, picks
 * the best audio stream and hands each decoded frame to a Summariser. That converts the frame to
 * 16-bit samples, adds them to the envelope builder and says when the time cap is reached.
 * summarise_music() wraps this as a job that loads the bytes, sends the result and wakes the
 * receiver.
 */
#include "qorvat/wave/music_env.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

namespace qorvat::wave {
namespace {

constexpr int kIoBuffer = 64 * 1024;
constexpr std::int64_t kProbeBytes = 1 << 20;
constexpr int kMaxDemuxedPacket = 4 << 20;

// The blob as a seekable in-memory byte source.
struct MemorySource {
  base::ByteView bytes;
  std::size_t at = 0;
};

// The callback contract wants AVERROR_EOF at the end, not 0. Short reads are fine: with 100 bytes
// left and 65,536 asked for, it returns 100.
int read_source(void* opaque, std::uint8_t* buf, int size) {
  auto* s = static_cast<MemorySource*>(opaque);
  const std::size_t left = s->bytes.size() - s->at;
  if (left == 0) return AVERROR_EOF;
  const std::size_t n = std::min(left, static_cast<std::size_t>(size));
  std::memcpy(buf, s->bytes.data() + s->at, n);
  s->at += n;
  return static_cast<int>(n);
}

std::int64_t seek_source(void* opaque, std::int64_t offset, int whence) {
  auto* s = static_cast<MemorySource*>(opaque);
  const auto size = static_cast<std::int64_t>(s->bytes.size());
  // FFmpeg asks for the total size through this flag, and the position must not move.
  if (whence & AVSEEK_SIZE) return size;
  std::int64_t to = 0;
  switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: to = offset; break;
    case SEEK_CUR: to = static_cast<std::int64_t>(s->at) + offset; break;
    case SEEK_END: to = size + offset; break;
    default: return -1;
  }
  // Seeking exactly to the end is allowed, and the next read then reports the end of the file.
  // Refusing anything beyond keeps at within the bytes, so the subtraction in read_source() cannot
  // wrap.
  if (to < 0 || to > size) return -1;
  s->at = static_cast<std::size_t>(to);
  return to;
}

struct IoFree {
  void operator()(AVIOContext* io) const {
    // The buffer is freed through the context because FFmpeg may have replaced the one first
    // passed in, and avio_context_free() does not free it.
    if (io) av_freep(&io->buffer);
    avio_context_free(&io);
  }
};
struct FormatFree {
  void operator()(AVFormatContext* f) const { avformat_close_input(&f); }
};
struct CodecFree {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct PacketFree {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct FrameFree {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct SwrFree {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

// Decoded buffers fed to the builder as they come: their first two channels at
// rising frame indexes, up to the time cap.
class Summariser {
 public:
  explicit Summariser(std::uint64_t max_seconds) : max_seconds_(max_seconds) {}

  // False once the cap is reached.
  bool take(const AVFrame* frame) {
    const int channels = frame->ch_layout.nb_channels;
    // An unusable frame is skipped and decoding goes on; false is kept for the cap alone.
    if (channels <= 0 || frame->sample_rate <= 0 || frame->nb_samples <= 0) return true;
    if (!convert_for(frame)) return true;
    rate_ = static_cast<std::uint32_t>(frame->sample_rate);
    channels_ = channels;
    // The first frame converted fixes the number of channels kept, one or two. A later frame with
    // more channels does not add any, and one with fewer fills only those it has.
    if (!levels_) levels_.emplace(static_cast<std::size_t>(std::min(channels, 2)));
    // Room for all channels interleaved plus 64 spare values: 1024 stereo samples give 2112
    // values, so the capacity passed on is 1056 per channel.
    samples_.resize(static_cast<std::size_t>(frame->nb_samples) * static_cast<std::size_t>(channels) + 64);
    std::uint8_t* out[1] = {reinterpret_cast<std::uint8_t*>(samples_.data())};
    const int capacity = static_cast<int>(samples_.size() / static_cast<std::size_t>(channels));
    const int got = swr_convert(swr_.get(), out, capacity, const_cast<const std::uint8_t**>(frame->extended_data), frame->nb_samples);
    if (got <= 0) return true;
    // The cap is counted in samples per channel at the frame's rate: 10 seconds at 48,000 Hz is
    // 480,000.
    const std::uint64_t cap = max_seconds_ * rate_;
    const std::size_t kept = std::min<std::size_t>(levels_->channels(), static_cast<std::size_t>(channels));
    for (int f = 0; f < got; ++f) {
      if (frames_ >= cap) return false;
      for (std::size_t c = 0; c < kept; ++c) {
        levels_->add(c, frames_, samples_[static_cast<std::size_t>(f) * static_cast<std::size_t>(channels) + c]);
      }
      ++frames_;
    }
    // Already false when this frame lands exactly on the cap, so no further packet is read for
    // nothing.
    return frames_ < cap;
  }

  std::optional<std::vector<WaveEnv>> finish() const {
    // No envelope at all, rather than an empty list, when nothing was decoded.
    if (!levels_ || frames_ == 0 || channels_ == 0) return std::nullopt;
    std::vector<WaveEnv> out;
    for (std::size_t c = 0; c < levels_->channels(); ++c) {
      if (std::optional<WaveEnvFinished> f = wave_env_finish(*levels_, c)) {
        out.push_back(make_wave_env(std::move(*f), rate_, levels_->shift()));
      }
    }
    if (out.empty()) return std::nullopt;
    return out;
  }

 private:
  // A resampler to interleaved 16-bit samples of the frame's own layout and rate.
  bool convert_for(const AVFrame* frame) {
    // The resampler is reused while format, rate and layout stay the same. After a failed rebuild
    // swr_ is null, so the next frame tries again.
    if (swr_ && frame->format == format_ && frame->sample_rate == swr_rate_ &&
        av_channel_layout_compare(&frame->ch_layout, &layout_) == 0) {
      return true;
    }
    swr_.reset();
    av_channel_layout_uninit(&layout_);
    if (av_channel_layout_copy(&layout_, &frame->ch_layout) < 0) return false;
    SwrContext* s = nullptr;
    if (swr_alloc_set_opts2(&s, &layout_, AV_SAMPLE_FMT_S16, frame->sample_rate, &layout_,
                            static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0, nullptr) < 0) {
      return false;
    }
    swr_.reset(s);
    if (swr_init(swr_.get()) < 0) {
      swr_.reset();
      return false;
    }
    format_ = frame->format;
    swr_rate_ = frame->sample_rate;
    return true;
  }

 public:
  // A channel layout can own allocated memory, so it has to be released here, and copying is
  // disabled so that two objects cannot release the same one.
  ~Summariser() { av_channel_layout_uninit(&layout_); }
  Summariser(const Summariser&) = delete;
  Summariser& operator=(const Summariser&) = delete;

 private:
  std::uint64_t max_seconds_;
  std::optional<WaveEnvBuilder> levels_;
  std::uint64_t frames_ = 0;
  std::uint32_t rate_ = 48000;
  int channels_ = 0;
  std::vector<std::int16_t> samples_;
  std::unique_ptr<SwrContext, SwrFree> swr_;
  AVChannelLayout layout_{};
  int format_ = -1;
  int swr_rate_ = 0;
};

// FFmpeg's own messages about a friend's file would land on the terminal; the
// summary reports nothing either way.
void quiet_ffmpeg() {
  // The log level is global to the process, so this silences FFmpeg for other users of it too.
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

}  // namespace

std::optional<std::vector<WaveEnv>> summarise_music_bytes(base::ByteView bytes, std::uint64_t max_seconds) {
  if (bytes.empty()) return std::nullopt;
  quiet_ffmpeg();
  MemorySource source{bytes};
  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBuffer));
  if (!buffer) return std::nullopt;
  // Declaration order matters: the format context is created later and so destroyed first, while
  // the I/O context and the source it points to still exist.
  std::unique_ptr<AVIOContext, IoFree> io(avio_alloc_context(buffer, kIoBuffer, 0, &source, read_source, nullptr, seek_source));
  if (!io) {
    // Without a context nothing owns the buffer yet, so it is freed by hand.
    av_free(buffer);
    return std::nullopt;
  }
  AVFormatContext* raw = avformat_alloc_context();
  if (!raw) return std::nullopt;
  raw->pb = io.get();
  // Tells FFmpeg that the I/O context is the caller's, so closing the input leaves it for IoFree.
  raw->flags |= AVFMT_FLAG_CUSTOM_IO;
  raw->probesize = kProbeBytes;
  raw->format_probesize = static_cast<int>(kProbeBytes);
  if (avformat_open_input(&raw, nullptr, nullptr, nullptr) < 0) return std::nullopt;  // frees raw on failure
  std::unique_ptr<AVFormatContext, FormatFree> format(raw);
  if (avformat_find_stream_info(format.get(), nullptr) < 0) return std::nullopt;
  const AVCodec* codec = nullptr;
  const int track = av_find_best_stream(format.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &codec, 0);
  if (track < 0 || !codec) return std::nullopt;
  std::unique_ptr<AVCodecContext, CodecFree> decoder(avcodec_alloc_context3(codec));
  if (!decoder || avcodec_parameters_to_context(decoder.get(), format->streams[track]->codecpar) < 0 ||
      avcodec_open2(decoder.get(), codec, nullptr) < 0) {
    return std::nullopt;
  }
  std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
  std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
  if (!packet || !frame) return std::nullopt;
  Summariser summary(max_seconds);
  bool going = true;
  const auto drain = [&] {
    // One packet can yield several frames or none, so this reads until the decoder has no more to
    // give or the cap is hit.
    while (going && avcodec_receive_frame(decoder.get(), frame.get()) == 0) {
      going = summary.take(frame.get());
      av_frame_unref(frame.get());
    }
  };
  // A read error ends the loop just as the end of the file does, and what was decoded so far still
  // counts. Packets of other streams, those over 4 MiB and those the decoder refuses are passed
  // over.
  while (going && av_read_frame(format.get(), packet.get()) >= 0) {
    if (packet->stream_index == track && packet->size <= kMaxDemuxedPacket) {
      if (avcodec_send_packet(decoder.get(), packet.get()) == 0) drain();
    }
    av_packet_unref(packet.get());
  }
  // A null packet makes the decoder release the frames it still holds back; without it the tail of
  // the track could be missing. Once the cap is reached this is pointless and skipped.
  if (going && avcodec_send_packet(decoder.get(), nullptr) == 0) drain();
  return summary.finish();
}

void summarise_music(WaveEnvJob job) {
  // The result starts without envelopes and is sent even when loading or decoding fails, so each
  // job gets an answer. The wake event is posted after the send, so the result is already on its
  // way when the receiver looks.
  WaveEnvResult result{job.hash, std::nullopt};
  if (job.load) {
    if (const std::optional<base::Bytes> blob = job.load(job.hash)) result.envs = summarise_music_bytes(*blob);
  }
  (void)job.result.send(std::move(result));
  base::post_event(job.wake, kWaveEnvWake);
}

}  // namespace qorvat::wave
