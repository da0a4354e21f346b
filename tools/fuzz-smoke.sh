#!/usr/bin/env bash
# Runs each fuzz target of a fuzz build (MARROWFEN_FUZZ) for a short, bounded time, seeded from the
# shipped content and the kept crash inputs. A crash fails the run; its input is copied to
# fuzz-crashes/<target>/ and is to be kept under tests/fuzz-inputs/<target>/ with the fix.
# Usage: tools/fuzz-smoke.sh BUILD_DIR [SECONDS_PER_TARGET] [PARALLEL]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(cd "$1" && pwd)"
seconds="${2:-20}"
parallel="${3:-4}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# target name, then the seed files (globs below Content/).
seed() {
  local target="$1"; shift
  mkdir -p "$work/$target/seeds" "$work/$target/corpus" "$work/$target/crashes"
  local n=0
  for file in "$@"; do
    [ -f "$file" ] || continue
    cp "$file" "$work/$target/seeds/$n-$(basename "$file")"
    n=$((n + 1))
  done
  if [ -d "$root/tests/fuzz-inputs/$target" ]; then
    cp "$root/tests/fuzz-inputs/$target"/* "$work/$target/seeds/" 2>/dev/null || true
  fi
}

cd "$root"
shopt -s nullglob globstar
json=(Content/**/*.json)
seed ReflectedJson "${json[@]}"
seed SaveDocument "${json[@]}"
seed AssetDatabase "${json[@]}"
seed ScriptData "${json[@]}"
seed ScriptSource Content/**/*.lua
seed LuaChunk Content/**/*.lua
seed Palette Content/palette.pal
seed Image Content/**/*.png
seed BehaviorTree Content/BehaviorTrees/*.json
navmeshes=($(grep -l '"NavMesh"' Content/Scenes/*.json || true))
seed NavMesh "${navmeshes[@]}"
seed Font Content/**/*.ttf

run() {
  local target="$1"
  local log="$work/$target/log.txt"
  if "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -seed=1 -rss_limit_mb=2048 -timeout=10 \
      -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$work/$target/crashes/" \
      "$work/$target/corpus" "$work/$target/seeds" > "$log" 2>&1; then
    echo "fuzz $target: ok ($(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$') runs)"
  else
    echo "fuzz $target: FAILED"
    tail -n 60 "$log"
    mkdir -p "$root/fuzz-crashes/$target"
    cp "$work/$target/crashes"/* "$root/fuzz-crashes/$target/" 2>/dev/null || true
    return 1
  fi
}
export -f run
export build seconds work root

targets=(ReflectedJson SaveDocument AssetDatabase ScriptSource ScriptData Palette Image LuaChunk BehaviorTree NavMesh Font)
failed=0
printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'run {}' || failed=1
if [ "$failed" -ne 0 ]; then
  echo "fuzz smoke: a target failed; its inputs are in fuzz-crashes/"
  exit 1
fi
echo "fuzz smoke: ${#targets[@]} targets, ${seconds} s each, no crash"
