#!/usr/bin/env bash
# Applies clang-format to every C++ file of the tree (--check: only reports, exit 1 if any
# file would change).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(-i)
[ "${1:-}" = --check ] && mode=(--dry-run --Werror)
git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format "${mode[@]}"
