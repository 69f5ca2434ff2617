#!/usr/bin/env bash
# The version a tree's files carry (cmake/version.cmake, run as a script),
# for trees made here: a release, a development tree in git some commits
# after the version was set, the same outside git, with the version given,
# and with a wrong one given; then the order of the versions as dpkg, rpm
# and pacman compare them, where they are installed: the release before a
# development build, which comes before the next release.
#   version_test.sh cmake/version.cmake
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# A tree of version 2.5.0 whose changelog begins with TOP.
tree() {
  local dir=$1 top=$2
  mkdir -p "$dir/cmake"
  cp "$script" "$dir/cmake/version.cmake"
  printf 'project(sort3\n  VERSION 2.5.0\n  LANGUAGES CXX)\n' >"$dir/CMakeLists.txt"
  printf '# Changelog\n\n%s\n\n- an item\n\n## 2.5.0 (2026-11-02)\n\n- an item\n' "$top" >"$dir/CHANGELOG.md"
}
version_of() {
  (cd "$1" && shift && cmake "$@" -P cmake/version.cmake 2>&1)
}
expect() {
  local what=$1 want=$2 got=$3
  if [[ $got =~ ^$want$ ]]; then
    echo "$what: $got"
  else
    fail "$what: '$got', not '$want'"
  fi
}
commit() {
  git -C "$1" -c user.name=t -c user.email=t@example.org commit -q --allow-empty -m "$2" \
    --date=2026-12-0"$3"T10:00:00Z
}

tree "$work/release" "## 2.5.0 (2026-11-02)"
sed -i '3,6d' "$work/release/CHANGELOG.md"
expect "a release" "2.5.0" "$(version_of "$work/release")"
expect "its installer's version" "2\.5\.0" "$(version_of "$work/release" -D SORT3_PRINT=SORT3_MSI_VERSION)"

# In git: a first commit, the one that set 2.5.0, then three more.
tree "$work/dev" "## Unreleased"
git -C "$work/dev" init -q
sed -i 's/2\.5\.0/2.4.0/' "$work/dev/CMakeLists.txt"
git -C "$work/dev" add -A
GIT_COMMITTER_DATE=2026-12-01T10:00:00Z commit "$work/dev" "2.4.0" 1
sed -i 's/2\.4\.0/2.5.0/' "$work/dev/CMakeLists.txt"
git -C "$work/dev" add -A
GIT_COMMITTER_DATE=2026-12-02T10:00:00Z commit "$work/dev" "2.5.0" 2
for day in 3 4 5; do
  GIT_COMMITTER_DATE=2026-12-0${day}T10:00:00Z commit "$work/dev" "work" "$day"
done
hash=$(git -C "$work/dev" rev-parse HEAD)
dev=$(version_of "$work/dev")
expect "a development tree, three commits on" "2\.5\.0\+dev\.3\.g${hash:0:8}" "$dev"
expect "its installer's version" "2\.5\.0\.3" "$(version_of "$work/dev" -D SORT3_PRINT=SORT3_MSI_VERSION)"

rm -rf "$work/dev/.git"
expect "the same outside git" "2\.5\.0\+dev" "$(version_of "$work/dev")"
expect "outside git, the version given" "2\.5\.0\+dev\.3\.g${hash:0:8}" \
  "$(version_of "$work/dev" -D "SORT3_VERSION=$dev")"
expect "outside git, another release's version given" ".*no development version of 2\.5\.0.*" \
  "$(version_of "$work/dev" -D SORT3_VERSION=2.6.0+dev.1.gabcdef01 | tr '\n' ' ')"
expect "a release given another version" ".*this tree is release 2\.5\.0.*" \
  "$(version_of "$work/release" -D SORT3_VERSION=2.5.0+dev.1.gabcdef01 | tr '\n' ' ')"

# Each pair in order: the older first.
pairs=("2.5.0 $dev" "$dev 2.5.1" "$dev 2.6.0" "2.5.0+dev.3.g${hash:0:8} 2.5.0+dev.12.g00000000"
  "2.5.0+dev 2.5.0+dev.3.g${hash:0:8}")
compared=0
for pair in "${pairs[@]}"; do
  read -r older newer <<<"$pair"
  if command -v dpkg >/dev/null; then
    dpkg --compare-versions "$older" lt "$newer" || fail "dpkg orders $newer before $older"
    compared=1
  fi
  if command -v rpm >/dev/null; then
    order=$(rpm --eval "%{lua: print(rpm.vercmp('$older', '$newer'))}")
    [ "$order" = -1 ] || fail "rpm orders $newer before $older ($order)"
    compared=1
  fi
  if command -v vercmp >/dev/null; then
    [ "$(vercmp "$older" "$newer")" = -1 ] || fail "pacman orders $newer before $older"
    compared=1
  fi
done
if [ "$compared" = 0 ]; then
  echo "no dpkg, rpm or vercmp: the order is not compared"
  exit 77
fi
echo "ordered as ${pairs[*]} by each of: $(command -v dpkg rpm vercmp | xargs -n1 basename | tr '\n' ' ')"
exit $((failures > 0))
