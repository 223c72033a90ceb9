#!/usr/bin/env bash
# The layer check refuses a small tree whose arrows point up and sideways, naming each one.
#   tests/layers/check_upward.sh CHECK_SCRIPT
set -uo pipefail
here=$(dirname "$0")
if out=$("$1" "$here/upward" 2>&1); then
  echo "the layer check passed a tree with upward arrows" >&2
  exit 1
fi
diff -u "$here/upward.expected" <(printf '%s\n' "$out")
