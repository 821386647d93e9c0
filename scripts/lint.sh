#!/usr/bin/env bash
# lint.sh BUILD_DIR: the tree's layout (clang-format, .clang-format) and the static
# checks of .clang-tidy over every project source compiled in BUILD_DIR (its
# compile_commands.json). Fails on the first difference or finding.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}

echo "-- format"
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

echo "-- static checks"
# Project sources only: generated Qt files and the benchmarks' and fuzzers'
# third-party macros are not ours to check.
mapfile -t FILES < <(python3 - "$BUILD/compile_commands.json" <<'PY'
import json, os, sys
root = os.getcwd()
seen = set()
for entry in json.load(open(sys.argv[1])):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    if rel.startswith("..") or "_autogen" in rel or rel.startswith(("build", "bench/", "fuzz/")):
        continue
    if path not in seen:
        seen.add(path)
        print(path)
PY
)
printf '%s\0' "${FILES[@]}" | xargs -0 -n 8 -P "$(nproc)" clang-tidy -p "$BUILD" --quiet 2>/dev/null
