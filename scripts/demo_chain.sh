# shellcheck shell=bash
# Sourced by the demo and by the tests that run a demo opener against the simulator.

# private_home WORK: a fresh WORK with the registry, the engines' files and the device folder
# of its own, a private runtime folder (the single-instance socket's path must stay short, so
# it lies in the system's temporary folder, in runtime) and the offscreen platform.
private_home() {
  local work=$1
  rm -rf "$work"
  mkdir -p "$work/registry" "$work/state" "$work/data" "$work/dev" "$work/shots"
  runtime=$(mktemp -d)
  export TQ_REGISTRY_DIR="$work/registry" TQ_STATE_DIR="$work/state" TQ_DATA_DIR="$work/data"
  export TQ_DEV_DIR="$work/dev" TQ_SYS_TTY_DIR="$work/dev" XDG_RUNTIME_DIR="$runtime"
  export QT_QPA_PLATFORM=offscreen
}

# start_ampsim BIN_DIR LOG [ARGUMENTS...]: starts the simulator in the background with the
# arguments, sets sim_pid, waits (at most a minute) for the port it serves and sets port to its
# number; it prints why and returns 1 when the simulator ends or names no port.
start_ampsim() {
  local bin=$1 log=$2
  shift 2
  # The log exists before it is read, whenever the background start gets to open it.
  : >"$log"
  "$bin/ampsim" "$@" >>"$log" 2>&1 &
  sim_pid=$!
  port=""
  for _ in $(seq 600); do
    port=$(sed -n 's/^port COM\([0-9]*\).*/\1/p' "$log")
    [ -n "$port" ] && return 0
    kill -0 "$sim_pid" 2>/dev/null || {
      cat "$log" >&2
      return 1
    }
    sleep 0.1
  done
  echo "ampsim names no port" >&2
  return 1
}

# end_chain: the simulator stopped and the runtime folder gone (for an EXIT trap).
end_chain() {
  if [ -n "${sim_pid:-}" ]; then
    kill -TERM "$sim_pid" 2>/dev/null || true
    wait "$sim_pid" 2>/dev/null || true
  fi
  [ -z "${runtime:-}" ] || rm -rf "$runtime"
}
