#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang, AddressSanitizer, UBSan) and runs each one
# for a while over a corpus seeded from the shipped files. A crash, leak or hang stops the run
# with the input saved under build/fuzz/crashes/; turn it into a fixture test.
# Usage: tools/fuzz.sh [SECONDS per target, default 60] [TARGET...]   (default: every target)
# Generated models come from the release build's assets when it exists (the level target's
# validator checks meshes against them); without them it still runs, reporting missing meshes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(fuzz_script fuzz_kv_values fuzz_settings fuzz_catalogue fuzz_level)

bash tools/setup.sh fuzz
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

root=$PWD
build=$root/build/fuzz
export TRICKSHOT_SOURCE_DIR=$root
[ -d "$root/build/release/assets" ] && export TRICKSHOT_BUILD_DIR=$root/build/release
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# seeds TARGET: the shipped files a target starts from, one per line.
seeds() {
  case $1 in
    fuzz_level) ls "$root"/assets/Levels/*.json ;;
    fuzz_settings) ls "$root"/assets/{GameSettings,TextData,Localization,ColorStyles,CurveManager,LayerManager,PhysicsLayers}.json ;;
    fuzz_catalogue) ls "$root"/assets/LevelAssets.json "$root"/assets/Funnels/*.json ;;
    fuzz_script) ls "$root"/tests/src/levels/solutions/*.txt ;;
    fuzz_kv_values) ;;  # the target writes its own: stores as the game writes them
  esac
}

mkdir -p "$build/crashes"
for target in "${targets[@]}"; do
  corpus=$build/corpus/$target
  seed_dir=$build/seeds/$target
  rm -rf "$seed_dir"
  mkdir -p "$corpus" "$seed_dir"
  for f in $(seeds "$target"); do cp "$f" "$seed_dir/"; done
  echo "fuzz: $target for ${seconds}s ($(ls "$seed_dir" | wc -l) seeds, $(ls "$corpus" | wc -l) in the corpus)"
  TRICKSHOT_FUZZ_SEED_DIR=$seed_dir "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$build/crashes/$target-" "$corpus" "$seed_dir" \
    > "$build/$target.log" 2>&1 || { tail -n 60 "$build/$target.log"; echo "fuzz: $target failed; input in $build/crashes/"; exit 1; }
  grep -E "^stat::(number_of_executed_units|peak_rss_mb)|cov: " "$build/$target.log" | tail -n 3
done
echo "fuzz: every target ran clean"
