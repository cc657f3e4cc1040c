#!/usr/bin/env bash
# Builds one fuzz target with clang, libFuzzer and the address and
# undefined-behaviour sanitizers (in build-fuzz/), and fuzzes it for the
# given number of seconds, starting from its seeds and saved reproducers.
#
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   TARGET: xml_document | patient_file | import_message | patient_edit
#
# New inputs that reach new code go to build-fuzz/corpus/TARGET; an input
# that breaks a property or trips a sanitizer is written to
# build-fuzz/artifacts/TARGET/. Copy such an input into
# fuzz/regressions/TARGET/ once the fault is mended: CI replays every file
# there through every target (ctest -R fuzz).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,13p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
target=$1
seconds=$2
shift 2
case "$target" in
  xml_document|patient_file|import_message|patient_edit) ;;
  *) echo "unknown target: $target" >&2; exit 2 ;;
esac

bash scripts/install-deps.sh clang libclang-rt-14-dev

cmake -S . -B build-fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVISTREL_FUZZ=ON -DVISTREL_BUILD_TESTS=OFF -DVISTREL_BUILD_BENCH=OFF >/dev/null
cmake --build build-fuzz --target "fuzz_$target" -j4

work=build-fuzz/corpus/$target
artifacts=build-fuzz/artifacts/$target
mkdir -p "$work" "$artifacts"
seeds=(fuzz/corpus/"$target")
[ -d fuzz/regressions/"$target" ] && seeds+=(fuzz/regressions/"$target")
# The messages the import's tests use are seeds of the XML layer too.
case "$target" in patient_file|patient_edit) ;; *) seeds+=(tests/import/fixtures) ;; esac

# A stack of 256 KB (the replay gives each input the same): a walk by
# recursion over a document's nesting then runs out at a few thousand
# levels, which inputs of tens of kilobytes reach, where the usual 8 MB
# needs some 170,000 levels and inputs of over a megabyte.
ulimit -s 256

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
exec build-fuzz/fuzz/"fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 \
  -max_len=65536 -dict=fuzz/xml.dict -artifact_prefix="$artifacts/" -print_final_stats=1 "$@" \
  "$work" "${seeds[@]}"
