#!/usr/bin/env bash
# The serving benchmark, run by hand:
#   1. the idle nurv-server's resident memory (goal: under 50 MB), against a
#      throwaway PostgreSQL;
#   2. http_bench: requests per second and p99 latency through the whole HTTP
#      chain against a bare Beast server (goal: at least 60 %).
# Arguments go to http_bench (seconds per run, wrk threads).
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DNURV_BENCH=ON >/dev/null
cmake --build build-release --target nurv-server http_bench

pg_dir=$(mktemp -d /tmp/nurv-pg.XXXXXX)
log=$(mktemp /tmp/nurv-bench-server.XXXXXX)
server=
cleanup() {
  [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null || true
  bash scripts/pg stop "$pg_dir"
  rm -f "$log"
}
trap cleanup EXIT
dsn=$(bash scripts/pg start "$pg_dir")
pg_port=$(sed -n 's/.*port=\([0-9]*\).*/\1/p' <<<"$dsn")
http_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')

NURV_BOOT_POSTGRES_NURV_ADDR="127.0.0.1:$pg_port" NURV_BOOT_POSTGRES_NURV_USER=postgres \
  NURV_BOOT_GIN_NURV_PORT="$http_port" NURV_BOOT_CONFIG_NURV_CONTENT_CRYPTOTOKEN="$(openssl rand -hex 16)" \
  build-release/src/server/nurv-server >"$log" 2>&1 &
server=$!
for _ in $(seq 1 300); do
  grep -q "Nurv is ready" "$log" && break
  kill -0 "$server" 2>/dev/null || { cat "$log" >&2; exit 1; }
  sleep 0.1
done
sleep 3  # settle: pools opened, first heartbeat written
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$server/status")
awk -v kb="$rss_kb" 'BEGIN { printf "idle nurv-server RSS: %.1f MB (goal: under 50 MB)\n\n", kb / 1024 }'
kill -TERM "$server"
wait "$server" || true
server=

build-release/bench/http_bench "$@"
