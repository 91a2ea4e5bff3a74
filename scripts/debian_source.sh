#!/usr/bin/env bash
# Unpacks the Debian source package that an installed package was built from into a folder:
#   debian_source.sh <installed package> <folder>
# apt fetches it from the archives this system installs from, read as source archives; their
# indexes and the download stay in a folder of their own beside the target, so the system's own
# apt set-up and state are untouched. Nothing is done when the folder holds the sources already.
set -euo pipefail
package=$1
target=$2
if [ -f "$target/.unpacked" ]; then
  exit 0
fi
source=$(dpkg-query -W -f='${source:Package}' "$package")
version=$(dpkg-query -W -f='${source:Version}' "$package")
work="$target.apt"
rm -rf "$work" "$target"
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

# the same archives, as source archives; both forms of apt's source lists
if [ -f /etc/apt/sources.list ]; then
  sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' /etc/apt/sources.list > "$work/sources.list"
fi
for list in /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -nE 's/^[[:space:]]*deb([[:space:]])/deb-src\1/p' "$list" > "$work/sources.list.d/$(basename "$list")"
done
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] && sed -E 's/^Types:.*/Types: deb-src/' "$list" > "$work/sources.list.d/$(basename "$list")"
done

apt=(apt-get -q -o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
     -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o APT::Sandbox::User=root)
"${apt[@]}" update >"$work/update.log" 2>&1 || { cat "$work/update.log" >&2; exit 1; }
(cd "$work/download" && "${apt[@]}" source --download-only "$source=$version") >"$work/source.log" 2>&1 ||
  { cat "$work/source.log" >&2; exit 1; }
dpkg-source --no-copy -x "$work/download/${source}_${version#*:}.dsc" "$target" >"$work/unpack.log" 2>&1 ||
  { cat "$work/unpack.log" >&2; exit 1; }
touch "$target/.unpacked"
rm -rf "$work"
