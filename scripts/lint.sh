#!/usr/bin/env bash
# lint.sh [--checks-only] [BUILD_DIR [FILE...]]: the tree's layout (clang-format,
# .clang-format) and the static checks of .clang-tidy over the product sources
# compiled in BUILD_DIR (its compile_commands.json; the build must have run, for
# the generated headers and the dependency lists). Fails on any difference or
# finding. With FILEs, only those are checked.
#
# A source found clean is remembered under LINT_CACHE, keyed by the checker's
# version and settings, the compile command and the bytes of the source and of
# every project header it includes (the build's dependency list): a run checks
# only what changed since, as a compiler cache compiles only what changed.
set -euo pipefail
cd "$(dirname "$0")/.."

# The folders whose sources are checked; "-FOLDER" leaves a subfolder out. The
# device layer (audio), the windows (app) and the tracer's window (tracer/ui)
# join when their reworks land.
LINT_FOLDERS=${LINT_FOLDERS:-"common analysis wave calibration curve cli graph tracer -tracer/ui"}

FORMAT=1
if [ "${1:-}" = "--checks-only" ]; then
  FORMAT=0
  shift
fi
BUILD=${1:-build}
[ $# -gt 0 ] && shift
LINT_CACHE=${LINT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/phonometrica-lint}
mkdir -p "$LINT_CACHE"

if [ $FORMAT = 1 ]; then
  echo "-- format"
  git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
fi

echo "-- static checks ($LINT_FOLDERS)"
[ -f "$BUILD/compile_commands.json" ] || { echo "no $BUILD/compile_commands.json: configure and build first"; exit 1; }
# Lines "SOURCE<TAB>STAMP" for the sources not yet known clean.
mapfile -t TODO < <(python3 - "$BUILD" "$LINT_CACHE" "$LINT_FOLDERS" "$@" <<'PY'
import hashlib, json, os, shlex, subprocess, sys
build, cache, folders, only = sys.argv[1], sys.argv[2], sys.argv[3].split(), sys.argv[4:]
root = os.getcwd()
only = {os.path.normpath(os.path.join(root, f)) for f in only}
base = hashlib.sha256()
base.update(subprocess.run(["clang-tidy", "--version"], capture_output=True).stdout)
base.update(open(".clang-tidy", "rb").read())
seen = set()
for entry in json.load(open(os.path.join(build, "compile_commands.json"))):
    path = os.path.normpath(os.path.join(entry["directory"], entry["file"]))
    rel = os.path.relpath(path, root)
    def under(f):
        return rel.startswith(f.rstrip("/") + "/")
    chosen = any(under(f) for f in folders if not f.startswith("-"))
    if not chosen or any(under(f[1:]) for f in folders if f.startswith("-")) or "_autogen" in rel or path in seen:
        continue
    if only and path not in only:
        continue
    seen.add(path)
    key = base.copy()
    key.update(entry["command"].encode())
    # The project files the source includes, from the compiler's dependency list.
    words = shlex.split(entry["command"])
    depends = [path]
    if "-o" in words:
        listing = os.path.join(entry["directory"], words[words.index("-o") + 1] + ".d")
        if not os.path.exists(listing):
            print(f"{path}\t")  # not built yet: checked, not remembered
            continue
        text = open(listing).read().replace("\\\n", " ")
        deps = text.split(":", 1)[1].split() if ":" in text else []
        depends += sorted(os.path.normpath(os.path.join(entry["directory"], d)) for d in deps
                          if os.path.normpath(os.path.join(entry["directory"], d)).startswith(root + os.sep))
    for d in depends:
        key.update(d.encode())
        try:
            key.update(open(d, "rb").read())
        except OSError:
            key.update(b"missing")
    stamp = os.path.join(cache, key.hexdigest())
    if not os.path.exists(stamp):
        print(f"{path}\t{stamp}")
PY
)

echo "   ${#TODO[@]} sources to check"
[ ${#TODO[@]} -eq 0 ] && exit 0
# One source a run, both stamps and findings per source; every source is
# checked before the verdict, so that one run lists every finding.
printf '%s\n' "${TODO[@]}" | tr '\n' '\0' | xargs -0 -n 1 -P "$(nproc)" sh -c '
  source=${1%%	*}; stamp=${1#*	}
  clang-tidy -p "$0" --quiet "$source" 2>/dev/null || exit 1
  [ -z "$stamp" ] || : > "$stamp"' "$BUILD"
