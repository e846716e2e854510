#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for SECONDS:
#   scripts/fuzz.sh [SECONDS] [TARGET...]     (default 5 s, every target)
# Each starts from the seeds in fuzz/corpus/TARGET and keeps what it finds
# in build/fuzz/corpus/TARGET; a crashing input lands in build/fuzz/findings.
# Prints each target's executions per second and coverage; fails on a finding.
# The targets feed their inputs over loopback connections, so each runs in
# a private network namespace of its own.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
seconds=${1:-5}
[ $# -gt 0 ] && shift
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(command_decoder board_message_decoder compact_decoder cell_record client_handler
  board_reader connect_reply extension_lines replay_file game_list)

# Quiet unless the build fails.
build_log=$(mktemp)
if ! scripts/build.sh build/fuzz -DCMAKE_CXX_COMPILER=clang++ -DHEXMARCH_FUZZ=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHEXMARCH_WERROR=ON >"$build_log" 2>&1; then
  cat "$build_log"; rm -f "$build_log"; exit 1
fi
rm -f "$build_log"

# The largest input each target takes: the board reader needs a whole board.
max_len() {
  case "$1" in
    board_reader | board_message_decoder | compact_decoder) echo 100000 ;;
    replay_file) echo 200000 ;;
    connect_reply) echo 1024 ;;
    cell_record) echo 65 ;;
    *) echo 4096 ;;
  esac
}

mkdir -p build/fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
# Each input reaches its target over a loopback connection, and each closed
# connection holds its port for a minute: a long run goes in pieces of at
# most this many seconds, each in a private network of its own with the
# whole port range.
piece=20
for target in "${targets[@]}"; do
  work=build/fuzz/corpus/$target
  log=build/fuzz/$target.log
  mkdir -p "$work"
  : >"$log"
  left=$seconds runs=0 done_line= found=0
  while [ "$left" -gt 0 ]; do
    this=$((left < piece ? left : piece))
    left=$((left - this))
    if ! unshare -rn sh -c 'ip link set lo up && echo "1024 65535" >/proc/sys/net/ipv4/ip_local_port_range &&
        exec "$0" "$@"' \
        build/fuzz/fuzz/fuzz_"$target" -max_total_time="$this" -max_len="$(max_len "$target")" \
        -timeout=10 -rss_limit_mb=2048 -dict=fuzz/words.dict -print_final_stats=1 \
        -artifact_prefix=build/fuzz/findings/"$target"- "$work" fuzz/corpus/"$target" >>"$log" 2>&1; then
      found=1
      break
    fi
    done_line=$(grep -E '^#[0-9]+[[:space:]]+DONE' "$log" | tail -1 || true)
    runs=$((runs + $(echo "${done_line:-#0}" | sed -E 's/^#([0-9]+).*/\1/')))
  done
  if [ "$found" = 0 ]; then
    echo "fuzz $target ${seconds}s: $runs runs, $((runs / seconds)) exec/s; last: ${done_line:-no summary (see $log)}"
  else
    echo "fuzz $target: FINDING (see $log and build/fuzz/findings)"
    grep -E 'ERROR|SUMMARY|runtime error' "$log" | head -5 || true
    status=1
  fi
done
exit $status
