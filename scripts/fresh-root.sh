#!/usr/bin/env bash
# Runs a command on a brand-new Debian machine of another release, as root:
#
#   bash scripts/fresh-root.sh SUITE 'COMMAND'      (for example: trixie 'bash scripts/test.sh')
#
# debootstraps a minimal root of SUITE (plus git and ca-certificates) from the
# Debian archive this machine's apt is configured with, clones the committed
# HEAD of this repository into /root/project there, and runs COMMAND in it
# through bash, with a clean environment (CI passes through), stdin closed.
# Whatever the command must have, its own scripts install, as on a new
# machine. The root lives in a private mount and PID namespace and is removed
# afterwards, whatever happened (ZUMU_KEEP_ROOT=1 keeps it). Exits with the
# command's code.
set -euo pipefail
(($# == 2)) || { echo "usage: $0 SUITE 'COMMAND'" >&2; exit 2; }
suite=$1 command=$2

# Inside the namespaces: mounts for the root, then the command in it.
if [ "${ZUMU_FRESH_ROOT_INNER:-}" ]; then
  root=$ZUMU_FRESH_ROOT_INNER
  mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
  mount --bind /sys "$root/sys"
  mount -o remount,bind,ro,nosuid,nodev,noexec "$root/sys"
  mount --bind /dev "$root/dev"
  mount --bind /dev/pts "$root/dev/pts"
  mount -t tmpfs -o mode=1777,nosuid,nodev shm "$root/dev/shm"
  rc=0
  env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 USER=root LOGNAME=root SHELL=/bin/bash ${CI:+CI=$CI} \
    chroot "$root" /bin/bash -c 'cd /root/project && eval "$1"' fresh-root "$command" || rc=$?
  # PID 1 of the namespace: what the command left running goes with it.
  exit "$rc"
fi

[ "$(id -u)" -eq 0 ] || { echo "fresh-root.sh: needs root (debootstrap, chroot, mounts)" >&2; exit 2; }
cd "$(dirname "$0")/.."
repo=$PWD
host_suite=$(. /etc/os-release && echo "$VERSION_CODENAME")

# The archive apt already uses here, from one-line or deb822 sources.
sources=()
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sources+=("$f")
done
mirror=$(sed 's/#.*//' "${sources[@]}" /dev/null |
  awk -v s="$host_suite" '
    $1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^https?:/ && $(i + 1) == s) { print $i; exit } }
    tolower($1) == "uris:" { uri = $2 }
    tolower($1) == "suites:" { for (i = 2; i <= NF; i++) if ($i == s && uri != "") { print uri; exit } }')
[ -n "$mirror" ] || { echo "fresh-root.sh: no '$host_suite' source in /etc/apt" >&2; exit 2; }

if ! command -v debootstrap >/dev/null; then
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

work=$(mktemp -d /var/tmp/zumu-root.XXXXXX)
root=$work/root
cleanup() {
  if [ "${ZUMU_KEEP_ROOT:-}" = 1 ]; then echo "fresh-root.sh: kept $root"; return; fi
  # The mounts were private to the namespace; refuse anyway if one shows here.
  if findmnt -rn -o TARGET | grep -qF -- "$root/"; then
    echo "fresh-root.sh: $root still has mounts; left in place" >&2
    return
  fi
  rm -rf --one-file-system "$work"
}
trap cleanup EXIT

start=$SECONDS
echo "fresh-root.sh: debootstrap $suite from $mirror"
if ! unshare --mount --propagation private -- env LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive \
    debootstrap --variant=minbase --components=main --include=git,ca-certificates \
    "$suite" "$root" "$mirror" >"$work/debootstrap.log" 2>&1; then
  tail -n 25 "$work/debootstrap.log"
  echo "fresh-root.sh: debootstrap failed" >&2
  exit 1
fi

# apt there reaches the same archive as here, for its own release: the
# sources with the suite renamed (updates and security too), the keyrings they
# name, and the local apt settings that no package owns (a new machine of
# this image has them too).
rm -f "$root/etc/apt/sources.list"
for f in "${sources[@]}"; do
  dest=$root/etc/apt/${f#/etc/apt/}
  sed -E "/^[[:space:]]*(Suites:|deb)/ s/\b$host_suite(-[a-z]+)?\b/$suite\1/g" "$f" >"$dest"
done
for f in /usr/share/keyrings/*.gpg /etc/apt/trusted.gpg.d/*; do
  [ -f "$f" ] && [ ! -e "$root$f" ] && install -D -m 0644 "$f" "$root$f"
done
for f in /etc/apt/apt.conf.d/* /etc/apt/preferences.d/*; do
  [ -f "$f" ] && ! dpkg -S "$f" >/dev/null 2>&1 && [ ! -e "$root$f" ] && cp "$f" "$root$f"
done
cp -L /etc/resolv.conf "$root/etc/resolv.conf"
# No init runs in the root: services never start from a package's scripts.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 0755 "$root/usr/sbin/policy-rc.d"

git -c safe.directory='*' clone -q --no-hardlinks "$repo" "$root/root/project"
echo "fresh-root.sh: Debian $(cat "$root/etc/debian_version") ready in $((SECONDS - start)) s;" \
  "running: $command"

rc=0
ZUMU_FRESH_ROOT_INNER=$root unshare --mount --pid --fork --kill-child=KILL --propagation private -- \
  bash "$repo/scripts/fresh-root.sh" "$suite" "$command" </dev/null || rc=$?
echo "fresh-root.sh: exit code $rc after $((SECONDS - start)) s on $suite"
exit "$rc"
