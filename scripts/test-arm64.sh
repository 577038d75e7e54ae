#!/usr/bin/env bash
# test-arm64.sh BUILD JOBS: cross-builds the program and its unit tests for
# arm64 in BUILD (scripts/aarch64-linux-gnu.cmake), with GoogleTest built from
# the sources that libgtest-dev installs, then runs the unit tests and every
# transcript under qemu-user. Without the cross compiler or qemu, says which
# is missing and fails.
set -euo pipefail
build=${1:-build-arm64}
jobs=${2:-2}
cd "$(dirname "$0")/.."
for tool in aarch64-linux-gnu-g++ qemu-aarch64; do
  command -v "$tool" >/dev/null || { echo "test-arm64: $tool is missing (g++-aarch64-linux-gnu, qemu-user)" >&2; exit 1; }
done
toolchain=$PWD/scripts/aarch64-linux-gnu.cmake
gtest=$PWD/$build/googletest
if [[ ! -f $gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest-build" -j "$jobs" >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi
# No editline for arm64 here: the transcripts are piped runs, which never use it.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release -DDBMS_EDITLINE=OFF \
  -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build" -j "$jobs" --target dbms unit_tests
file "$build/dbms" | grep -q aarch64 || { echo "test-arm64: $build/dbms is not an arm64 program" >&2; exit 1; }

run=(qemu-aarch64 -L /usr/aarch64-linux-gnu)
# Under qemu-user the process's address space holds the emulator's own maps
# and its reservation for the guest, which an address-space limit counts: the
# test of the room under such a limit is one of the machine, not of the code.
"${run[@]}" "$build/tests/unit_tests" --gtest_brief=1 --gtest_filter=-MachineMemory.AnAddressSpaceLimitIsTheRoomLessWhatIsMapped
# The transcripts run the program through a wrapper that starts it under qemu.
wrapper=$PWD/$build/dbms-under-qemu
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${run[*]}" "$PWD/$build/dbms" >"$wrapper"
chmod +x "$wrapper"
# Status 77 marks a transcript that cannot run here (no unprivileged user).
count=$(find tests/transcripts -name '*.in' | wc -l)
find tests/transcripts -name '*.in' | sort | xargs -P "$jobs" -I{} bash -c '
  bash tests/run_transcript.sh "$0" "$1" >/dev/null 2>&1 && exit 0
  status=$?
  ((status == 77)) && exit 0
  echo "test-arm64: transcript $1 failed" >&2
  exit 1' "$wrapper" {}
echo "test-arm64: the unit tests and $count transcripts pass on arm64"
