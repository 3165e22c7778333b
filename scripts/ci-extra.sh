#!/usr/bin/env bash
# CI's builds beside the GCC one of scripts/test.sh, each in its own folder:
#   build-clang  clang with the fuzz targets (SONDEL_FUZZ: AddressSanitizer and
#                UndefinedBehaviorSanitizer on everything): every target is
#                compiled; the data tests run and each fuzz target runs for
#                SONDEL_FUZZ_SECONDS (default 60).
#   build-tsan   ThreadSanitizer (SONDEL_TSAN): only the data, reports and
#                service-link tests, which it runs.
#   fuzz         the clang build's short form for every CI run: only the
#                fuzz targets and the data tests, in build-clang.
# Both with clang, whose ThreadSanitizer is the reference one. Warnings are
# errors in the GCC build of scripts/test.sh; these builds take the same
# warnings but do not stop on them. Each step prints how long it took.
#   ci-extra.sh [clang|tsan|fuzz]...   (default: clang and tsan)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${SONDEL_FUZZ_SECONDS:-60}
steps=("$@")
[ ${#steps[@]} -eq 0 ] && steps=(clang tsan)

timed() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

configure() {
  local dir=$1
  shift
  [ -f "$dir/build.ninja" ] && return 0
  # Line tables are enough for the sanitizers' reports and cost a fraction
  # of full debug information to compile.
  cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" "$@" >/dev/null
}

build() {
  local dir=$1
  shift
  local status
  set +e
  cmake --build "$dir" -j"$(nproc)" "$@" | grep -vE '^\[[0-9]+/[0-9]+\] '
  status=${PIPESTATUS[0]}
  set -e
  return "$status"
}

# Runs the tests of the given programs (labels) of one build.
run_tests() {
  local dir=$1
  shift
  local labels
  labels="^($(IFS='|'; echo "$*"))\$"
  (cd "$dir" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j"$(nproc)" --timeout 600 -L "$labels")
}

fuzz() {
  local dir=$1 target=$2 seeds=$3 work
  work=$(mktemp -d)
  local status
  set +e
  "$dir/bin/$target" -max_total_time="$fuzz_seconds" -print_final_stats=1 "$work" "$seeds" 2>&1 | tail -n 40
  status=${PIPESTATUS[0]}
  set -e
  rm -rf "$work"
  return "$status"
}

clang_step() {
  local dir=$root/build-clang
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  CC=clang CXX=clang++ timed "clang: configure" configure "$dir" -DSONDEL_FUZZ=ON
  timed "clang: build everything" build "$dir"
  timed "clang: data tests (ASan, UBSan)" run_tests "$dir" sondel_data_tests
  timed "clang: fuzz data files" fuzz "$dir" rfdata_fuzz "$root/fuzz/data/corpus"
  timed "clang: fuzz web alarm texts" fuzz "$dir" webalarm_fuzz "$root/fuzz/webalarm/corpus"
}

fuzz_step() {
  local dir=$root/build-clang
  export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  CC=clang CXX=clang++ timed "fuzz: configure" configure "$dir" -DSONDEL_FUZZ=ON
  timed "fuzz: build the fuzz targets and data tests" build "$dir" --target rfdata_fuzz webalarm_fuzz sondel_data_tests
  timed "fuzz: data tests (ASan, UBSan)" run_tests "$dir" sondel_data_tests
  timed "fuzz: data files" fuzz "$dir" rfdata_fuzz "$root/fuzz/data/corpus"
  timed "fuzz: web alarm texts" fuzz "$dir" webalarm_fuzz "$root/fuzz/webalarm/corpus"
}

tsan_step() {
  local dir=$root/build-tsan
  export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/tsan.supp}
  local tests=(sondel_data_tests test_service_link test_reports_xlsx test_reports_statistics test_reports_monthly
               test_reports_monthsettings test_reports_render test_reports_workbookcells test_reports_export
               test_reports_quality test_reports_qualitysummary)
  CC=clang CXX=clang++ timed "tsan: configure" configure "$dir" -DSONDEL_TSAN=ON -DSONDEL_BUILD_BENCH=OFF
  timed "tsan: build the tests" build "$dir" --target "${tests[@]}"
  timed "tsan: data, reports and service-link tests" run_tests "$dir" "${tests[@]}"
}

for s in "${steps[@]}"; do
  case $s in
    clang) clang_step ;;
    tsan) tsan_step ;;
    fuzz) fuzz_step ;;
    *)
      echo "unknown step $s (clang, tsan or fuzz)" >&2
      exit 2
      ;;
  esac
done
