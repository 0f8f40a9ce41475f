#!/usr/bin/env bash
# Runs commands of this checkout in a fresh, minimal Debian 12 root, as a new machine would: the
# root is made with mmdebstrap (essential packages and apt, nothing else), entered with its own
# mount and process namespaces (/proc, /sys, /dev and a /tmp of its own) and chroot, the checkout's
# files copied into /src, and removed afterwards. What a set-up script forgets to install fails here.
#   tools/fresh_machine.sh             the README's quick start: tools/demo.sh in one fresh root,
#                                      then tools/test.sh in another
#   tools/fresh_machine.sh --ci        all of .ci/run inside one fresh root (what .ci/run itself
#                                      does), with the cache of Qt for Windows (QD_QT_CACHE, see
#                                      tools/windows/build-qt.sh) of this machine mounted into it
#   tools/fresh_machine.sh --windows   tools/windows/test.sh (Qt for Windows built, 30 min or more)
#   tools/fresh_machine.sh -- CMD...   any command, run in /src
# Needs root (mmdebstrap, unshare, chroot); installs mmdebstrap when it is missing. Downloaded
# packages are kept in QD_FRESH_APT_CACHE (default ~/.cache/quorvale-decrypt/fresh-root-apt), so a
# second root does not fetch them again; nothing else is shared with this machine (with --ci, the
# cache of Qt for Windows too).
#   QD_FRESH_SUITE=NAME      another Debian release (default bookworm; e.g. bullseye, trixie)
#   QD_FRESH_INCLUDE=A,B     packages the root gets beside the essential ones and apt
#   QD_FRESH_BIND=DIR        this machine's DIR, read-only at the same path in the root (a build
#                            folder whose programs are run there)
set -euo pipefail
cd "$(dirname "$0")/.."
checkout="$(pwd)"

if [ "$(id -u)" -ne 0 ]; then
  echo "tools/fresh_machine.sh: needs root (mmdebstrap, unshare, chroot)" >&2
  exit 2
fi
tools/install_packages.sh mmdebstrap

apt_cache="${QD_FRESH_APT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvale-decrypt/fresh-root-apt}"
suite="${QD_FRESH_SUITE:-bookworm}"
mirrors=(
  "deb http://deb.debian.org/debian $suite main"
  "deb http://deb.debian.org/debian $suite-updates main"
  "deb http://deb.debian.org/debian-security $suite-security main"
)
# Each release's packages in a cache of their own: apt of one release must not meet another's.
[ "$suite" = bookworm ] || apt_cache+="-$suite"
mkdir -p "$apt_cache/partial"
include=()
[ -z "${QD_FRESH_INCLUDE:-}" ] || include=(--include="$QD_FRESH_INCLUDE")
bind="${QD_FRESH_BIND:-}"
[ -z "$bind" ] || bind="$(realpath "$bind")"

# The namespace's mounts end with it, so nothing of the host is below a root when it goes.
roots=()
remove_roots() {
  local root
  for root in "${roots[@]}"; do rm -rf --one-file-system "$root"; done
}
trap remove_roots EXIT

# Runs "$@" (a shell command line) in /src of a new root. With qt_cache set, that folder of this
# machine is the root's cache of Qt for Windows: a build made there is kept for the next run.
qt_cache=""
in_fresh_root() {
  local root
  root="$(mktemp -d "${TMPDIR:-/var/tmp}/qd-fresh-root.XXXXXX")"
  roots+=("$root")
  local start=$SECONDS
  # dpkg without a sync after every file: the root is thrown away, and installing is most of its time.
  mmdebstrap --quiet --variant=apt --dpkgopt=force-unsafe-io "${include[@]}" "$suite" "$root" "${mirrors[@]}"
  local made_in=$((SECONDS - start))
  echo "fresh $suite root made in $made_in s"
  cp /etc/resolv.conf "$root/etc/resolv.conf"
  mkdir -p "$root/src"
  # The checkout as it stands (uncommitted changes included), without build folders or caches.
  tools/source_files.sh | tar -C "$checkout" --null -T - -cf - \
    --ignore-failed-read 2>/dev/null | tar -C "$root/src" -xf -
  git -C "$checkout" rev-parse HEAD >"$root/src/.fresh-root-commit" 2>/dev/null || true
  [ -z "$qt_cache" ] || mkdir -p "$qt_cache" "$root/var/cache/quorvale-qt"
  unshare --mount --pid --fork --propagation private /bin/bash -c '
    set -euo pipefail
    root="$1"; apt_cache="$2"; bind="$3"; qt_cache="$4"; made_in="$5"; shift 5
    # The root a mount of its own, as "/" is on a machine: what reads the mount table (the list
    # of drives walked by default) then finds "/" there.
    mount --bind "$root" "$root"
    mount -t proc proc "$root/proc"
    mount -t sysfs sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs tmp "$root/tmp"
    mount --bind "$apt_cache" "$root/var/cache/apt/archives"
    if [ -n "$bind" ]; then
      mkdir -p "$root$bind"
      mount --bind "$bind" "$root$bind"
      mount -o remount,bind,ro "$root$bind"
    fi
    qt_setting=""
    if [ -n "$qt_cache" ]; then
      mount --bind "$qt_cache" "$root/var/cache/quorvale-qt"
      qt_setting=QD_QT_CACHE=/var/cache/quorvale-qt
    fi
    exec chroot "$root" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      LANG=C.UTF-8 TERM=dumb CI="${CI:-}" ${QD_JOBS:+QD_JOBS=$QD_JOBS} $qt_setting \
      QD_FRESH_ROOT_SECONDS="$made_in" /bin/bash -c "cd /src && $*"
  ' fresh-root "$root" "$apt_cache" "$bind" "$qt_cache" "$made_in" "$@"
  echo "fresh $suite root: '$*' passed in $((SECONDS - start)) s, the root's making included"
}

case "${1:-}" in
  "")
    in_fresh_root tools/demo.sh
    in_fresh_root tools/test.sh
    ;;
  --ci)
    qt_cache="${QD_QT_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvale-decrypt}"
    in_fresh_root QD_CI_IN_FRESH_ROOT=1 bash .ci/run
    ;;
  --windows) in_fresh_root tools/windows/test.sh ;;
  --)
    shift
    in_fresh_root "$*"
    ;;
  *)
    sed -n '2,20p' "$0" >&2
    exit 2
    ;;
esac
echo "fresh root: passed"
