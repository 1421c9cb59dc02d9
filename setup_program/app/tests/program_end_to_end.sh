#!/usr/bin/env bash
# program_end_to_end.sh BIN_DIR WORK_DIR
# The program against a simulated chain of three amplifiers in a process of its own, on a
# pseudo-terminal, offscreen: the port chosen, the amplifiers in the port tree and the grids,
# a cable length changed, sent and acknowledged, a setup file saved and reopened; the pictures
# of each step stay in WORK_DIR.
set -euo pipefail
bin=$1 work=$2

# shellcheck source=scripts/demo_chain.sh
. "$(dirname "$0")/../../../scripts/demo_chain.sh"
# shellcheck source=test_support/line_timeouts.sh
. "$(dirname "$0")/../../../test_support/line_timeouts.sh"

private_home "$work"
wide_line_timeouts "$work" "$bin/TQZelkaCommMgr.cfg" echotimeout=1000 querytimeout=3000
trap end_chain EXIT
# The log is there before the simulator's shell opens it: the wait for its port line read it
# at once and ended the test when the shell was slower (start_ampsim does not make it first).
: >"$work/ampsim.out"
start_ampsim "$bin" "$work/ampsim.out" --amps 3 --channels CC1,P1

"$bin/zelka_vrp_demo" "$port" --screenshots "$work/shots" | tee "$work/program.out"
grep -qx "3 amplifiers with 6 channels found" "$work/program.out"
grep -qx "setup file reopened with 3 data sets" "$work/program.out"
[ -s "$work/shots/demo setup #1 %x.zlk" ] || { echo "no setup file" >&2; exit 1; }
for shot in 1-filled 2-changed 3-acknowledged 4-reopened; do
  [ -s "$work/shots/$shot.png" ] || { echo "no picture $shot" >&2; exit 1; }
done
