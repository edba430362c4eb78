# Sourced by scripts/run and scripts/screenshots: a private X desktop (Xvfb on
# a free display, openbox, the trayer tray host) when there is no display, a
# private session bus when there is none, and a clean-up that ends only the
# processes started here, by process id.
# Sets DISPLAY and DBUS_SESSION_BUS_ADDRESS; fills started_pids.

started_pids=()
xdesktop_runtime_dir=""

xdesktop_stop() {
  local pid
  # Newest first: the tray host and window manager before their server.
  for ((i = ${#started_pids[@]} - 1; i >= 0; i--)); do
    pid="${started_pids[$i]}"
    kill "$pid" 2>/dev/null || true
  done
  for pid in "${started_pids[@]}"; do
    for _ in $(seq 1 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  started_pids=()
  if [ -n "$xdesktop_runtime_dir" ]; then rm -rf "$xdesktop_runtime_dir"; fi
}

# A private runtime folder when the session has none.
xdesktop_runtime() {
  if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
    xdesktop_runtime_dir="$(mktemp -d /tmp/kavra-runtime.XXXXXX)"
    chmod 700 "$xdesktop_runtime_dir"
    export XDG_RUNTIME_DIR="$xdesktop_runtime_dir"
  fi
}

# A session bus of the run's own when the session has none: without one,
# libdbus has dbus-launch (Debian's dbus-x11) start a bus for the display,
# and that bus outlives the run. Returns 0 when it started one.
xdesktop_bus() {
  if [ -n "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then return 1; fi
  if [ -n "${XDG_RUNTIME_DIR:-}" ] && [ -S "$XDG_RUNTIME_DIR/bus" ]; then return 1; fi
  local fifo address=""
  fifo="$(mktemp -u /tmp/kavra-busfd.XXXXXX)"
  mkfifo "$fifo"
  dbus-daemon --session --nofork --nopidfile --print-address=3 3>"$fifo" >/dev/null 2>&1 &
  started_pids+=("$!")
  read -r -t 10 address <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$address" ]; then echo "dbus-daemon did not start" >&2; xdesktop_stop; exit 1; fi
  export DBUS_SESSION_BUS_ADDRESS="$address"
  return 0
}

# xdesktop_start [WIDTHxHEIGHT]: Xvfb + openbox + trayer unless $DISPLAY is set.
# Returns 0 when it started a desktop, 1 when a display was already there.
xdesktop_start() {
  local size="${1:-1280x800}"
  if [ -n "${DISPLAY:-}" ]; then return 1; fi
  local fifo number
  fifo="$(mktemp -u /tmp/kavra-displayfd.XXXXXX)"
  mkfifo "$fifo"
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$fifo" 2>/dev/null &
  started_pids+=("$!")
  read -r -t 10 number <"$fifo" || true
  rm -f "$fifo"
  if [ -z "$number" ]; then echo "Xvfb did not start" >&2; xdesktop_stop; exit 1; fi
  export DISPLAY=":$number"
  openbox >/dev/null 2>&1 &
  started_pids+=("$!")
  for _ in $(seq 1 50); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
  done
  trayer --edge bottom --align right --widthtype request --height 28 --transparent false \
    --tint 0xd8d8d8 --SetDockType true >/dev/null 2>&1 &
  started_pids+=("$!")
  for _ in $(seq 1 50); do
    xprop -root 2>/dev/null | grep -q '_NET_SYSTEM_TRAY_S0\|MANAGER' && break
    xdotool search --class trayer >/dev/null 2>&1 && break
    sleep 0.1
  done
  return 0
}
