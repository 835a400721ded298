#!/bin/sh
# Runs every fuzz target in FOLDER for SECONDS each, JOBS of them at once (one
# by default), starting from its seed corpus (fuzz/corpus/<target> in the source
# tree) when there is one. The corpus each run grows stays beside its target, so
# the next run goes on from it. Each target's output goes to <target>.log beside
# it and is shown when the target fails.
set -eu
FOLDER="$1"
SECONDS_EACH="$2"
JOBS="${3:-1}"
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"

[ -d "$FOLDER" ] || exit 0

fuzz_one() {
  target="$1"
  name="$(basename "$target")"
  work="$FOLDER/$name.corpus"
  mkdir -p "$work"
  seeds="$(find "$SOURCE" -path "*/fuzz/corpus/$name" -type d -not -path "*/build*" | head -n 1)"
  echo "fuzzing $name for ${SECONDS_EACH}s"
  # -rss_limit_mb bounds memory; any crash or leak fails the run.
  if ! "$target" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -max_len=1048576 \
      -print_final_stats=1 "$work" ${seeds:+"$seeds"} > "$FOLDER/$name.log" 2>&1; then
    cat "$FOLDER/$name.log"
    echo "FAILED: $name"
    return 1
  fi
  grep '^stat::number_of_executed_units' "$FOLDER/$name.log" | sed "s/^/$name: /" || true
}

if [ "${FUZZ_ONE:-}" ]; then
  fuzz_one "$FUZZ_ONE"
  exit
fi

# Only the targets: the corpus folders beside them are executable too.
find "$FOLDER" -maxdepth 1 -type f -perm -u+x | sort |
  FUZZ_ONE= xargs -r -P "$JOBS" -I '{}' env FUZZ_ONE='{}' sh "$0" "$FOLDER" "$SECONDS_EACH"
