#!/usr/bin/env bash
# `make clean` removes every tree that a target of the Makefile builds in:
# each folder that the targets' CMake lines configure or build (-B DIR,
# --build DIR), as `make -n` prints them, is one that clean's rm names.
#   make_clean_test.sh SOURCE_DIR
set -euo pipefail

source_dir=$1
dry() { make --no-print-directory -s -C "$source_dir" -n "$@"; }

goals=$(sed -n 's/^\.PHONY://p' "$source_dir/Makefile" | tr ' ' '\n' | grep -vx 'clean' || true)
[[ -n "$goals" ]] || { echo "FAIL: no targets found in the Makefile's .PHONY line" >&2; exit 1; }
# shellcheck disable=SC2086  # one word per goal
trees=$(dry $goals | grep -oE -- '(-B|--build) [^ ]+' | awk '{print $2}' | sort -u)
[[ -n "$trees" ]] || { echo "FAIL: no build tree found in the targets' commands" >&2; exit 1; }

removed=$(dry clean | grep -E '^rm ' | tr ' ' '\n' | sort -u)
failures=0
for tree in $trees; do
  grep -qxF -- "$tree" <<<"$removed" || {
    echo "FAIL: make clean leaves $tree (it removes: $(dry clean))" >&2
    failures=$((failures + 1))
  }
done
[[ $failures -eq 0 ]] && echo "make clean removes $(echo $trees)"
exit $((failures > 0))
