#!/usr/bin/env bash
# program_end_to_end.sh BIN_DIR WORK_DIR
# Hovlek against the simulated demonstration chain of three sixteen-channel amplifiers in a
# process of its own, on a pseudo-terminal, offscreen: the port chosen, the amplifiers found,
# read and identified, shown in the port tree and both grids, the grid copied as text, a gain
# changed, sent with F5 and acknowledged; the pictures of each step stay in WORK_DIR.
set -euo pipefail
bin=$1 work=$2

# shellcheck source=scripts/demo_chain.sh
. "$(dirname "$0")/../../../scripts/demo_chain.sh"
# shellcheck source=test_support/line_timeouts.sh
. "$(dirname "$0")/../../../test_support/line_timeouts.sh"

private_home "$work"
wide_line_timeouts "$work" "$bin/TQRv40Comm.cfg" echotimeout=1000 querytimeout=5000 \
  querytimeoutshort=2000
trap end_chain EXIT
# The log is there before the simulator's shell opens it: the wait for its port line read it
# at once and ended the test when the shell was slower (start_ampsim does not make it first).
: >"$work/ampsim.out"
start_ampsim "$bin" "$work/ampsim.out" --family rv40 --demo

"$bin/hovlek_demo" "$port" --screenshots "$work/shots" | tee "$work/program.out"
grep -qx "3 amplifiers with 48 channels found" "$work/program.out"
grep -qx "0 operations pending" "$work/program.out"
grep -qx "copy grid gave 48 rows, the first \"COM$port - 1 - 1000001\"" "$work/program.out"
grep -qx "change sent with F5 and acknowledged" "$work/program.out"
for shot in 1-filled grid-1 grid-2 2-changed 3-acknowledged; do
  [ -s "$work/shots/$shot.png" ] || { echo "no picture $shot" >&2; exit 1; }
done
