# shellcheck shell=bash
# Sourced by the tests that run a program against the simulator in a process of its own.

# wide_line_timeouts WORK SHIPPED KEY=VALUE...: the shipped timing file SHIPPED copied into
# WORK/config with the given settings in place of its own, and TQ_CONFIG_DIR set to that
# folder. The shipped time-outs are a real chain's (an echo within 100 ms); a loaded machine
# can hold the simulator longer, and a lost answer leaves an amplifier unfound or unread.
wide_line_timeouts() {
  local work=$1 shipped=$2 setting
  shift 2
  mkdir -p "$work/config"
  local edits=()
  for setting in "$@"; do
    edits+=(-e "s/^${setting%%=*}=.*/$setting/")
  done
  sed "${edits[@]}" "$shipped" >"$work/config/$(basename "$shipped")"
  for setting in "$@"; do
    grep -qx "$setting" "$work/config/$(basename "$shipped")" || {
      echo "$shipped has no setting ${setting%%=*}" >&2
      return 1
    }
  done
  export TQ_CONFIG_DIR="$work/config"
}
