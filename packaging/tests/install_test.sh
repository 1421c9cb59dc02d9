#!/usr/bin/env bash
# install_test.sh CMAKE BUILD_DIR WORK_DIR BINDIR LIBDIR DATADIR PROGRAM
# Installs the build into a prefix under WORK_DIR (a path with a blank, "#" and "%"), checks
# the layout, then starts the installed PROGRAM (TQZelkaVRP or Hovlek) offscreen in a
# registry of its own: it must register the installed servers, load its object model and the
# message log from the installation (and nothing from the build tree) and take the grids'
# column layouts from its installed layout file.
set -euo pipefail
cmake=$1 build=$2 work=$3 bindir=$4 libdir=$5 datadir=$6 program=$7

fail() {
  echo "install test ($program): $*" >&2
  exit 1
}

# What each program needs beside the shared files: its model, engine, timing file and
# layout file, its desktop entry and icon, and the registry key its grid layouts go under.
case "$program" in
  TQZelkaVRP)
    model=libTQZelkaD.so engine=libTQZelkaCommMgr.so timing=TQZelkaCommMgr.cfg layout=ZlkGrid.reg
    entry=tqzelkavrp icon=tqzelkavrp grid_key='T&Q\Zelka VRP\Zelka VRP\Grid\TranSetupGrid'
    extra=("$libdir/zelka.xml" "$libdir/libTQZelkaTables.so")
    ;;
  Hovlek)
    model=libtqrv40data.so engine=libTQRv40Comm.so timing=TQRv40Comm.cfg layout=HovlekGrid.reg
    entry=hovlek icon=hovlek grid_key='T&Q\Hovlek\Grid\TranSetupGrid'
    extra=()
    ;;
  *) fail "unknown program" ;;
esac

rm -rf "$work"
mkdir -p "$work"
prefix="$work/prefix #1 %x"
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" || {
  cat "$work/install.log" >&2
  fail "cmake --install failed"
}

for file in \
  "$bindir/$program" "$bindir/regsvr" "$bindir/ampsim" "$bindir/$timing" "$bindir/$layout" \
  "$libdir/$model" "$libdir/$engine" "$libdir/libTQMessageLog.so" \
  "$libdir/libtq_com.so" "$libdir/libtq_registry.so" "$libdir/libtq_xml.so" "${extra[@]}" \
  "$datadir/applications/$entry.desktop" "$datadir/icons/hicolor/scalable/apps/$icon.svg" \
  "$datadir/applications/tqzelkavrp.desktop"; do
  [ -f "$prefix/$file" ] || fail "$file is not installed"
done
for tool in "$program" regsvr ampsim; do
  [ -x "$prefix/$bindir/$tool" ] || fail "$tool is not executable"
done

desktop="$prefix/$datadir/applications/$entry.desktop"
# The blank is quoted, the percent sign doubled.
grep -qxF "Exec=\"$prefix/$bindir/$program\"" "$desktop" &&
  fail "the desktop entry's Exec keeps a single percent sign"
grep -qxF "Exec=\"${prefix//%/%%}/$bindir/$program\"" "$desktop" ||
  fail "the desktop entry does not start the installed program: $(grep ^Exec "$desktop")"
grep -qxF "TryExec=$prefix/$bindir/$program" "$desktop" ||
  fail "the desktop entry's TryExec is not the installed program: $(grep ^TryExec "$desktop")"
grep -qxF "Icon=$icon" "$desktop" || fail "the desktop entry names another icon"

# The installed tools find their libraries in the installation, and so does the engine (which
# the second model loads only when a port opens).
"$prefix/$bindir/ampsim" --help >/dev/null 2>&1 || fail "the installed ampsim does not run"
if ldd "$prefix/$libdir/$engine" | grep -F "not found" >&2; then
  fail "$engine misses libraries"
fi

home="$work/home"
mkdir -p "$home/registry" "$home/dev" "$home/state" "$home/data" "$home/config"
# The single-instance socket's path must stay short: the runtime folder is a private one of
# the system's temporary folder.
runtime=$(mktemp -d)
export TQ_REGISTRY_DIR="$home/registry" TQ_DEV_DIR="$home/dev" TQ_SYS_TTY_DIR="$home/dev"
export TQ_STATE_DIR="$home/state" TQ_DATA_DIR="$home/data" XDG_RUNTIME_DIR="$runtime"
export XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen
unset TQ_CONFIG_DIR

"$prefix/$bindir/$program" >"$work/program.out" 2>&1 &
pid=$!
trap 'kill -TERM $pid 2>/dev/null || true; wait $pid 2>/dev/null || true; rm -rf "$runtime"' EXIT

registered() {
  grep -qF "$1" "$home/registry/HKEY_CLASSES_ROOT.reg" 2>/dev/null
}
grids() {
  grep -qF "$grid_key" "$home/registry/HKEY_CURRENT_USER.reg" 2>/dev/null
}
loaded() {
  grep -qF "$prefix/$libdir/$model" "/proc/$pid/maps" 2>/dev/null &&
    grep -qF "$prefix/$libdir/libTQMessageLog.so" "/proc/$pid/maps" 2>/dev/null
}
# The program waits in its port choice once it has started; a missing library ends it.
for _ in $(seq 600); do
  kill -0 "$pid" 2>/dev/null || {
    cat "$work/program.out" >&2
    fail "the installed program ended at start-up"
  }
  if registered "$prefix/$libdir/$model" &&
    registered "$prefix/$libdir/libTQMessageLog.so" && loaded && grids; then
    break
  fi
  sleep 0.1
done
registered "$prefix/$libdir/$model" || fail "the object model is not registered"
registered "$prefix/$libdir/libTQMessageLog.so" || fail "the message log is not registered"
loaded || fail "the program did not load the installed object model and message log"
if grep -F "$build/bin/" "/proc/$pid/maps" >&2; then
  fail "the installed program loaded a library of the build tree"
fi
grids || fail "the grids' column layouts did not come from the installed layout file"
kill -0 "$pid" 2>/dev/null || fail "the installed program ended"
echo "install test ($program): $prefix laid out; the program registered and loaded its"
echo "servers and took the grid layouts from its installed file"
