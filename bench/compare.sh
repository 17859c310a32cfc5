#!/usr/bin/env bash
# Runs Tressel's benchmarks side by side with the command-line tools that do the
# same work, in one run on the same fixtures, and prints medians and ratios.
#
#   bash bench/compare.sh [BUILD_DIR]     (default: build/default; RUNS=5)
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/default}")
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tressel-compare-XXXXXX")
trap 'rm -rf "$work"' EXIT
export TRESSEL_BENCH_DIR=$work

# Median of the numbers on standard input, one per line.
median() { sort -n | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# Milliseconds that one run of the command takes.
time_ms() {
  local start end
  sync
  start=$(date +%s%N)
  "$@" >/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

# Median milliseconds of RUNS runs of the command.
median_ms() {
  local i
  for ((i = 0; i < runs; i++)); do time_ms "$@"; done | median
}

# Median real time in milliseconds of each benchmark in a Google Benchmark JSON file.
benchmark_medians() {
  python3 - "$1" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") == "median":
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[b["time_unit"]]
        print(b["run_name"], b["real_time"] * scale)
PY
}

run_benchmark() {  # NAME BINARY [ARGS...]: writes $work/NAME.json
  local name=$1 binary=$2
  shift 2
  "$binary" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
    --benchmark_format=json "$@" >"$work/$name.json"
}

row() {  # LABEL MS REFERENCE_MS
  awk -v label="$1" -v ms="$2" -v ref="$3" \
    'BEGIN {printf "  %-46s %10.1f ms   %6.2fx\n", label, ms, (ref > 0 ? ms / ref : 0)}'
}

section_copy() {
  echo "== Block copy (ratios against the raw 8194-byte loop) =="
  run_benchmark copy "$build/bench/copy_bench"
  local medians big_engine big_raw small_engine small_raw cp_big find_cp
  medians=$(benchmark_medians "$work/copy.json")
  big_engine=$(awk '/BM_CopyFile256MiB/ {print $2}' <<<"$medians")
  big_raw=$(awk '/BM_RawLoop256MiB/ {print $2}' <<<"$medians")
  small_engine=$(awk '/BM_CopyRun10x1110/ {print $2}' <<<"$medians")
  small_raw=$(awk '/BM_RawLoop10x1110/ {print $2}' <<<"$medians")

  cp_big=$(median_ms cp "$work/big-256MiB.bin" "$work/cp-copy.bin")
  find_cp=$(median_ms find "$work/tree-10x3" -mindepth 1 -type d \
    -exec cp "$work"/small-sources/source-{0,1,2,3,4,5,6,7,8,9}.dat {} \;)

  echo " 256 MiB page-cached file:"
  row "raw 8194-byte loop" "$big_raw" "$big_raw"
  row "CopyFile" "$big_engine" "$big_raw"
  row "cp" "$cp_big" "$big_raw"
  echo " 10 files of 4 KiB into 1,110 folders:"
  row "raw open/read/write/close loop" "$small_raw" "$small_raw"
  row "copy run" "$small_engine" "$small_raw"
  row "find -exec cp" "$find_cp" "$small_raw"
  awk -v e="$small_engine" -v f="$find_cp" 'BEGIN {printf "  copy run is %.1fx faster than find -exec cp\n", f / e}'
}

# Peak resident memory in KiB of one run of the command, output thrown away.
peak_kib() {
  /usr/bin/time -f %M -o "$work/peak.txt" "$@" >/dev/null
  cat "$work/peak.txt"
}

section_listing() {
  echo "== Folder listing: 111,110 visible folders (fanout 10, depth 5, hidden subtrees) =="
  run_benchmark listing "$build/bench/listing_bench"
  local medians collect raw collect_only raw_only tree tool find_ms list_ms find_n list_n
  medians=$(benchmark_medians "$work/listing.json")
  collect=$(awk '$1 == "BM_CollectSubfolders/real_time" {print $2}' <<<"$medians")
  raw=$(awk '$1 == "BM_RawWalk/real_time" {print $2}' <<<"$medians")
  collect_only=$(awk '$1 == "BM_CollectSubfoldersCountOnly/real_time" {print $2}' <<<"$medians")
  raw_only=$(awk '$1 == "BM_RawWalkCountOnly/real_time" {print $2}' <<<"$medians")

  tree="$work/listing-tree-10x5"
  tool="$build/src/cli/tressel-copy"
  local find_line=(find "$tree" -mindepth 1 -name '.*' -prune -o -type d -print)
  find_n=$("${find_line[@]}" | wc -l)
  list_n=$("$tool" --list "$tree" | wc -l)
  if [[ $find_n != "$list_n" ]]; then
    echo "  the find line lists $find_n folders, tressel-copy --list $list_n" >&2
    return 1
  fi
  find_ms=$(median_ms "${find_line[@]}")
  list_ms=$(median_ms "$tool" --list "$tree")

  echo " in one process, into the in-memory list (ratios against the raw walk):"
  row "raw pre-order opendir/readdir walk" "$raw" "$raw"
  row "CollectSubfolders" "$collect" "$raw"
  echo " walk alone, entries counted and dropped:"
  row "raw walk" "$raw_only" "$raw_only"
  row "CollectSubfolders" "$collect_only" "$raw_only"
  echo " whole processes, output to /dev/null (ratios against tressel-copy --list):"
  row "tressel-copy --list" "$list_ms" "$list_ms"
  row "find -name '.*' -prune -o -type d -print" "$find_ms" "$list_ms"
  awk -v c="$collect" -v l="$list_ms" -v f="$find_ms" 'BEGIN {
    printf "  find takes %.2fx the time of CollectSubfolders and %.2fx that of tressel-copy --list\n",
      f / c, f / l}'

  local text_kib find_kib list_kib
  text_kib=$(("$("$tool" --list "$tree" | wc -c)" / 1024))
  find_kib=$(peak_kib "${find_line[@]}")
  list_kib=$(peak_kib "$tool" --list "$tree")
  echo " peak memory (listed text: $text_kib KiB):"
  python3 - "$work/listing.json" <<'PY'
import json, sys
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b["run_name"].startswith("BM_CollectSubfoldersPeakMemory") and b.get("aggregate_name") == "median":
        print("  %-46s %10.0f KiB   %6.2fx the text (process baseline %.0f KiB not counted)"
              % ("CollectSubfolders into the in-memory list", b["peak_KiB"], b["peak_per_text"],
                 b["baseline_KiB"]))
PY
  printf "  %-46s %10d KiB   (whole process)\n" "tressel-copy --list" "$list_kib"
  printf "  %-46s %10d KiB   (whole process)\n" "find" "$find_kib"
}

section_copy
section_listing
