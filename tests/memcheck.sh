#!/usr/bin/env bash
# Runs every unit test program and the whole-program tests under valgrind memcheck: any memory
# error or definite leak fails the run. Usage: tests/memcheck.sh [build directory]
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite,indirect)
failed=0

for test in "$build"/tests/*/*_tests; do
  [ -x "$test" ] || continue
  if (cd "$(dirname "$test")" && VESKAR_SOURCE_DIR="$root" "${memcheck[@]}" "$test" --gtest_brief=1 >/dev/null); then
    echo "clean: $(basename "$test")"
  else
    echo "FAILED: $(basename "$test")"; failed=1
  fi
done

wrapper=$(mktemp)
trap 'rm -f "$wrapper"' EXIT
printf '#!/bin/sh\nexec %s "%s" "$@"\n' "${memcheck[*]}" "$build/veskar" > "$wrapper"
chmod +x "$wrapper"
for script in redirected_test terminal_test fault_test command_line_test process_test map_test; do
  if VESKAR_MEMCHECK=1 python3 "$root/tests/program/$script.py" "$wrapper" "$root/examples" \
      >/dev/null 2>&1; then
    echo "clean: the program under $script"
  else
    echo "FAILED: the program under $script"; failed=1
  fi
done
exit $failed
