#!/bin/sh
# fpc-oracle.sh FPC SOURCE OUTDIR INCLUDEDIR: compiles one oracle program,
# printing the compiler's log only when it fails.
fpc=$1 src=$2 out=$3 inc=$4
name=$(basename "$src" .pas)
mkdir -p "$out/units"
if ! "$fpc" -v0 -O1 -FE"$out" -FU"$out/units" -Fi"$inc" "$src" > "$out/$name.log" 2>&1; then
  cat "$out/$name.log"
  exit 1
fi
