#!/bin/sh
# Paired load test of the HTTP libraries weighed for gorimon-server: each
# serves the same tiny JSON answer on loopback with 2 threads, and wrk asks
# it from 200 connections for DURATION seconds; the libraries take turns,
# ROUNDS times, so the machine's changing load falls on each alike.
#   bench/http_pick/pick.sh [ROUNDS] [DURATION]
set -eu
here=$(cd "$(dirname "$0")" && pwd)
rounds=${1:-5}
duration=${2:-5}
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -O2 -std=c++20 "$here/mhd.cpp" -o "$out/mhd" -lmicrohttpd
g++ -O2 -std=c++20 "$here/httplib.cpp" -o "$out/httplib" $(pkg-config --cflags --libs cpp-httplib) -lpthread
g++ -O2 -std=c++20 "$here/beast.cpp" -o "$out/beast" -lpthread
free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
for r in $(seq "$rounds"); do
  for lib in mhd httplib beast; do
    port=$(free_port)
    "$out/$lib" "$port" 2 >"$out/ready" &
    pid=$!
    while ! grep -q ready "$out/ready"; do sleep 0.05; done
    wrk -t2 -c200 -d"${duration}s" --latency "http://127.0.0.1:$port/api/health" >"$out/wrk" 2>&1 || true
    rss=$(awk '/VmHWM/ {print $2}' /proc/$pid/status)
    kill "$pid"; wait "$pid" 2>/dev/null || true
    rps=$(awk '/Requests\/sec/ {print $2}' "$out/wrk")
    p99=$(awk '$1 == "99%" {print $2}' "$out/wrk")
    errors=$(grep -E 'Socket errors|Non-2xx' "$out/wrk" | tr -s ' ' | tr '\n' ' ')
    echo "round $r $lib requests/s $rps p99 $p99 peak-rss-kB $rss $errors"
  done
done
