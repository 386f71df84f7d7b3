#!/usr/bin/env bash
# scripts/demo as a new user meets it: only what the demo builds is there (so a library it
# forgets to build is missing, as on a fresh clone), and the run shows no error dialog, then
# the job reference and the report.
#   demo_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"

# Only the demo's own targets, from the build tree the tests run against.
mapfile -t targets < <(VEL_BUILD_DIR="$build" bash "$src/scripts/demo" --targets)
for t in "${targets[@]}"; do
  found=0
  for f in "$build/bin/$t" "$build/bin/$t.so" "$build/bin/lib$t.so"; do
    if [ -f "$f" ]; then cp "$f" "$work/bin/"; found=1; fi
  done
  [ "$found" = 1 ] || { echo "demo target $t has no file in $build/bin"; exit 1; }
done

export VEL_LIBRARY_PATH="$work/bin" VEL_SERVER_DB="$work/velserver.db"
out=$(VEL_BUILD_DIR="$build" VEL_DEMO_BIN="$work/bin" bash "$src/scripts/demo" --no-build 2>&1) || {
  echo "$out"; echo "demo failed"; exit 1; }
echo "$out"
if grep -q '^dialog error' <<<"$out"; then echo "FAIL: the demo showed an error dialog"; exit 1; fi
grep -q '^job J[0-9]*-[0-9]*$' <<<"$out" || { echo "FAIL: no job reference"; exit 1; }
# The report follows the job reference: its header line and at least one row.
after=$(sed -n '/^job J/,$p' <<<"$out")
grep -q '^品号,品名,仓库' <<<"$after" || { echo "FAIL: no report after the job reference"; exit 1; }
[ "$(wc -l <<<"$after")" -ge 3 ] || { echo "FAIL: the report has no rows"; exit 1; }
echo "demo ok"
