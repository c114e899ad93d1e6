#!/usr/bin/env bash
# Checks a built .deb: its control fields, its file list against the install
# rules, its maintainer scripts, and the installed tresinfo unpacked into a
# throwaway root and run on a fixture.
#   check_deb.sh <package.deb> <fixtures folder> <build folder of the package>
set -euo pipefail
deb=$1
fixtures=$2
build=$3
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

dpkg-deb --info "$deb" >"$tmp/info" || fail "dpkg-deb --info"
field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = tresoria ] || fail "Package: $(field Package)"
# The version the program shows in its about box.
[ "$(field Version)" = "$(cat "$build/install/version.txt")" ] || fail "Version: $(field Version)"
[ "$(field Section)" = utils ] || fail "Section: $(field Section)"
grep -q '<support@tresoria.example.org>' <<<"$(field Maintainer)" || fail "Maintainer: $(field Maintainer)"
[ -n "$(field Description)" ] || fail "no Description"
depends=$(field Depends)
# Computed from the binaries, plus the plugins no link shows.
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for dep in libc6 libstdc++6 libssl3 libqt6widgets6 libqt6gui6 libqt6core6 libqt6svg6; do
  grep -qxF "$dep" <<<"$names" || fail "Depends lacks $dep: $depends"
done
grep -q 'postinst' "$tmp/info" || fail "postinst missing"
grep -q 'postrm' "$tmp/info" || fail "postrm missing"

# The same files as the install rules, under /usr.
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ {print $NF}' | sed 's|^\./usr/||' | LC_ALL=C sort >"$tmp/files"
diff -u "$here/files.txt" "$tmp/files" || fail "package contents differ from the install rules"
dpkg-deb --contents "$deb" | awk '$1 !~ /^d/ && $2 != "root/root" {bad=1} END {exit bad}' || fail "files not owned by root"

dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$tmp" ./postinst ./postrm
for script in postinst postrm; do
  [ -x "$tmp/$script" ] || fail "$script is not executable"
  sh -n "$tmp/$script" || fail "$script has a syntax error"
  grep -q 'update-desktop-database -q /usr/share/applications' "$tmp/$script" || fail "$script: desktop database"
  grep -q 'update-mime-database /usr/share/mime' "$tmp/$script" || fail "$script: MIME cache"
done

# Unpacked into a throwaway root, the programs and their desktop entry work.
root=$tmp/root
dpkg-deb -x "$deb" "$root"
grep -qxF 'Exec="/usr/bin/tresafe" %f' "$root/usr/share/applications/tresafe.desktop" || fail "Exec line"
desktop-file-validate "$root/usr/share/applications/tresafe.desktop" || fail "desktop-file-validate"
file -b "$root/usr/bin/tresinfo" | grep -q 'stripped' || fail "tresinfo: $(file -b "$root/usr/bin/tresinfo")"
file -b "$root/usr/bin/tresinfo" | grep -q 'not stripped' && fail "tresinfo is not stripped"
out=$(printf 'Kennwort\n' | LANG=de_DE.UTF-8 "$root/usr/bin/tresinfo" "$fixtures/v252.trl" - S '*')
grep -q '^Sparkasse' <<<"$out" || fail "unpacked tresinfo did not list the fixture's key: $out"
echo "package check passed: $(basename "$deb"), $(wc -l <"$tmp/files") files, Depends: $depends"
