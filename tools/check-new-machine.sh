#!/usr/bin/env bash
# The README's promise on a machine that has nothing but the Debian archive: a bare Debian 12
# root (debootstrap's minbase with git, python3, sudo and ca-certificates), a clone of the
# commit, `./play` opening its window on a private X server and ending with status 0 when
# the window is closed, `./test` passing, and the Debian package installing on another bare
# root and starting from its desktop entry's command.
#   tools/check-new-machine.sh [COMMIT]        (default HEAD; needs root, or sudo)
# The bare root is made once and kept in LAIA_NEW_MACHINE_CACHE (default
# /var/cache/laia-new-machine), with the roots' own package downloads; every run starts from
# a fresh copy of it. The logs of the last run stay in the cache's logs/ folder.
set -euo pipefail
[ "$(id -u)" -eq 0 ] || exec sudo -- "$0" "$@"
repo=$(cd "$(dirname "$0")/.." && pwd)
commit=$(git -C "$repo" rev-parse --verify "${1:-HEAD}^{commit}")
cache=${LAIA_NEW_MACHINE_CACHE:-/var/cache/laia-new-machine}
suite=bookworm
start=$SECONDS

say() { printf '[new machine %4ds] %s\n' $((SECONDS - start)) "$*"; }
fail() {
  say "FAILED: $*"
  exit 1
}

# What this machine needs to make the root and to watch its window.
host_tools=()
for pair in debootstrap:debootstrap Xvfb:xvfb xdotool:xdotool xwininfo:x11-utils \
  openbox:openbox wmctrl:wmctrl; do
  command -v "${pair%%:*}" >/dev/null 2>&1 || host_tools+=("${pair#*:}")
done
if [ ${#host_tools[@]} -gt 0 ]; then
  say "installing on this machine: ${host_tools[*]}"
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 install -y -qq \
    "${host_tools[@]}" </dev/null >/dev/null
fi

# The archive this machine installs from, read from its apt sources at every run: each line
# "TYPES|URI|SUITES|COMPONENTS" for the Debian 12 suites.
host_sources() {
  python3 - "$suite" <<'PY'
import glob, sys
suite = sys.argv[1]
entries = []
for path in sorted(glob.glob('/etc/apt/sources.list.d/*.sources')):
    for stanza in open(path).read().split('\n\n'):
        fields = {}
        for line in stanza.splitlines():
            if line.startswith('#') or ':' not in line or line[0].isspace():
                continue
            key, value = line.split(':', 1)
            fields[key.strip().lower()] = value.strip()
        if fields.get('enabled', 'yes') == 'no' or 'deb' not in fields.get('types', '').split():
            continue
        for uri in fields.get('uris', '').split():
            entries.append((uri, fields.get('suites', '').split(), fields.get('components', 'main').split()))
for path in ['/etc/apt/sources.list'] + sorted(glob.glob('/etc/apt/sources.list.d/*.list')):
    try:
        lines = open(path).read().splitlines()
    except OSError:
        continue
    for line in lines:
        words = line.split('#', 1)[0].split()
        if len(words) >= 3 and words[0] == 'deb':
            words = [w for w in words[1:] if not w.startswith('[')]
            entries.append((words[0], [words[1]], words[2:] or ['main']))
for uri, suites, components in entries:
    mine = [s for s in suites if s == suite or s.startswith(suite + '-')]
    if mine:
        print(f"{uri}|{' '.join(mine)}|{' '.join(components)}")
PY
}
mapfile -t sources < <(host_sources)
mirror=
for entry in "${sources[@]}"; do
  IFS='|' read -r uri suites _ <<<"$entry"
  for s in $suites; do [ "$s" = "$suite" ] && mirror=${mirror:-$uri}; done
done
[ -n "$mirror" ] || fail "no '$suite' entry in this machine's apt sources"

mkdir -p "$cache" "$cache/apt-archives/partial" "$cache/logs"
logs=$cache/logs
rm -f "$logs"/*.log
work=$(mktemp -d /var/tmp/laia-new-machine.XXXXXX)
mounted=()
started=()
roots=()

# Whatever happens: stop what this run started, unmount in reverse order, remove the copies.
cleanup() {
  local status=$? i pid
  set +e
  for root in "${roots[@]}"; do
    # Anything still running inside a root (a test's X server, a stuck game) keeps its
    # mounts busy: end those processes first.
    for link in /proc/[0-9]*/root; do
      [ "$(readlink "$link" 2>/dev/null)" = "$root" ] || continue
      pid=${link#/proc/}
      kill -KILL "${pid%/root}" 2>/dev/null
    done
  done
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" 2>/dev/null ||
      echo "could not unmount ${mounted[i]}" >&2
  done
  if grep -qF " $work/" /proc/self/mountinfo; then
    echo "something is still mounted under $work: left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_on() { # mount_on TARGET mount-arguments...
  local target=$1
  shift
  mount "$@" "$target"
  mounted+=("$target")
}

# The bare Debian 12 root, made once.
pristine=$cache/pristine
if [ ! -f "$cache/pristine.done" ]; then
  say "making a bare Debian 12 root from $mirror (once; kept in $cache)"
  rm -rf --one-file-system "$pristine" "$pristine.new"
  debootstrap --variant=minbase --include=git,python3,sudo,ca-certificates \
    "$suite" "$pristine.new" "$mirror" >"$logs/debootstrap.log" 2>&1 ||
    fail "debootstrap (see $logs/debootstrap.log)"
  chroot "$pristine.new" apt-get clean
  mv "$pristine.new" "$pristine"
  touch "$cache/pristine.done"
fi

# A fresh copy of the bare root, with this machine's archive, its extra certificate
# authorities and the roots' own download cache; proc, sys, a small dev and /dev/pts.
new_root() { # new_root NAME: sets $root
  root=$work/$1
  say "copying the bare root to $root"
  cp -a "$pristine" "$root"
  roots+=("$root")
  # The way out to the network is this machine's, as debootstrap set it up.
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  rm -f "$root/etc/apt/sources.list"
  for entry in "${sources[@]}"; do
    IFS='|' read -r uri suites components <<<"$entry"
    printf 'Types: deb\nURIs: %s\nSuites: %s\nComponents: %s\nSigned-By: %s\n\n' "$uri" \
      "$suites" "$components" /usr/share/keyrings/debian-archive-keyring.gpg
  done >"$root/etc/apt/sources.list.d/debian.sources"
  # An archive kept at one date has Release files past their validity: where this machine
  # accepts them, so must the root, or it could not install from the same archive.
  if [ "$(apt-config dump Acquire::Check-Valid-Until | sed -n 's/.*"\(.*\)";/\1/p')" = false ]; then
    echo 'Acquire::Check-Valid-Until "false";' >"$root/etc/apt/apt.conf.d/50new-machine-archive"
  fi
  if compgen -G '/usr/local/share/ca-certificates/*' >/dev/null; then
    cp -r /usr/local/share/ca-certificates/. "$root/usr/local/share/ca-certificates/"
  fi
  mount_on "$root/proc" -t proc proc
  mount_on "$root/sys" -t sysfs sysfs
  mount_on "$root/dev" -t tmpfs -o mode=755,size=64m devtmp
  local node
  for node in null zero full random urandom tty; do
    touch "$root/dev/$node"
    mount_on "$root/dev/$node" --bind "/dev/$node"
  done
  mkdir -p "$root/dev/pts" "$root/dev/shm"
  mount_on "$root/dev/pts" -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts
  ln -s pts/ptmx "$root/dev/ptmx"
  mount_on "$root/dev/shm" -t tmpfs -o mode=1777 shm
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mount_on "$root/var/cache/apt/archives" --bind "$cache/apt-archives"
  # Debian's apt keeps what it downloads only when told: keep it for the next run.
  echo 'Binary::apt::APT::Keep-Downloaded-Packages "true";' >"$root/etc/apt/apt.conf.d/50keep-downloads"
  in_root "$root" update-ca-certificates >"$logs/ca-$1.log" 2>&1 || fail "update-ca-certificates (see $logs/ca-$1.log)"
}

# Runs a command in a root as its root user, with a plain login environment and this run's
# X server. Node.js reads the certificate authorities from the root's own store.
in_root() { # in_root ROOT command...
  local r=$1
  shift
  chroot "$r" /usr/bin/env -i HOME=/root USER=root LOGNAME=root SHELL=/bin/bash LANG=C.UTF-8 \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin TERM=dumb \
    DISPLAY="${display:-}" NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt \
    ${http_proxy:+http_proxy=$http_proxy} ${https_proxy:+https_proxy=$https_proxy} \
    ${no_proxy:+no_proxy=$no_proxy} "$@"
}

# A private X server with a window manager on this machine; its socket is shared into the
# roots.
exec {fd}< <(Xvfb -displayfd 1 -screen 0 1024x768x24 -nolisten tcp 2>"$logs/xvfb.log")
started+=($!)
read -r -t 30 -u "$fd" number || fail "Xvfb did not start (see $logs/xvfb.log)"
display=:$number
DISPLAY=$display openbox >"$logs/openbox.log" 2>&1 &
started+=($!)
for _ in $(seq 50); do DISPLAY=$display wmctrl -m >/dev/null 2>&1 && break; sleep 0.2; done
share_display() { # share_display ROOT
  mkdir -p "$1/tmp/.X11-unix"
  chmod 1777 "$1/tmp/.X11-unix"
  touch "$1/tmp/.X11-unix/X$number"
  mount_on "$1/tmp/.X11-unix/X$number" --bind "/tmp/.X11-unix/X$number"
}

# Waits for the game's window while PID runs, checks it is shown, closes it as a player
# would (the window manager's close request) and requires the game to end with status 0.
play_and_close() { # play_and_close PID LOG WAIT_SECONDS
  local pid=$1 log=$2 limit=$3 window= status
  local deadline=$((SECONDS + limit))
  while [ -z "$window" ]; do
    kill -0 "$pid" 2>/dev/null || {
      wait "$pid" && status=0 || status=$?
      tail -n 40 "$log"
      fail "the game ended (status $status) before its window appeared"
    }
    [ $SECONDS -lt $deadline ] || {
      tail -n 40 "$log"
      fail "no window after $limit s"
    }
    window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Laia and Tanky$' 2>/dev/null | head -n 1) || true
    [ -n "$window" ] || sleep 2
  done
  local info
  info=$(DISPLAY=$display xwininfo -id "$window")
  grep -q 'Map State: IsViewable' <<<"$info" || fail "the window is not shown"
  say "window $window shown: $(sed -n 's/.*-geometry /geometry /p' <<<"$info")"
  sleep 3
  DISPLAY=$display wmctrl -i -c "$window"
  for _ in $(seq 60); do kill -0 "$pid" 2>/dev/null || break; sleep 0.5; done
  kill -0 "$pid" 2>/dev/null && fail "the game is still running 30 s after its window was closed"
  wait "$pid" && status=0 || status=$?
  [ "$status" -eq 0 ] || {
    tail -n 40 "$log"
    fail "the game ended with status $status after its window was closed"
  }
  say "closing the window ended the game with status 0"
}

# 1. The README's two commands on a bare root, from a clone of the commit.
new_root machine
machine=$root
share_display "$machine"
git clone -q --no-hardlinks "$repo" "$machine/root/laia"
git -C "$machine/root/laia" checkout -q --detach "$commit"
say "cloned $(git -C "$repo" log -1 --format='%h %s' "$commit")"

say "./play (installs, builds, opens the window)"
in_root "$machine" bash -c 'cd /root/laia && ./play' >"$logs/play.log" 2>&1 </dev/null &
play_and_close $! "$logs/play.log" 1800
for tool in libgtest-dev libbenchmark-dev clang xvfb nodejs chromium emscripten; do
  ! in_root "$machine" dpkg-query -W -f='${Status}' "$tool" 2>/dev/null | grep -q 'install ok installed' ||
    fail "./play installed $tool, which only the tests need"
done
grep -qF 'The tests are left out' "$logs/play.log" || fail "./play did not say that it left the tests out"

say "./test (installs the rest, builds, runs every test)"
in_root "$machine" bash -c 'unset DISPLAY; cd /root/laia && ./test' >"$logs/test.log" 2>&1 </dev/null || {
  grep -E 'tests passed|\*\*\*Failed|Failed  |Timeout' "$logs/test.log" | tail -n 30
  tail -n 20 "$logs/test.log"
  fail "./test (see $logs/test.log)"
}
say "./test: $(grep -E 'tests passed' "$logs/test.log" | tail -n 1)"

# 2. The Debian package, made there and installed on another bare root.
say "making the Debian package"
in_root "$machine" bash -c 'cd /root/laia/build && cpack -G DEB' >"$logs/package.log" 2>&1 ||
  fail "cpack (see $logs/package.log)"
deb=$(cd "$machine/root/laia/build" && ls laia_*_amd64.deb | head -n 1)
[ -n "$deb" ] || fail "cpack made no laia_*_amd64.deb"
depends=$(dpkg-deb -f "$machine/root/laia/build/$deb" Depends)
say "$deb depends on: $depends"
grep -q 'libsdl2-2.0-0' <<<"$depends" || fail "the package does not depend on SDL2's runtime library"
! grep -q -- '-dev\b' <<<"$depends" || fail "the package depends on a development package"

new_root package
player=$root
share_display "$player"
cp "$machine/root/laia/build/$deb" "$player/root/"
in_root "$player" bash -c "cd /root && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq ./$deb" \
  >"$logs/package-install.log" 2>&1 </dev/null ||
  fail "apt-get install ./$deb (see $logs/package-install.log)"
entry=$player/usr/share/applications/laia.desktop
[ -f "$entry" ] || fail "the package installed no desktop entry"
command=$(sed -n 's/^Exec=//p' "$entry")
icon=$(sed -n 's/^Icon=//p' "$entry")
# The entry names its icon by its theme name, which the icon theme finds in hicolor.
[ -f "$player/usr/share/icons/hicolor/128x128/apps/$icon.png" ] ||
  fail "the desktop entry's icon '$icon' is not installed in the hicolor theme"
pictures=$(find "$player/usr/share/laia/pictures" -name '*.gif' 2>/dev/null | wc -l)
[ "$pictures" -eq "$(find "$machine/root/laia/build/pictures" -name '*.gif' | wc -l)" ] ||
  fail "the package installed $pictures pictures, not all of the game's"
say "starting the desktop entry's command: $command"
in_root "$player" sh -c "cd / && exec $command" >"$logs/package-play.log" 2>&1 </dev/null &
play_and_close $! "$logs/package-play.log" 120

say "passed: $(git -C "$repo" log -1 --format=%h "$commit") in $((SECONDS - start)) s"
