#!/usr/bin/env bash
# The hydrology chain as the suite's callers run it (pitremoval, Flow, Runoff, watershed, one gis-run
# each, HYDRO_GIS_THREADS=1) against GRASS r.watershed -s on the same DEM, all on one core.
#   bench/hydrology/chain_vs_grass.sh FOLDER [CORE] [RUNS]
# FOLDER holds dem.rst and seeds.rst (hydrology_bench 6000 FOLDER leaves them there). GRASS is timed
# only when the grass command is installed. Times are wall seconds; nothing is asserted.
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
dir="$(cd "$1" && pwd)"
core="${2:-1}"
runs="${3:-3}"
run="$root/build/bin/gis-run"
export HYDRO_GIS_THREADS=1
now() { date +%s.%N; }
echo "cores $(nproc), load $(cut -d' ' -f1-3 /proc/loadavg)"
for ((k = 1; k <= runs; ++k)); do
  t0=$(now)
  line=""
  for step in "pitremoval dem*filled" "Flow filled*flow*N*N" "Runoff filled*acc*n*none*none*none*none" \
              "watershed filled*wsh*n*seeds*n*n"; do
    s=$(now)
    taskset -c "$core" "$run" --workdir "$dir" ${step%% *} "${step#* }" >/dev/null
    line+=" ${step%% *} $(echo "$(now) - $s" | bc | xargs printf '%.2f')"
  done
  echo "chain $(echo "$(now) - $t0" | bc | xargs printf '%.2f') s:$line"
done
if command -v grass >/dev/null; then
  gisdb="$(mktemp -d)"
  trap 'rm -rf "$gisdb"' EXIT
  grass -c XY -e "$gisdb/loc" >/dev/null 2>&1
  grass "$gisdb/loc/PERMANENT" --exec r.in.gdal -o input="$dir/dem.rst" output=dem >/dev/null 2>&1
  grass "$gisdb/loc/PERMANENT" --exec g.region raster=dem >/dev/null 2>&1
  for ((k = 1; k <= runs; ++k)); do
    s=$(now)
    taskset -c "$core" grass "$gisdb/loc/PERMANENT" --exec r.watershed -s --o elevation=dem accumulation=acc \
      drainage=drain memory=4000 >/dev/null 2>&1
    echo "GRASS r.watershed -s $(echo "$(now) - $s" | bc | xargs printf '%.2f') s"
  done
fi
echo "load $(cut -d' ' -f1-3 /proc/loadavg)"
