#!/usr/bin/env bash
# Runs Tressel's benchmarks side by side with the command-line tools that do the
# same work, in one run on the same fixtures, and prints medians and ratios.
#
#   bash bench/compare.sh [BUILD_DIR [SECTION...]]
#     BUILD_DIR defaults to build/default; SECTION is copy, listing, chains, cli, jobs,
#     rollout, share or scale (default: the first six); RUNS=5 repetitions. The chains' 200,000
#     folders are made once and kept in CHAINS_DIR (default BUILD_DIR/bench-fixtures):
#     removing that many folders takes minutes on some disks.
#     share mounts each of SHARE_KINDS (default "sshfs gvfs-smb gvfs-nfs") on this
#     machine (tests/support/share_bed.sh: sftp-server behind socat, sshfs over four
#     connections; tests/support/gvfs_bed.sh: Samba or NFS-Ganesha through gvfs's FUSE
#     folder, as a GNOME desktop reaches them) at one-way delays SHARE_DELAYS (default
#     "0 0.5 2.5" ms; gvfs-nfs at 0 only) and runs SHARE_WORKLOADS (default "W1 W2 W3")
#     SHARE_RUNS times (default 3); one-at-a-time copies at 2.5 ms take minutes a run.
#     scale copies one 4 KiB file into 1,010,100 folders (100 x 100 x 100 and the
#     folders above them, made once in SCALE_DIR, default BUILD_DIR/bench-fixtures)
#     once at each of SCALE_JOBS (default "1 default 8 32") and prints the time and the
#     peak memory of each run; each takes a minute or two.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(realpath "${1:-build/default}")
runs=${RUNS:-5}
work=$(mktemp -d "${TMPDIR:-/tmp}/tressel-compare-XXXXXX")
# A share still mounted in the work folder goes first, or its files would be removed
# through it.
cleanup() {
  if [[ -d $work/share-bed-sshfs/.bed ]]; then
    bash tests/support/share_bed.sh stop "$work/share-bed-sshfs" || true
  fi
  local bed mounted
  for mounted in "$work"/rollout-ext4 "$work"/rollout-tmpfs; do
    if mountpoint -q "$mounted"; then
      umount "$mounted" || true
    fi
  done
  for bed in "$work"/share-bed-gvfs-*; do
    if [[ -d $bed/.bed ]]; then
      bash tests/support/gvfs_bed.sh stop "$bed" || true
    fi
  done
  rm -rf "$work"
}
trap cleanup EXIT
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
    # To a tenth of a millisecond: a run on tmpfs takes a few dozen.
    printf '%d.%d\n' $(((end - start) / 1000000)) $(((end - start) / 100000 % 10))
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

section_rollout() {
  echo "== tressel-copy for roll-outs: ten 4 KiB files into 1,110 folders, 11,100 copies (wall-clock medians) =="
  local tool="$build/src/cli/tressel-copy" tree="$work/rollout-tree" sources=() i
  mkdir -p "$work/rollout-sources"
  for i in 0 1 2 3 4 5 6 7 8 9; do
    head -c 4096 /dev/urandom >"$work/rollout-sources/source-$i.dat"
    sources+=("$work/rollout-sources/source-$i.dat")
  done
  mkdir -p "$tree"/{0..9}/{0..9}/{0..9}
  # Every copy is in place, with its FILE's bytes, before a second run is timed.
  "$tool" -q "$tree" "${sources[@]}"
  local plain skip recipe
  plain=$(median_ms_after true "$tool" -q "$tree" "${sources[@]}")
  skip=$(median_ms_after true "$tool" -q --skip-identical "$tree" "${sources[@]}")
  # What a script does without the option: compare first, copy what differs.
  # One run: 11,100 cmp processes take about a minute.
  recipe=$(runs=1 median_ms_after true bash -c 'tree=$1; shift
    for f; do
      find "$tree" -mindepth 1 -type d \( -exec cmp -s "$f" {}/"${f##*/}" \; -o -exec cp "$f" {} \; \)
    done
    sync' _ "$tree" "${sources[@]}")
  echo " a second run over copies that already hold their FILEs' bytes (ratios against the re-copy):"
  row "tressel-copy (re-copy, one syncfs)" "$plain" "$plain"
  row "tressel-copy --skip-identical" "$skip" "$plain"
  row "find -exec cmp -s -o -exec cp, + sync" "$recipe" "$plain"
  awk -v p="$plain" -v s="$skip" -v r="$recipe" 'BEGIN {
    printf "  --skip-identical is %.1fx faster than the re-copy, %.1fx faster than the recipe\n",
      p / s, r / s}'

  rollout_undo_rows "$tree" "the work folder's $(file_system_of "$tree")"
  # A removal costs what the file system makes it cost: on an ext4 mounted with
  # discard each one waits for its blocks' discard, on tmpfs for its pages' freeing.
  # Where this runs as root, the same on a fresh ext4 as Debian mounts it (no
  # discard) and on tmpfs.
  local mounted
  if ((EUID == 0)) && command -v mkfs.ext4 >/dev/null; then
    for mounted in ext4 tmpfs; do
      mkdir -p "$work/rollout-$mounted"
      if [[ $mounted == ext4 ]]; then
        truncate -s 2G "$work/rollout-ext4.img"
        mkfs.ext4 -q -F "$work/rollout-ext4.img"
        mount -o loop "$work/rollout-ext4.img" "$work/rollout-ext4"
      else
        mount -t tmpfs -o size=1G tmpfs "$work/rollout-tmpfs"
      fi
      mkdir -p "$work/rollout-$mounted"/tree/{0..9}/{0..9}/{0..9}
      rollout_undo_rows "$work/rollout-$mounted/tree" "a fresh $(file_system_of "$work/rollout-$mounted")"
      umount "$work/rollout-$mounted"
      rm -f "$work/rollout-ext4.img"
    done
  fi
  rm -rf "$tree"
}

# The type of the file system that holds PATH, and whether it discards freed blocks.
file_system_of() {  # PATH
  local type options
  read -r type options < <(findmnt -no FSTYPE,OPTIONS -T "$1")
  [[ ,$options, == *,discard,* ]] && echo "$type (mounted with discard)" || echo "$type"
}

# The roll-out's run into the fresh TREE, its --report, its undo and a bare removal.
rollout_undo_rows() {  # TREE LABEL
  local tree=$1 tool="$build/src/cli/tressel-copy" sources=("$work"/rollout-sources/*)
  # The report lies beside the tree, on its file system.
  local clean="find '$tree' -type f -delete" made recorded undo floor report="${tree%/*}/rollout.jsonl"
  made=$(median_ms_after "$clean" "$tool" -q "$tree" "${sources[@]}")
  recorded=$(median_ms_after "$clean" "$tool" -q --report "$report" "$tree" "${sources[@]}")
  # Each undo takes back a run made just before it, untimed.
  undo=$(median_ms_after "$clean; '$tool' -q --report '$report' '$tree' ${sources[*]}" \
    "$tool" -q --undo "$report")
  # What removing them costs the file system at least, with no look and no digest.
  floor=$(median_ms_after "$clean; '$tool' -q '$tree' ${sources[*]}" \
    bash -c 'find "$1" -type f -delete && sync' _ "$tree")
  echo " into a fresh tree on $2, and the undo of such a run (ratios against the plain run):"
  row "tressel-copy (one syncfs)" "$made" "$made"
  row "tressel-copy --report" "$recorded" "$made"
  row "tressel-copy --undo of a --report run" "$undo" "$made"
  row "find -type f -delete + sync (no checks)" "$floor" "$made"
  awk -v m="$made" -v r="$recorded" -v u="$undo" 'BEGIN {
    printf "  --report costs %+.1f %%; the undo takes %.2fx the time of the run with --report\n",
      (r - m) * 100 / m, u / r}'
  rm -f "$report"
}

section_scale() {
  echo "== tressel-copy at scale: one 4 KiB file into 1,010,100 folders (one run each, --no-sync) =="
  local tool="$build/src/cli/tressel-copy" root i
  root=$(realpath -m "${SCALE_DIR:-$build/bench-fixtures}/scale-100x100x100")
  if [[ ! -e $root/.complete ]]; then
    rm -rf "$root"
    mkdir -p "$root/tree"
    for ((i = 0; i < 100; i++)); do
      mkdir -p "$root/tree/$(printf 'a%02d' "$i")"/{00..99}/{00..99}
    done
    touch "$root/.complete"
  fi
  head -c 4096 /dev/urandom >"$work/scale.bin"
  local jobs options copies seconds peak
  for jobs in ${SCALE_JOBS:-1 default 8 32}; do
    options=()
    [[ $jobs == default ]] || options=(-j "$jobs")
    find "$root/tree" -name scale.bin -delete
    sync
    /usr/bin/time -f "%e %M" -o "$work/scale-time.txt" \
      "$tool" -q --no-sync "${options[@]}" "$root/tree" "$work/scale.bin"
    copies=$(find "$root/tree" -name scale.bin | wc -l)
    if ((copies != 1010100)); then
      echo "  -j $jobs made $copies copies, not 1010100" >&2
      return 1
    fi
    read -r seconds peak <"$work/scale-time.txt"
    printf "  %-14s %8s s %10d KiB peak\n" "-j $jobs" "$seconds" "$peak"
  done
  find "$root/tree" -name scale.bin -delete
}

# --- The network shares -------------------------------------------------------------

# The kind of share being measured ($share_kind): sshfs (tests/support/share_bed.sh),
# or SMB or NFS as a GNOME desktop reaches them through gvfs (gvfs_bed.sh).
share_script() {
  case $share_kind in
    sshfs) echo tests/support/share_bed.sh ;;
    gvfs-*) echo tests/support/gvfs_bed.sh ;;
  esac
}
share_start() {  # DELAY_MS
  case $share_kind in
    sshfs) bash tests/support/share_bed.sh start "$share_dir" "$1" ;;
    gvfs-smb) bash tests/support/gvfs_bed.sh start "$share_dir" smb "$1" ;;
    gvfs-nfs) bash tests/support/gvfs_bed.sh start "$share_dir" nfs "$1" ;;
  esac
}

# Mounts the share of $share_dir with $share_delay ms each way, its caches cold, and
# sets $share to where it is mounted (gvfs's folder names the server's port).
share_mount() { share=$(share_start "$share_delay"); }
share_unmount() { bash "$(share_script)" stop "$share_dir"; }

# Median wall-clock ms of SHARE_RUNS runs of the command, each on a share mounted
# afresh with none of the copies there (removed on the server, not timed), then the
# count of files the last run left on the server: EXPECTED or a warning. @SHARE@ in
# the command stands for where the share is mounted.
share_median_ms() {  # EXPECTED COMMAND...
  local expected=$1 i start end made command
  shift
  for ((i = 0; i < share_runs; i++)); do
    share_unmount
    find "$share_dir/export" -type f -delete
    share_mount
    command=("${@//@SHARE@/$share}")
    start=$(date +%s%N)
    "${command[@]}" >/dev/null
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
    made=$(find "$share_dir/export" -type f | wc -l)
    if ((made != expected)); then
      echo "  warning: ${command[*]} left $made files, not $expected" >&2
    fi
  done | median
}

# The recipes that tressel-copy is measured against, each with one flush at the end as
# tressel-copy flushes: TREE SOURCE...
share_find_cp() {
  local tree=$1
  shift
  find "$tree" -mindepth 1 -type d -exec cp "$@" {} ';' && sync -f "$tree"
}
share_xargs_cp() {  # JOBS TREE SOURCE...
  local jobs=$1 tree=$2
  shift 2
  find "$tree" -mindepth 1 -type d -print0 | xargs -0 -P "$jobs" -I{} cp "$@" {} &&
    sync -f "$tree"
}
share_parallel_cp() {  # TREE SOURCE...
  local tree=$1
  shift
  find "$tree" -mindepth 1 -type d -print0 | parallel --will-cite -0 -j 64 cp "$@" {} &&
    sync -f "$tree"
}

# The server's ceiling: small files made through the share by 64 threads of one loop,
# each taking whole folders in turn, every connection busy. Prints files per second.
share_ceiling() {  # TREE FILES_PER_FOLDER
  python3 - "$1" "$2" <<'PY'
import os, queue, sys, threading, time
tree, per_folder = sys.argv[1], int(sys.argv[2])
folders = queue.Queue()
for parent, subfolders, _ in os.walk(tree):
    for name in subfolders:
        folders.put(os.path.join(parent, name))
count = folders.qsize() * per_folder
block = b"c" * 4096
def work():
    while True:
        try:
            folder = folders.get_nowait()
        except queue.Empty:
            return
        for i in range(per_folder):
            fd = os.open(os.path.join(folder, f"ceiling-{i}.dat"), os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
            os.write(fd, block)
            os.close(fd)
start = time.monotonic()
threads = [threading.Thread(target=work) for _ in range(64)]
for t in threads: t.start()
for t in threads: t.join()
os.sync()
print(count / (time.monotonic() - start))
PY
}

# LABEL MS BEST_PEER_MS CEILING_MS (0: none)
share_row() {
  awk -v label="$1" -v ms="$2" -v best="$3" -v ceiling="$4" 'BEGIN {
    printf "  %-40s %10.1f ms   %5.2fx the best peer", label, ms, ms / best
    if (ceiling > 0) printf ", %5.2fx the ceiling", ms / ceiling
    printf "\n"}'
}

share_workload() {  # NAME TEXT TREE FILES_PER_FOLDER CEILING_RATE SOURCE...
  local name=$1 text=$2 tree=$3 per_folder=$4 rate=$5
  shift 5
  local folders expected
  folders=$(find "$share_dir/export/$tree" -mindepth 1 -type d | wc -l)
  expected=$((folders * $#))
  tree=@SHARE@/$tree
  local tool="$build/src/cli/tressel-copy" one=()
  if "$tool" --help | grep -q -- --jobs; then
    one=(-j 1)
  fi
  local ours single find_t x16 x64 par
  ours=$(share_median_ms "$expected" "$tool" -q "$tree" "$@")
  single=$(share_median_ms "$expected" "$tool" -q "${one[@]}" "$tree" "$@")
  find_t=$(share_median_ms "$expected" share_find_cp "$tree" "$@")
  x16=$(share_median_ms "$expected" share_xargs_cp 16 "$tree" "$@")
  x64=$(share_median_ms "$expected" share_xargs_cp 64 "$tree" "$@")
  par=$(share_median_ms "$expected" share_parallel_cp "$tree" "$@")
  local best ceiling=0
  best=$(printf '%s\n' "$find_t" "$x16" "$x64" "$par" | sort -n | head -1)
  if [[ $rate != 0 ]]; then
    ceiling=$(awk -v n=$((folders * $#)) -v r="$rate" 'BEGIN {print n / r * 1000}')
  fi
  echo " $name: $text (listing included; ratios against the best peer, and against the server's ceiling)"
  if ((${#one[@]} > 0)); then
    share_row "tressel-copy (default -j)" "$ours" "$best" "$ceiling"
    share_row "tressel-copy -j 1" "$single" "$best" "$ceiling"
  else
    share_row "tressel-copy (one copy at a time)" "$ours" "$best" "$ceiling"
    share_row "tressel-copy, again" "$single" "$best" "$ceiling"
  fi
  share_row "find -exec cp + sync -f" "$find_t" "$best" "$ceiling"
  share_row "xargs -0 -P 16 cp + sync -f" "$x16" "$best" "$ceiling"
  share_row "xargs -0 -P 64 cp + sync -f" "$x64" "$best" "$ceiling"
  share_row "parallel -j 64 cp + sync -f" "$par" "$best" "$ceiling"
  if [[ $rate != 0 ]]; then
    share_row "the server's ceiling (64 files in flight)" "$ceiling" "$best" "$ceiling"
  fi
  awk -v o="$ours" -v b="$best" -v s="$single" 'BEGIN {
    printf "  tressel-copy: %.2fx as fast as the best peer; %.2fx as fast as one copy at a time\n", b / o, s / o}'
}

# What each kind of share is, for the section's heading.
share_title() {
  case $share_kind in
    sshfs) echo "sftp-server behind socat, sshfs over 4 connections" ;;
    gvfs-smb) echo "Samba's smbd through gvfs's FUSE folder (GNOME's SMB)" ;;
    gvfs-nfs) echo "NFS-Ganesha through gvfs's FUSE folder (GNOME's NFS)" ;;
  esac
}

section_share() {
  local kinds=(${SHARE_KINDS:-sshfs gvfs-smb gvfs-nfs}) kind
  for kind in "${kinds[@]}"; do
    share_kind=$kind
    share_section_of_kind
  done
}

share_section_of_kind() {
  local delays=(${SHARE_DELAYS:-0 0.5 2.5}) workloads=(${SHARE_WORKLOADS:-W1 W2 W3})
  case $share_kind in
    sshfs | gvfs-smb | gvfs-nfs) ;;
    *) echo "  unknown share kind $share_kind (sshfs, gvfs-smb, gvfs-nfs)" >&2; return 1 ;;
  esac
  share_runs=${SHARE_RUNS:-3}
  share_dir=$work/share-bed-$share_kind
  mkdir -p "$share_dir"
  local status=0 why
  why=$(share_start 0 2>&1 >/dev/null) || status=$?
  if ((status == 77)); then
    echo "== Network share, $share_kind: skipped (${why##*skipped: }) =="
    return 0
  fi
  ((status == 0)) || { echo "$why" >&2; return 1; }
  share_unmount
  # The fixtures are made on the server's side, before any mount has seen them.
  local served=$share_dir/export sources=() big=$work/share-64MiB.bin i
  mkdir -p "$served/fan" "$served/big" "$work/share-sources"
  (cd "$served/fan" && mkdir -p {0..9}/{0..9}/{0..9})
  for ((i = 0; i < 20; i++)); do mkdir -p "$served/big/$(printf '%02d' "$i")"; done
  for i in 0 1 2 3 4 5 6 7 8 9; do
    head -c 4096 /dev/urandom >"$work/share-sources/source-$i.dat"
    sources+=("$work/share-sources/source-$i.dat")
  done
  head -c $((64 << 20)) /dev/urandom >"$big"
  local delay rate workload
  for delay in "${delays[@]}"; do
    if [[ $share_kind == gvfs-nfs && $delay != 0 ]]; then
      echo "== Network share, $share_kind, $delay ms each way: not measured (rpcbind hands out NFS's ports, so no relay can stand between) =="
      continue
    fi
    share_delay=$delay
    echo "== Network share, $share_kind: $(share_title), $delay ms each way =="
    find "$served" -type f -delete
    share_mount
    rate=$(share_ceiling "$share/fan" 10)
    share_unmount
    find "$served" -type f -delete
    share_mount
    printf "  the server's ceiling: %.0f small files a second (11,100 made by 64 threads)\n" "$rate"
    local list_ms list_one_ms find_ms one=()
    if "$build/src/cli/tressel-copy" --help | grep -q -- --jobs; then
      one=(-j 1)
    fi
    list_ms=$(share_median_ms 0 "$build/src/cli/tressel-copy" --list @SHARE@/fan)
    list_one_ms=$(share_median_ms 0 "$build/src/cli/tressel-copy" "${one[@]}" --list @SHARE@/fan)
    find_ms=$(share_median_ms 0 find @SHARE@/fan -mindepth 1 -type d)
    printf "  the listing alone, 1,110 folders: tressel-copy --list %.0f ms (-j 1: %.0f ms), find -type d %.0f ms\n" \
      "$list_ms" "$list_one_ms" "$find_ms"
    for workload in "${workloads[@]}"; do
      case $workload in
        W1) share_workload W1 "one 4 KiB file into 1,110 folders" fan 1 "$rate" \
              "${sources[0]}" ;;
        W2) share_workload W2 "ten 4 KiB files into 1,110 folders" fan 10 "$rate" \
              "${sources[@]}" ;;
        W3) share_workload W3 "one 64 MiB file into 20 folders" big 1 0 "$big" ;;
        *) echo "  unknown workload $workload" >&2; return 1 ;;
      esac
    done
    share_unmount
  done
  rm -f "$big"
}

shift $(($# > 0 ? 1 : 0))
sections=("$@")
((${#sections[@]} > 0)) || sections=(copy listing chains cli jobs rollout)
for section in "${sections[@]}"; do
  "section_$section"
done
