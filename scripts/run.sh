#!/usr/bin/env bash
# Installs what is needed, builds, and runs Phonometrica.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build > build.configure.log 2>&1 || { cat build.configure.log; exit 1; }
cmake --build build -j"$(nproc)"
if [ -x build/app/Phonometrica ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
  exec build/app/Phonometrica "$@"
fi
if [ -x build/app/Phonometrica ]; then
  echo "No display: Phonometrica's window cannot open here. Running the headless measurement instead."
else
  echo "Phonometrica's window is not built: running the headless measurement instead."
fi
echo "Measuring on the simulated loopback."
mkdir -p out
graph=()
if [ -x build/cli/phonometrica-cli-graph ]; then graph=(--png out/response.png); fi
PHONOMETRICA_SIMULATOR=1 build/cli/phonometrica-cli measure --input "Simulated microphone" \
  --output "Simulated loudspeaker" --fast --csv out/response.csv --wav out/recording.wav "${graph[@]}"
echo "Response points: $PWD/out/response.csv"
if [ ${#graph[@]} -gt 0 ]; then echo "Response curve:  $PWD/out/response.png"; fi
echo "Recording (load it in Phonometrica): $PWD/out/recording.wav"
