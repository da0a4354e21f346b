#!/usr/bin/env bash
# Checks that docs/lua-api.md and docs/lua-api.lua are what the bindings give: builds the tool,
# writes both into a temporary folder and compares. With --write, replaces the two files instead.
# Usage: tools/check-lua-api.sh [--write] [BUILD]   (BUILD: the build folder, default build)
set -euo pipefail
cd "$(dirname "$0")/.."
write=0
if [ "${1:-}" = "--write" ]; then
  write=1
  shift
fi
build="${1:-build}"
if [ ! -f "$build/CMakeCache.txt" ]; then
  echo "check-lua-api: no build in $build (run make build first)" >&2
  exit 2
fi
cmake --build "$build" --target marrowfen_lua_api >/dev/null

out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
# The tool starts only the scripting system: no window, no sound, and it writes nothing but its two
# files; the per-user folders point into the temporary folder all the same.
APPDATA="$out" LOCALAPPDATA="$out" ALSOFT_DRIVERS=null \
  "$build/tools/lua-api/marrowfen_lua_api" "$out/lua-api.md" "$out/lua-api.lua" >"$out/tool.log" 2>&1 || {
  cat "$out/tool.log" >&2
  exit 1
}

if [ "$write" = 1 ]; then
  cp "$out/lua-api.md" docs/lua-api.md
  cp "$out/lua-api.lua" docs/lua-api.lua
  echo "check-lua-api: wrote docs/lua-api.md and docs/lua-api.lua"
  exit 0
fi
status=0
for file in lua-api.md lua-api.lua; do
  if ! diff -u "docs/$file" "$out/$file"; then
    status=1
  fi
done
if [ "$status" != 0 ]; then
  echo "check-lua-api: docs/lua-api.md or docs/lua-api.lua differs from the bindings;" \
    "run tools/check-lua-api.sh --write and commit the result" >&2
fi
exit $status
