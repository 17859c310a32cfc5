#!/usr/bin/env bash
# Runs Tressel's benchmarks side by side with the command-line tools that do the
# same work, in one run on the same fixtures, and prints medians and ratios.
#
#   bash bench/compare.sh [BUILD_DIR [SECTION...]]
#     BUILD_DIR defaults to build/default; SECTION is copy, listing, chains, cli or
#     jobs (default: all five); RUNS=5 repetitions. The chains' 200,000 folders are made once and
#     kept in CHAINS_DIR (default BUILD_DIR/bench-fixtures): removing that many folders
#     takes minutes on some disks.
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
  run_benchmark copy "$build/bench/copy_bench" --benchmark_enable_random_interleaving=true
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

# Medians over RUNS runs of the command, output thrown away: wall-clock ms, CPU ms
# (user + system; steadier than wall-clock time on a shared machine) and peak
# resident KiB, on one line.
process_medians() {
  local i
  for ((i = 0; i < runs; i++)); do
    sync
    /usr/bin/time -f "%e %U %S %M" -o "$work/process.txt" "$@" >/dev/null
    cat "$work/process.txt"
  done | python3 -c '
import statistics, sys
rows = [list(map(float, line.split())) for line in sys.stdin if line.strip()]
print(statistics.median(r[0] for r in rows) * 1000,
      statistics.median(r[1] + r[2] for r in rows) * 1000,
      int(statistics.median(r[3] for r in rows)))'
}

# LABEL WALL_MS CPU_MS REFERENCE_WALL_MS REFERENCE_CPU_MS
row2() {
  awk -v label="$1" -v w="$2" -v c="$3" -v rw="$4" -v rc="$5" 'BEGIN {
    printf "  %-42s %8.1f ms %5.2fx   cpu %8.1f ms %5.2fx\n", label, w, w / rw, c, c / rc}'
}

section_listing() {
  echo "== Folder listing: 111,110 visible folders (fanout 10, depth 5, hidden subtrees) =="
  # Interleaved repetitions: load that comes and goes on a shared machine falls on
  # every benchmark alike.
  run_benchmark listing "$build/bench/listing_bench" --benchmark_enable_random_interleaving=true
  local medians
  # NAME REAL_MS CPU_MS, and the peak-memory counters, from the median aggregates.
  medians=$(python3 - "$work/listing.json" <<'PY'
import json, sys
scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
for b in json.load(open(sys.argv[1]))["benchmarks"]:
    if b.get("aggregate_name") != "median":
        continue
    name = b["run_name"].split("/")[0]
    if name == "BM_CollectSubfoldersPeakMemory":
        print(name, b["peak_KiB"], b["peak_per_text"], b["baseline_KiB"])
    else:
        print(name, b["real_time"] * scale[b["time_unit"]], b["cpu_time"] * scale[b["time_unit"]])
PY
)
  local collect raw collect_only raw_only peak
  collect=$(awk '$1 == "BM_CollectSubfolders" {print $2, $3}' <<<"$medians")
  raw=$(awk '$1 == "BM_RawWalk" {print $2, $3}' <<<"$medians")
  collect_only=$(awk '$1 == "BM_CollectSubfoldersCountOnly" {print $2, $3}' <<<"$medians")
  raw_only=$(awk '$1 == "BM_RawWalkCountOnly" {print $2, $3}' <<<"$medians")
  peak=$(awk '$1 == "BM_CollectSubfoldersPeakMemory" {print $2, $3, $4}' <<<"$medians")

  local tree="$work/listing-tree-10x5"
  local tool="$build/src/cli/tressel-copy"
  local find_line=(find "$tree" -mindepth 1 -name '.*' -prune -o -type d -print)
  local find_n list_n text_kib
  find_n=$("${find_line[@]}" | wc -l)
  list_n=$("$tool" --list "$tree" | wc -l)
  if [[ $find_n != "$list_n" ]]; then
    echo "  the find line lists $find_n folders, tressel-copy --list $list_n" >&2
    return 1
  fi
  text_kib=$(("$("$tool" --list "$tree" | wc -c)" / 1024))
  local find_stats list_stats
  find_stats=$(process_medians "${find_line[@]}")
  list_stats=$(process_medians "$tool" --list "$tree")

  # shellcheck disable=SC2086 # the medians are split into their fields on purpose
  {
    echo " in one process, into the in-memory list (ratios against the raw walk):"
    row2 "raw pre-order opendir/readdir walk" $raw $raw
    row2 "CollectSubfolders" $collect $raw
    echo " the walk alone, entries counted and dropped:"
    row2 "raw walk" $raw_only $raw_only
    row2 "CollectSubfolders" $collect_only $raw_only
    echo " whole processes, output to /dev/null (ratios against the find line):"
    row2 "find -name '.*' -prune -o -type d -print" ${find_stats% *} ${find_stats% *}
    row2 "tressel-copy --list" ${list_stats% *} ${find_stats% *}
    awk -v c="${collect#* }" -v l="${list_stats% *}" -v f="${find_stats% *}" 'BEGIN {
      split(l, lp, " "); split(f, fp, " ");
      printf "  find / CollectSubfolders (cpu): %.2fx; find / tressel-copy --list: %.2fx wall, %.2fx cpu\n",
        fp[2] / c, fp[1] / lp[1], fp[2] / lp[2]}'
    echo " peak memory (listed text: $text_kib KiB):"
    set -- $peak
    printf "  %-42s %8.0f KiB = %.2fx the text (process baseline %.0f KiB left out)\n" \
      "CollectSubfolders into the in-memory list" "$1" "$2" "$3"
    printf "  %-42s %8d KiB (whole process)\n" "tressel-copy --list" "${list_stats##* }"
    printf "  %-42s %8d KiB (whole process)\n" "find" "${find_stats##* }"
  }
}

section_chains() {
  local levels=2000 count=100
  echo "== Folder listing: $count chains of $levels levels ($((count * levels)) folders) =="
  local root chain
  root=$(realpath -m "${CHAINS_DIR:-$build/bench-fixtures}/chains-${count}x$levels")
  # Each chain: its own top folder cNN and levels - 1 folders below it.
  chain=$(printf 'd/%.0s' $(seq $((levels - 1))))
  # The deepest folder's path must stay below PATH_MAX for find and the listing alike.
  if ((${#root} + 5 + ${#chain} >= 4096)); then
    echo "  $root is too long a path for chains of $levels levels; set CHAINS_DIR" >&2
    return 1
  fi
  if [[ ! -e $root/.complete ]]; then
    rm -rf "$root"
    mkdir -p "$root"
    local i
    for ((i = 0; i < count; i++)); do mkdir -p "$root/$(printf 'c%02d' "$i")/$chain"; done
    touch "$root/.complete"
  fi

  local tool="$build/src/cli/tressel-copy"
  local find_line=(find "$root" -mindepth 1 -name '.*' -prune -o -type d -print)
  local find_n list_n
  find_n=$("${find_line[@]}" | wc -l)
  list_n=$("$tool" --list "$root" | wc -l)
  if [[ $find_n != "$list_n" || $list_n != $((count * levels)) ]]; then
    echo "  the find line lists $find_n folders, tressel-copy --list $list_n" >&2
    return 1
  fi
  local find_stats list_stats
  find_stats=$(process_medians "${find_line[@]}")
  list_stats=$(process_medians "$tool" --list "$root")
  # shellcheck disable=SC2086 # the medians are split into their fields on purpose
  {
    echo " whole processes, output to /dev/null (ratios against the find line):"
    row2 "find -name '.*' -prune -o -type d -print" ${find_stats% *} ${find_stats% *}
    row2 "tressel-copy --list" ${list_stats% *} ${find_stats% *}
    printf "  %-42s %8d KiB (whole process)\n" "tressel-copy --list" "${list_stats##* }"
    printf "  %-42s %8d KiB (whole process)\n" "find" "${find_stats##* }"
  }
}

# Median wall-clock ms of RUNS runs of the command, SETUP (a shell line, not timed)
# run before each.
median_ms_after() {  # SETUP COMMAND...
  local setup=$1 i start end
  shift
  for ((i = 0; i < runs; i++)); do
    bash -c "$setup"
    sync
    start=$(date +%s%N)
    "$@" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
  done | median
}

section_cli() {
  echo "== tressel-copy against scripted copies (whole processes, wall-clock medians) =="
  local tool="$build/src/cli/tressel-copy" raw="$build/bench/raw_copy_loop"
  local tree="$work/cli-tree" sources=() i
  mkdir -p "$work/cli-sources"
  for i in 0 1 2 3 4 5 6 7 8 9; do
    head -c 4096 /dev/urandom >"$work/cli-sources/source-$i.dat"
    sources+=("$work/cli-sources/source-$i.dat")
  done
  mkdir -p "$tree"/{0..9}/{0..9}/{0..9}
  "$tool" --list "$tree" >"$work/cli-folders.txt"
  local find_cp=(find "$tree" -mindepth 1 -type d -exec cp "${sources[@]}" {} ';')
  # Every copy is in place before a re-copy is timed.
  "$tool" -q "$tree" "${sources[@]}"

  local fast nosync rawsync rawnosync findt
  fast=$(median_ms_after true "$tool" -q "$tree" "${sources[@]}")
  nosync=$(median_ms_after true "$tool" -q --no-sync "$tree" "${sources[@]}")
  rawsync=$(median_ms_after true "$raw" --sync "$work/cli-folders.txt" "${sources[@]}")
  rawnosync=$(median_ms_after true "$raw" "$work/cli-folders.txt" "${sources[@]}")
  local inplace inplacenosync
  inplace=$(median_ms_after true "$raw" --sync --in-place "$work/cli-folders.txt" "${sources[@]}")
  inplacenosync=$(median_ms_after true "$raw" --in-place "$work/cli-folders.txt" "${sources[@]}")
  findt=$(median_ms_after true bash -c '"$@" && sync' _ "${find_cp[@]}")
  echo " re-copy of 10 files of 4 KiB into 1,110 folders that hold them (ratios against tressel-copy):"
  row "tressel-copy (one syncfs at the end)" "$fast" "$fast"
  row "tressel-copy --no-sync" "$nosync" "$fast"
  row "raw O_TRUNC loop + sync" "$rawsync" "$fast"
  row "raw O_TRUNC loop, no sync" "$rawnosync" "$fast"
  row "raw in-place loop + sync (no checks)" "$inplace" "$fast"
  row "raw in-place loop, no sync (no checks)" "$inplacenosync" "$fast"
  row "find -exec cp + sync" "$findt" "$fast"

  local clean="find '$tree' -type f -delete"
  fast=$(median_ms_after "$clean" "$tool" -q "$tree" "${sources[@]}")
  nosync=$(median_ms_after "$clean" "$tool" -q --no-sync "$tree" "${sources[@]}")
  findt=$(median_ms_after "$clean" bash -c '"$@" && sync' _ "${find_cp[@]}")
  echo " the same into a fresh tree:"
  row "tressel-copy (one syncfs at the end)" "$fast" "$fast"
  row "tressel-copy --no-sync" "$nosync" "$fast"
  row "find -exec cp + sync" "$findt" "$fast"

  local big="$work/cli-big.bin" one="$work/cli-one"
  mkdir -p "$one/d"
  head -c $((1 << 30)) /dev/urandom >"$big"
  cat "$big" >/dev/null
  cp "$big" "$one/d/cli-big.bin"
  local cpt cpsync
  fast=$(median_ms_after true "$tool" -q "$one" "$big")
  nosync=$(median_ms_after true "$tool" -q --no-sync "$one" "$big")
  cpt=$(median_ms_after true cp "$big" "$one/d/cli-big.bin")
  cpsync=$(median_ms_after true bash -c 'cp "$1" "$2" && sync' _ "$big" "$one/d/cli-big.bin")
  echo " 1 GiB page-cached file over an existing copy of it:"
  row "tressel-copy --no-sync" "$nosync" "$nosync"
  row "cp" "$cpt" "$nosync"
  row "tressel-copy (syncfs)" "$fast" "$fast"
  row "cp + sync" "$cpsync" "$fast"
  clean="rm -f '$one/d/cli-big.bin'"
  fast=$(median_ms_after "$clean" "$tool" -q "$one" "$big")
  nosync=$(median_ms_after "$clean" "$tool" -q --no-sync "$one" "$big")
  cpt=$(median_ms_after "$clean" cp "$big" "$one/d/cli-big.bin")
  cpsync=$(median_ms_after "$clean" bash -c 'cp "$1" "$2" && sync' _ "$big" "$one/d/cli-big.bin")
  echo " 1 GiB page-cached file to a new file:"
  row "tressel-copy --no-sync" "$nosync" "$nosync"
  row "cp" "$cpt" "$nosync"
  row "tressel-copy (syncfs)" "$fast" "$fast"
  row "cp + sync" "$cpsync" "$fast"
  rm -rf "$one" "$big"

  local wide="$work/cli-wide"
  mkdir -p "$wide"
  (cd "$wide" && mkdir -p {0..9}/{0..9}/{0..9}/{0..9} && for d in */*/*/*/; do
    mkdir "$d"{0..9}
  done)
  /usr/bin/time -f "%M %e" -o "$work/wide.txt" "$tool" -q "$wide" "${sources[0]}"
  read -r kib seconds <"$work/wide.txt"
  echo " one file into 111,110 folders (fresh), one run:"
  printf "  %-46s %10d KiB peak, %.1f s\n" "tressel-copy" "$kib" "$seconds"
}

section_jobs() {
  echo "== tressel-copy with its default jobs against one job, on the local disk (wall-clock medians) =="
  local tool="$build/src/cli/tressel-copy" sources=() i
  local cores=$(($(nproc) < 2 ? 2 : ($(nproc) > 8 ? 8 : $(nproc))))
  mkdir -p "$work/jobs-sources"
  for i in 0 1 2 3 4 5 6 7 8 9; do
    head -c 4096 /dev/urandom >"$work/jobs-sources/source-$i.dat"
    sources+=("$work/jobs-sources/source-$i.dat")
  done
  local tree="$work/jobs-tree"
  mkdir -p "$tree"/{0..9}/{0..9}/{0..9}
  local one many clean="find '$tree' -type f -delete"
  echo " ten 4 KiB files into 1,110 folders (ratios against -j 1; the default here: $cores jobs):"
  one=$(median_ms_after "$clean" "$tool" -q -j 1 "$tree" "${sources[@]}")
  many=$(median_ms_after "$clean" "$tool" -q "$tree" "${sources[@]}")
  row "fresh tree, -j 1" "$one" "$one"
  row "fresh tree, default -j" "$many" "$one"
  one=$(median_ms_after true "$tool" -q -j 1 "$tree" "${sources[@]}")
  many=$(median_ms_after true "$tool" -q "$tree" "${sources[@]}")
  row "re-copy, -j 1" "$one" "$one"
  row "re-copy, default -j" "$many" "$one"
  one=$(median_ms_after true "$tool" --list -j 1 "$tree")
  many=$(median_ms_after true "$tool" --list "$tree")
  row "--list, -j 1" "$one" "$one"
  row "--list, default -j" "$many" "$one"

  local big="$work/jobs-big.bin" single="$work/jobs-one"
  mkdir -p "$single/d"
  head -c $((1 << 30)) /dev/urandom >"$big"
  clean="rm -f '$single/d/jobs-big.bin'"
  one=$(median_ms_after "$clean" "$tool" -q --no-sync -j 1 "$single" "$big")
  many=$(median_ms_after "$clean" "$tool" -q --no-sync "$single" "$big")
  echo " 1 GiB page-cached file to a new file, one folder:"
  row "-j 1" "$one" "$one"
  row "default -j" "$many" "$one"
  rm -rf "$single" "$big"

  local wide="$work/jobs-wide"
  mkdir -p "$wide"
  (cd "$wide" && mkdir -p {0..9}/{0..9}/{0..9}/{0..9} && for d in */*/*/*/; do
    mkdir "$d"{0..9}
  done)
  clean="find '$wide' -type f -delete"
  echo " one 4 KiB file into 111,110 folders (fresh), with one syncfs:"
  one=$(median_ms_after "$clean" "$tool" -q -j 1 "$wide" "${sources[0]}")
  many=$(median_ms_after "$clean" "$tool" -q "$wide" "${sources[0]}")
  row "-j 1" "$one" "$one"
  row "default -j" "$many" "$one"
  bash -c "$clean"
  /usr/bin/time -f "%M" -o "$work/jobs-peak.txt" "$tool" -q -j 64 "$wide" "${sources[0]}"
  printf "  %-46s %10d KiB peak\n" "-j 64" "$(cat "$work/jobs-peak.txt")"
}

shift $(($# > 0 ? 1 : 0))
sections=("$@")
((${#sections[@]} > 0)) || sections=(copy listing chains cli jobs)
for section in "${sections[@]}"; do
  "section_$section"
done
