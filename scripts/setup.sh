#!/usr/bin/env bash
# Installs what the build needs and is missing. Fast and quiet when nothing is.
# With --fuzz, what the fuzz build needs as well; with --xvfb, what running the program on a
# virtual X display and taking a screenshot of it needs; with --stress, what keeps the cores busy
# during `scripts/stress-test`; with --bench, the reference tools the benchmarks are compared with
# (b3sum: BLAKE3 over a file, beside the inspector's verification of a large document; opusdec:
# Opus decoding beside the build of a kept recording).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build ccache pkg-config git python3 lld
  # ip: tests make network namespaces of their own.
  iproute2
  libsodium-dev libssl-dev librust-blake3-dev
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  libutf8proc-dev libtbb-dev libsdl2-dev libcurl4-openssl-dev libsqlite3-dev libdav1d-dev
  # The AV1 encoder tests make still pictures with; dav1d's tool, beside which the preview
  # benchmark is read.
  libaom-dev dav1d
  libharfbuzz-dev libfreetype-dev libfribidi-dev libx11-dev libxext-dev
  # Asio and Beast. python3-munkres stands in for SciPy under python3-fonttools:
  # SciPy's build tools pull in the older Boost, which conflicts with this one.
  libboost1.81-dev python3-munkres
  # Faces the text renderer embeds, and the tools that derive two of them.
  fonts-noto-core fonts-noto-mono fonts-noto-color-emoji python3-fonttools
  # The two-programs test drives real windows on virtual displays and shoots them.
  xvfb x11-apps imagemagick xdotool
  # The image pipeline's tests read profiles with lcms2 beside their own reader and make
  # their TIFF, Exif and GPS fixtures with libtiff's tiffset and exiftool.
  liblcms2-dev libtiff-tools libimage-exiftool-perl icc-profiles-free
  # Its photograph decoders (libtiff for TIFF photographs), LibRaw (the camera raw decoder
  # and its camera table); the tools that make its JPEG, WebP and JPEG XL fixtures.
  libjpeg62-turbo-dev libwebp-dev libjxl-dev libtiff-dev libraw-dev libjpeg-turbo-progs webp libjxl-tools
  # The AV1 still encoder of avatars and previews; the decoders of attachments shown on screen
  # (PNG, GIF and the first page of a PDF besides the photograph decoders above).
  librav1e-dev libpng-dev zlib1g-dev libgif-dev libpoppler-cpp-dev
  # Call audio and kept call recordings (libopus), music attachments (FFmpeg's demuxers,
  # decoders and resampler); the tools the music tests make their FLAC and Ogg samples with.
  libopus-dev libavformat-dev libavcodec-dev libswresample-dev libavutil-dev ffmpeg flac
)
# `--fuzz`: also the clang with libFuzzer and the sanitizer runtimes that `make fuzz` builds with.
# `--xvfb`: a virtual X display, a small compositor (xcompmgr) so that transparent windows blend,
# xwininfo and xwd to read the window back, ImageMagick to convert the shot, xdotool to type and click
# (`xvfb-run -s "-screen 0 1920x1080x24" make run`), xclip and tesseract to read what a window copies
# or shows (`make e2e`'s fleet tour).
for option in "$@"; do
  case $option in
    --fuzz) packages+=(clang-16 libclang-rt-16-dev) ;;
    --xvfb) packages+=(xvfb x11-apps x11-utils x11-xserver-utils imagemagick xcompmgr xdotool xclip tesseract-ocr) ;;
    --stress) packages+=(stress-ng) ;;
    --bench) packages+=(b3sum opus-tools) ;;
    *) echo "setup: unknown option $option" >&2; exit 2 ;;
  esac
done

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if ! command -v npm >/dev/null 2>&1; then missing+=(nodejs npm); fi

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Source and font packages from npm: compiled or embedded by the build, never executed.
npm_dir=third_party/npm
want=$(sha256sum "$npm_dir/package-lock.json" | cut -d' ' -f1)
stamp="$npm_dir/node_modules/.qorvat-lock-sha256"
if [ ! -f "$stamp" ] || [ "$(cat "$stamp")" != "$want" ]; then
  echo "setup: installing npm source packages"
  (cd "$npm_dir" && npm ci --ignore-scripts --no-audit --no-fund --loglevel=error)
  echo "$want" > "$stamp"
fi
