#!/usr/bin/env bash
# The X server that the in-process window tests share: they send it no
# input, so each can run beside the others on one server, which saves every
# one of them starting a server of its own.
#   shared_display.sh start FILE   starts it; FILE holds its display number and process
#   shared_display.sh stop FILE    stops it
set -euo pipefail
action=$1
file=$2

stop() {
  if [ -s "$file" ]; then
    local pid
    read -r _ pid <"$file"
    # Only the server it started: the process may have gone, and its number
    # been given to another.
    if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
      kill "$pid"
    fi
  fi
  rm -f "$file"
}

case $action in
start)
  stop
  ready=$(mktemp)
  trap 'rm -f "$ready"' EXIT
  # 96 dpi: the resolution the window's design is drawn at. A session of its
  # own, so that it outlives this script until stop.
  setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -dpi 96 -nolisten tcp -noreset \
    3>"$ready" </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 100); do
    if grep -q '^[0-9][0-9]*$' "$ready"; then
      echo "$(cat "$ready") $pid" >"$file"
      echo "display :$(cat "$ready") (Xvfb $pid)"
      exit 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then
      break
    fi
    sleep 0.1
  done
  kill "$pid" 2>/dev/null || true
  echo "Xvfb did not start within ten seconds" >&2
  exit 1
  ;;
stop)
  stop
  ;;
*)
  echo "usage: $0 start|stop FILE" >&2
  exit 2
  ;;
esac
