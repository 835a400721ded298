#!/bin/sh
# Runs the fuzz runner twice over one folder with a stand-in target: the corpus
# folder that the first run leaves beside the target is reused by the second,
# never run as a target.
set -eu
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
runner="$(cd "$(dirname "$0")/.." && pwd)/run-fuzzers.sh"
printf '#!/bin/sh\necho "$@" >> "%s/runs"\n' "$work" > "$work/stand_in_fuzzer"
chmod +x "$work/stand_in_fuzzer"
sh "$runner" "$work" 1
sh "$runner" "$work" 1
[ "$(grep -c "$work/stand_in_fuzzer.corpus" "$work/runs")" -eq 2 ]
