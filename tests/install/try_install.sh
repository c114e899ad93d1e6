#!/usr/bin/env bash
# Installs and removes a .deb for real, but in a throwaway root: a private
# mount namespace whose /usr, /etc and /var are overlays on the machine's own,
# so nothing reaches the machine. Checks that the package installs, that its
# maintainer scripts register the desktop entry and the key file type, that
# the installed tresinfo answers, and that removing leaves nothing behind.
#   try_install.sh <package.deb> <fixtures folder>
# Skips (exit 0, with the reason) where the machine allows no such root.
set -euo pipefail
deb=$(realpath "$1")
fixtures=$(realpath "$2")
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -z "${TR_IN_THROWAWAY_ROOT:-}" ]; then
  if [ "$(id -u)" -ne 0 ] || ! unshare -m true 2>/dev/null; then
    echo "SKIP: installing into a throwaway root needs root and mount namespaces"
    exit 0
  fi
  tmp=$(mktemp -d)
  trap 'rm -rf "$tmp"' EXIT
  TR_IN_THROWAWAY_ROOT=$tmp exec unshare -m "$0" "$deb" "$fixtures"
fi

tmp=$TR_IN_THROWAWAY_ROOT
mount --make-rprivate /
for dir in usr etc var; do
  mkdir -p "$tmp/$dir.upper" "$tmp/$dir.work"
  if ! mount -t overlay overlay -o "lowerdir=/$dir,upperdir=$tmp/$dir.upper,workdir=$tmp/$dir.work" "/$dir" 2>/dev/null; then
    echo "SKIP: no overlay file system for a throwaway root"
    exit 0
  fi
done

if dpkg-query -W tresoria >/dev/null 2>&1; then
  dpkg -r tresoria >/dev/null || fail "removing the package installed before"
fi
dpkg -i "$deb" >"$tmp/install.log" 2>&1 || { cat "$tmp/install.log"; fail "dpkg -i"; }
out=$(printf 'Kennwort\n' | LANG=de_DE.UTF-8 tresinfo "$fixtures/v252.trl" - S '*')
grep -q '^Sparkasse' <<<"$out" || fail "installed tresinfo: $out"
LANG=de_DE.UTF-8 man -w tresinfo | grep -q '^/usr/share/man/man1/tresinfo.1.gz$' || fail "man tresinfo not found"
# postinst refreshed the MIME cache and the desktop database.
grep -qx 'application/x-tresoria:\*.trl' /usr/share/mime/globs || fail "MIME cache does not know *.trl"
grep -q '^application/x-tresoria=.*tresafe.desktop' /usr/share/applications/mimeinfo.cache ||
  fail "desktop database does not open .trl files with tresafe"

dpkg -r tresoria >"$tmp/remove.log" 2>&1 || { cat "$tmp/remove.log"; fail "dpkg -r"; }
if [ -e /usr/bin/tresinfo ] || [ -e /usr/bin/tresafe ]; then fail "programs left after removal"; fi
[ -z "$(find /usr/share -name 'tresafe.desktop' -o -name 'x-tresoria.xml' -o -name '*tresoria*.png' -o -name 'tresafe.1.gz')" ] ||
  fail "files left after removal"
! grep -q 'x-tresoria' /usr/share/mime/globs || fail "MIME cache still knows the key file type"
! grep -q 'tresafe.desktop' /usr/share/applications/mimeinfo.cache 2>/dev/null || fail "desktop database still names tresafe"
echo "throwaway root: installed, registered, answered, removed cleanly"
