#!/usr/bin/env bash
# scripts/run without a display or a session bus, ended by Ctrl+C (SIGINT to
# the script), leaves no process of the run behind, and gives Kavra a bus of
# the run's own rather than leaving libdbus to have dbus-launch (Debian's
# dbus-x11) start one for the display.
# The run's set-up and build are stood in for: it runs this build's kavra.
# Usage: run_cleanup_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src="$1"
build="$2"
if [ ! -x /usr/bin/dbus-launch ]; then
  echo "SKIP: dbus-launch is not installed (Debian package dbus-x11): nothing would start a bus by itself"
  exit 77
fi
for program in Xvfb openbox trayer xdotool dbus-daemon; do
  command -v "$program" >/dev/null || { echo "$program is not installed (scripts/setup installs it)"; exit 1; }
done

scratch="$(mktemp -d /tmp/kavra-run-test.XXXXXX)"
# Every process of the run inherits it, whoever its parent becomes.
marker="kavra-run-test-$$-$RANDOM"
run_pid=""

# "pid name" of each process that carries the run's marker.
leftovers() {
  local environ pid
  for environ in /proc/[0-9]*/environ; do
    pid="${environ#/proc/}"
    pid="${pid%/environ}"
    if { tr '\0' '\n' <"$environ"; } 2>/dev/null | grep -qx "KAVRA_RUN_TEST_MARKER=$marker"; then
      echo "$pid $(cat "/proc/$pid/comm" 2>/dev/null)"
    fi
  done
}

cleanup() {
  local pid name
  if [ -n "$run_pid" ] && kill -0 "$run_pid" 2>/dev/null; then kill "$run_pid" 2>/dev/null || true; fi
  # What a failing run left: each by its own id.
  while read -r pid name; do
    [ -n "$pid" ] && [ "$pid" -gt 0 ] && kill "$pid" 2>/dev/null || true
  done < <(leftovers)
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/root/scripts" "$scratch/bin" "$scratch/home"
cp -r "$src/scripts/run" "$src/scripts/lib" "$scratch/root/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$scratch/root/scripts/setup"
printf '#!/bin/sh\nexit 0\n' >"$scratch/bin/cmake"
chmod +x "$scratch/root/scripts/setup" "$scratch/bin/cmake"

# Job control: a command put in the background otherwise ignores SIGINT,
# which a shell cannot then trap; at a terminal the run has it.
set -m
# The tests' offscreen platform is theirs, not the run's.
env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM \
  HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" XDG_DATA_HOME="$scratch/home/.local/share" \
  PATH="$scratch/bin:$PATH" KAVRA_RUN_BUILD_DIR="$build" KAVRA_RUN_TEST_MARKER="$marker" \
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}:detect_leaks=0" \
  bash "$scratch/root/scripts/run" >"$scratch/run.log" 2>&1 &
run_pid=$!
set +m

display=""
for _ in $(seq 1 300); do
  display="$(sed -n 's/^kavra: no display, running on Xvfb \(:[0-9]*\).*/\1/p' "$scratch/run.log")"
  [ -n "$display" ] && break
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$display" ] || { echo "the run did not start its display:"; cat "$scratch/run.log"; exit 1; }
# Mapped once the desktop's services, the session bus's use among them, are made.
shown=""
for _ in $(seq 1 1200); do
  if DISPLAY="$display" xdotool search --onlyvisible --name "Kavra" >/dev/null 2>&1; then shown=1; break; fi
  kill -0 "$run_pid" 2>/dev/null || break
  sleep 0.1
done
[ -n "$shown" ] || { echo "Kavra's window did not show:"; cat "$scratch/run.log"; exit 1; }
running="$(leftovers | awk '{print $2}' | sort | tr '\n' ' ')"
echo "while running: $running"
# The run's bus is its own, ended by the run: none that dbus-launch started
# for the display, whose end is the display's and not the run's.
if [[ " $running " == *" dbus-launch "* ]]; then
  echo "the run left Kavra to start a session bus through dbus-launch"
  exit 1
fi

kill -INT "$run_pid"
ended=""
for _ in $(seq 1 300); do
  kill -0 "$run_pid" 2>/dev/null || { ended=1; break; }
  sleep 0.1
done
[ -n "$ended" ] || { echo "the run did not end within 30 s of Ctrl+C"; exit 1; }
wait "$run_pid" || true
run_pid=""

left=""
for _ in $(seq 1 100); do
  left="$(leftovers)"
  [ -z "$left" ] && break
  sleep 0.1
done
if [ -n "$left" ]; then
  echo "left running 10 s after Ctrl+C:"
  echo "$left"
  exit 1
fi
echo "nothing of the run is left after Ctrl+C"
