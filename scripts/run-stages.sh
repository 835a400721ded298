#!/bin/sh
# Runs `MAKE STAGE` for each stage in order and stops at the first that fails.
# Each stage's wall time (and the load average as it ends) is printed when it
# ends, and all of them with the total at the end, so a slow stage shows.
# Usage: run-stages.sh MAKE STAGE...
set -u
make="$1"
shift
start=$(date +%s)
times=""

summary() {
  printf '== stage times\n%b' "$times"
  printf '%-16s %6d s\n' total "$(($(date +%s) - start))"
}

for stage in "$@"; do
  begin=$(date +%s)
  status=0
  $make --no-print-directory "$stage" || status=$?
  line=$(printf '%-16s %6d s   load %s' "$stage" "$(($(date +%s) - begin))" \
    "$(cut -d' ' -f1-3 /proc/loadavg 2>/dev/null)")
  echo "== stage $line"
  times="$times$line\n"
  if [ "$status" -ne 0 ]; then
    echo "== stage $stage failed"
    summary
    exit "$status"
  fi
done
summary
