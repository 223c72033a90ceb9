#!/bin/sh
# Starts the installed game. It reads its pictures from the current directory, as it read
# them from the DOS directory it was started in, so go to the installed pictures first.
self=$(readlink -f -- "$0") || exit 1
prefix=$(dirname -- "$(dirname -- "$self")")
cd -- "$prefix/share/laia/pictures" || exit 1
exec "$prefix/libexec/laia/laia" "$@"
