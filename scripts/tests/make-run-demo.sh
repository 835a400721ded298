#!/bin/sh
# The README's first steps as a newcomer takes them: `make run` (run-local.sh)
# on a fresh home, then the README's import file. The simulated scale must show
# the name as typed and the result log the success. Runs in a network namespace
# of its own, so the service's fixed ports and 127.0.0.91 meet nobody else.
# Exit 77 (skipped) where no namespace may be made.
set -eu
BUILD="$1"
SOURCE="$(cd "$(dirname "$0")/../.." && pwd)"
if [ "${IN_NAMESPACE:-}" != 1 ]; then
  unshare -rn true 2>/dev/null || exit 77
  IN_NAMESPACE=1 exec unshare -rn sh "$0" "$@"
fi
ip link set lo up

work="$(mktemp -d)"
home="$work/home"
cleanup() {
  [ -f "$home/zevrasmd.pid" ] && kill "$(cat "$home/zevrasmd.pid")" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

TMPDIR="$work" sh "$SOURCE/scripts/run-local.sh" "$BUILD" "$home" > "$work/run.txt" 2>&1 &
for _ in $(seq 100); do
  grep -q "running in" "$work/run.txt" && break
  sleep 0.1
done
grep -q "running in" "$work/run.txt" || { cat "$work/run.txt"; exit 1; }

# The README's command, taken from the README, run in the checkout's place.
command="$(sed -n '/^Load the simulated scale/,/^```$/p' "$SOURCE/README.md" | sed -n '/^printf/,/plu091.dat$/p')"
[ -n "$command" ] || { echo "no import file example in the README"; exit 1; }
(cd "$work" && sh -c "$command")

for _ in $(seq 300); do
  [ -e "$home/SCALEUPLOAD/ExportDir/plu091.dat" ] || break
  sleep 0.1
done
if ! grep -q "Колбаса Докторская" "$home/scalesim.log"; then
  echo "the simulated scale does not show the name as typed:"
  cat "$home/scalesim.log" "$home/zevrasmd.log"
  exit 1
fi
success="$(printf ',127.0.0.91,0,plu091.dat,Успешная загрузка' | iconv -f UTF-8 -t CP1251)"
tail -n 1 "$home/SCALEUPLOAD/sclogo.csv" | grep -qF "$success" || {
  echo "no success line in the result log"
  exit 1
}
