#!/usr/bin/env bash
# program_end_to_end.sh BIN_DIR WORK_DIR
# Hovlek against the simulated demonstration chain of three sixteen-channel amplifiers in a
# process of its own, on a pseudo-terminal, offscreen: the port chosen, the amplifiers found,
# read and identified, shown in the port tree and both grids, the grid copied as text, a gain
# changed, sent with F5 and acknowledged; the pictures of each step stay in WORK_DIR.
set -euo pipefail
bin=$1 work=$2

rm -rf "$work"
mkdir -p "$work/registry" "$work/state" "$work/data" "$work/dev" "$work/shots"
# The single-instance socket's path must stay short: the runtime folder is a private one of
# the system's temporary folder.
runtime=$(mktemp -d)
export TQ_REGISTRY_DIR="$work/registry" TQ_STATE_DIR="$work/state" TQ_DATA_DIR="$work/data"
export TQ_DEV_DIR="$work/dev" TQ_SYS_TTY_DIR="$work/dev" XDG_RUNTIME_DIR="$runtime"
export QT_QPA_PLATFORM=offscreen

"$bin/ampsim" --family rv40 --demo >"$work/ampsim.out" 2>&1 &
sim_pid=$!
trap 'kill -TERM $sim_pid 2>/dev/null || true; wait $sim_pid 2>/dev/null || true; rm -rf "$runtime"' EXIT

port=""
for _ in $(seq 600); do
  port=$(sed -n 's/^port COM\([0-9]*\).*/\1/p' "$work/ampsim.out")
  [ -n "$port" ] && break
  kill -0 "$sim_pid" 2>/dev/null || { cat "$work/ampsim.out" >&2; exit 1; }
  sleep 0.1
done
[ -n "$port" ] || { echo "ampsim did not start" >&2; exit 1; }

"$bin/hovlek_demo" "$port" --screenshots "$work/shots" | tee "$work/program.out"
grep -qx "3 amplifiers with 48 channels found" "$work/program.out"
grep -qx "0 operations pending" "$work/program.out"
grep -qx "copy grid gave 48 rows, the first \"COM$port - 1 - 1000001\"" "$work/program.out"
grep -qx "change sent with F5 and acknowledged" "$work/program.out"
for shot in 1-filled grid-1 grid-2 2-changed 3-acknowledged; do
  [ -s "$work/shots/$shot.png" ] || { echo "no picture $shot" >&2; exit 1; }
done
