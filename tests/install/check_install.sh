#!/usr/bin/env bash
# Installs a build into a temporary prefix (with a blank in its name) and checks
# what desktops, the MIME database, man and users expect of the installed files.
#   check_install.sh <build folder> <fixtures folder>
set -euo pipefail
build=$1
fixtures=$2
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
prefix="$tmp/pre fix"
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >"$tmp/install.log" || { cat "$tmp/install.log"; fail "cmake --install"; }

# Exactly the expected files; a build without the windowed program installs
# only the console tool and its page.
expected=$here/files.txt
if [ ! -e "$build/tresafe/tresafe" ]; then
  grep tresinfo "$here/files.txt" >"$tmp/expected"
  expected=$tmp/expected
fi
(cd "$prefix" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort) >"$tmp/files"
diff -u "$expected" "$tmp/files" || fail "installed files differ from $expected"

# Manual pages render without a warning, in German.
for page in "$prefix"/share/man/man1/*.1.gz; do
  warnings=$(LANG=de_DE.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >"$tmp/page.txt") || fail "man -l $page"
  [ -z "$warnings" ] || fail "man -l $page warns: $warnings"
  grep -q '^ÜBERSICHT' "$tmp/page.txt" || fail "$page has no ÜBERSICHT section"
  grep -q '^DATEIEN' "$tmp/page.txt" || fail "$page has no DATEIEN section"
  zcat "$page" | grep -q "Argon2id + XChaCha20-Poly1305" || fail "$page does not name the sealed format"
done

# The installed console tool runs and reads a key file; the password comes from
# standard input as the manual page recommends.
out=$(printf 'Kennwort\n' | LANG=de_DE.UTF-8 "$prefix/bin/tresinfo" "$fixtures/v252.trl" - S '*')
grep -q '^Sparkasse' <<<"$out" || fail "installed tresinfo did not list the fixture's key: $out"

if [ ! -e "$build/tresafe/tresafe" ]; then
  echo "install check passed: the console tool and its page (no windowed program in this build)"
  exit 0
fi

desktop=$prefix/share/applications/tresafe.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
# Exec names the installed program, quoted (the prefix has a blank).
grep -qxF "Exec=\"$prefix/bin/tresafe\" %f" "$desktop" || fail "Exec line: $(grep ^Exec "$desktop")"
grep -qx 'MimeType=application/x-tresoria;' "$desktop" || fail "desktop entry without the key file type"

appstreamcli validate --no-net "$prefix/share/metainfo/org.example.tresoria.tresafe.metainfo.xml" >"$tmp/as.log" 2>&1 ||
  { cat "$tmp/as.log"; fail "appstreamcli validate"; }

# The MIME package is valid for the database and gives .trl its own icon.
cp -r "$prefix/share/mime" "$tmp/mime"
update-mime-database "$tmp/mime" || fail "update-mime-database"
grep -qx 'application/x-tresoria:\*.trl' "$tmp/mime/globs" || fail "*.trl is not claimed"
grep -q '<icon name="application-x-tresoria"/>' "$prefix/share/mime/packages/x-tresoria.xml" || fail "MIME type icon"

# Every PNG has the size its folder names.
for png in "$prefix"/share/icons/hicolor/*x*/*/*.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  file -b "$png" | grep -q "PNG image data, ${size/x/ x }," || fail "$png is not $size: $(file -b "$png")"
done
echo "install check passed: $(wc -l <"$tmp/files") files under a prefix with a blank"
