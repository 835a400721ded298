#!/bin/sh
# Runs every fuzz target in FOLDER for SECONDS each, starting from its seed
# corpus (fuzz/corpus/<target> in the source tree) when there is one. The
# corpus each run grows stays beside its target, so the next run goes on from it.
set -eu
FOLDER="$1"
SECONDS_EACH="$2"
SOURCE="$(cd "$(dirname "$0")/.." && pwd)"

[ -d "$FOLDER" ] || exit 0
for target in "$FOLDER"/*; do
  # Only the targets: the corpus folders beside them are executable too.
  [ -f "$target" ] && [ -x "$target" ] || continue
  name="$(basename "$target")"
  work="$FOLDER/$name.corpus"
  mkdir -p "$work"
  seeds="$(find "$SOURCE" -path "*/fuzz/corpus/$name" -type d -not -path "*/build*" | head -n 1)"
  echo "fuzzing $name for ${SECONDS_EACH}s"
  # -rss_limit_mb bounds memory; any crash or leak fails the run.
  "$target" -max_total_time="$SECONDS_EACH" -rss_limit_mb=2048 -max_len=1048576 \
    -print_final_stats=1 "$work" ${seeds:+"$seeds"}
done
