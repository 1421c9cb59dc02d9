#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR WORK_DIR BINDIR LIBDIR DATADIR
# Installs the build into a prefix under WORK_DIR (a path with a blank, "#" and "%"), checks
# the layout, then starts the installed program offscreen in a registry of its own: it must
# register the installed servers, load them from the installation and take the grids' column
# layouts from the installed layout file.
set -euo pipefail
cmake=$1 build=$2 work=$3 bindir=$4 libdir=$5 datadir=$6

fail() {
  echo "install test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix #1 %x"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

for file in \
  "$bindir/TQZelkaVRP" "$bindir/regsvr" "$bindir/ampsim" \
  "$bindir/TQZelkaCommMgr.cfg" "$bindir/TQRv40Comm.cfg" "$bindir/ZlkGrid.reg" \
  "$libdir/libTQZelkaD.so" "$libdir/zelka.xml" "$libdir/libTQMessageLog.so" \
  "$libdir/libTQZelkaCommMgr.so" "$libdir/libTQRv40Comm.so" \
  "$libdir/libtq_com.so" "$libdir/libtq_registry.so" "$libdir/libtq_xml.so" \
  "$datadir/applications/tqzelkavrp.desktop" \
  "$datadir/icons/hicolor/scalable/apps/tqzelkavrp.svg"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for program in TQZelkaVRP regsvr ampsim; do
  [ -x "$prefix/$bindir/$program" ] || fail "$program is not executable"
done

desktop="$prefix/$datadir/applications/tqzelkavrp.desktop"
# The blank is quoted, the percent sign doubled.
grep -qxF "Exec=\"$prefix/$bindir/TQZelkaVRP\"" "$desktop" &&
  fail "the desktop entry's Exec keeps a single percent sign"
grep -qxF "Exec=\"${prefix//%/%%}/$bindir/TQZelkaVRP\"" "$desktop" ||
  fail "the desktop entry does not start the installed program: $(grep ^Exec "$desktop")"
grep -qxF "Icon=tqzelkavrp" "$desktop" || fail "the desktop entry names another icon"

# The installed tools find their libraries in the installation.
"$prefix/$bindir/ampsim" --help >/dev/null 2>&1 || fail "the installed ampsim does not run"

home="$work/home"
mkdir -p "$home/registry" "$home/dev" "$home/state" "$home/data" "$home/config"
# The single-instance socket's path must stay short: the runtime folder is a private one of
# the system's temporary folder.
runtime=$(mktemp -d)
export TQ_REGISTRY_DIR="$home/registry" TQ_DEV_DIR="$home/dev" TQ_SYS_TTY_DIR="$home/dev"
export TQ_STATE_DIR="$home/state" TQ_DATA_DIR="$home/data" XDG_RUNTIME_DIR="$runtime"
export XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen
unset TQ_CONFIG_DIR

"$prefix/$bindir/TQZelkaVRP" >"$work/program.out" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$runtime"' EXIT

registered() {
  grep -qF "$1" "$home/registry/HKEY_CLASSES_ROOT.reg" 2>/dev/null
}
grids() {
  grep -qF 'TranSetupGrid' "$home/registry/HKEY_CURRENT_USER.reg" 2>/dev/null
}
loaded() {
  grep -qF "$prefix/$libdir/libTQZelkaD.so" "/proc/$pid/maps" 2>/dev/null
}
# The program waits in its port choice once it has started; a missing library ends it.
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || {
    cat "$work/program.out" >&2
    fail "the installed program ended at start-up"
  }
  if registered "$prefix/$libdir/libTQZelkaD.so" &&
    registered "$prefix/$libdir/libTQMessageLog.so" && loaded && grids; then
    break
  fi
  sleep 0.1
done
registered "$prefix/$libdir/libTQZelkaD.so" || fail "the object model is not registered"
registered "$prefix/$libdir/libTQMessageLog.so" || fail "the message log is not registered"
loaded || fail "the program did not load the installed object model"
grids || fail "the grids' column layouts did not come from the installed layout file"
kill -0 "$pid" 2>/dev/null || fail "the installed program ended"
echo "install test: $prefix laid out; the program registered and loaded its servers and took"
echo "the grid layouts from its installed file"
