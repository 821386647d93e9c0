#!/usr/bin/env bash
# Installs every Debian package the build, the programs and the tests need.
# Idempotent: packages already present are skipped, apt runs only when needed.
set -euo pipefail

PACKAGES=(
  # build
  cmake g++ make ccache pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  # Curvitrace asks the X server whether a compositing manager runs
  libxcb1-dev
  # the Analysis window's SVG export
  qt6-svg-dev
  libpulse-dev libfftw3-dev
  # fuzzing and sanitizer runtimes
  clang clang-format clang-tidy libclang-rt-14-dev
  # runtime
  fonts-liberation2 qt6-qpa-plugins
  # Curvitrace reads TIFF and WebP charts through these
  qt6-image-formats-plugins
  # tests: real sound server, virtual loudspeaker filters
  pulseaudio pulseaudio-utils swh-plugins
  # tests: the same on PipeWire (its PulseAudio server, a private session bus)
  pipewire wireplumber pipewire-pulse dbus
  # tests: independent readers and writers of our files
  ffmpeg sndfile-tools sndfile-programs python3-mutagen python3-matplotlib python3-pil python3-numpy
  pngcheck poppler-utils imagemagick
  # tests: an independent SVG reader (the Analysis window's export)
  librsvg2-bin
  # benchmarks: the whole-process reference of bench/cli
  sox
  # tests: real windows
  xvfb x11-apps x11-utils openbox xdotool xcompmgr
  # packaging: the Debian package, its icons and manual pages, and its checks
  dpkg-dev file librsvg2-bin help2man man-db lintian appstream desktop-file-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
