#!/bin/sh
# Starts the installed game. It reads its pictures from the current directory, as it read
# them from the DOS directory it was started in, so go to the installed pictures first.
# The launcher may be reached through links (a ~/bin entry): follow them one by one to the
# installed copy, whose folder is PREFIX/bin.
self=$0
while [ -L "$self" ]; do
  link=$(readlink -- "$self") || exit 1
  case $link in
    /*) self=$link ;;
    *) self=$(dirname -- "$self")/$link ;;
  esac
done
prefix=$(cd -- "$(dirname -- "$self")/.." && pwd -P) || exit 1
cd -- "$prefix/share/laia/pictures" || exit 1
exec "$prefix/libexec/laia/laia" "$@"
