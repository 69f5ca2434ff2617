# shellcheck shell=bash
# Sourced by the .ci scripts and the packaging checks, after the cd to the
# top of the tree.

# Each build takes as many jobs as there are cores, not make's unbounded -j,
# also when several stages build at once.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}

# Whether this tree is a git clone of its own, not the unpacked source archive
# (even one unpacked inside some other repository).
is_git_clone() {
  [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]
}

# For the scripts that work only in a git clone, because they clone it or
# build from its last commit: anywhere else they say so in one line and stop.
require_git_clone() {
  if ! is_git_clone; then
    echo "${0##*/}: works only in a git clone of sort3, and $(pwd -P) is none" >&2
    exit 1
  fi
}

# The version the files carry: the release's, or a development build's
# (cmake/version.cmake).
sort3_version() {
  cmake -P cmake/version.cmake
}

# The Windows installer's ProductVersion: a release's version, a development
# build's X.Y.Z.N (cmake/version.cmake), which Apps and Features shows.
msi_version() {
  cmake -D SORT3_PRINT=SORT3_MSI_VERSION -P cmake/version.cmake
}

# A setting the release's builds were given, as CMake kept it in BUILD
# (linux unless named), empty where none was: SORT3_HOMEPAGE, SORT3_CONTACT.
#   release_setting NAME [BUILD]
release_setting() {
  sed -n "s/^$1:STRING=//p" "build/release-work/${2:-linux}/CMakeCache.txt"
}

# SHA256SUMS in DIR: the checksum of each other file there, in name order.
write_sha256sums() {
  local summed
  mapfile -t summed < <(find "$1" -mindepth 1 -maxdepth 1 ! -name SHA256SUMS ! -name SHA256SUMS.asc \
    -printf '%f\n' | LC_ALL=C sort)
  (cd "$1" && sha256sum "${summed[@]}" >SHA256SUMS)
}

# The release's PKGBUILD, from packaging/arch/PKGBUILD.in: the version, the
# source archive's checksum (ARCHIVE's), and the project's home page and
# contact where the builds were given them (their lines left out if not).
pkgbuild_of() {
  local sum homepage contact
  sum=$(sha256sum <"$1" | cut -d' ' -f1)
  homepage=$(release_setting SORT3_HOMEPAGE)
  contact=$(release_setting SORT3_CONTACT)
  sed -e "s|@VERSION@|$(sort3_version)|g; s|@SHA256@|$sum|g" \
    -e "${homepage:+s|@HOMEPAGE@|$homepage|}${homepage:-/@HOMEPAGE@/d}" \
    -e "${contact:+s|@CONTACT@|$contact|}${contact:-/@CONTACT@/d}" packaging/arch/PKGBUILD.in
}

# The two newest releases of the changelog other than this version (for a
# development build, the release it follows and the one before). The
# Windows checks install an installer of the first before this one's (an
# upgrade) and of the second after it (refused): .ci/build-release makes
# both from this release's own files, build/release-work/earlier/.
earlier_releases() {
  sed -n 's/^## \([0-9.]*\) (.*)$/\1/p' CHANGELOG.md | grep -vxF "$(sort3_version)" | head -n 2
}

# The release that project() in CMakeLists.txt names (the one a development
# build follows).
project_version() {
  sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt
}

# For the checks that go on after a failure and fail at the end: fail says
# why on standard error, and the script ends with `exit $status`; a part of
# a check says it passed only when `failures` did not grow meanwhile.
status=0
failures=0
fail() {
  echo "$1" >&2
  # shellcheck disable=SC2034  # read by the scripts that source this file
  status=1
  failures=$((failures + 1))
}

# What the release's amd64 .deb's program writes for "3 1 2" (a pipe's GBK
# bytes, the same on every Linux build), into FILE.
#   reference_dialogue DEB FILE
reference_dialogue() {
  local unpacked
  unpacked=$(mktemp -d)
  dpkg-deb -x "$1" "$unpacked"
  printf '3 1 2\n' | "$unpacked/usr/bin/sort3" >"$2"
  rm -rf "$unpacked"
}

# Runs COMMAND with "3 1 2" as its input and fails unless it writes the bytes
# of EXPECTED (reference_dialogue's file); WHAT names the program.
#   writes_the_dialogue EXPECTED WHAT COMMAND...
writes_the_dialogue() {
  local expected=$1 what=$2 got
  shift 2
  got=$(mktemp)
  if printf '3 1 2\n' | "$@" >"$got" && cmp -s "$expected" "$got"; then
    echo "$what writes the .deb program's $(wc -c <"$expected") bytes"
  else
    fail "$what wrote other bytes: $(od -c "$got" | head -n 3)"
  fi
  rm -f "$got"
}

# Every path below ROOT, sorted: a package tool's root before and after.
tree_of() {
  (cd "$1" && find . | sort)
}

# Fails unless ROOT holds nothing beyond the listing BEFORE (tree_of's) but
# what the pattern KEPT matches (the tool's own records); WHAT names the
# removal.
#   nothing_left ROOT BEFORE KEPT WHAT
nothing_left() {
  local left
  left=$(comm -13 <(echo "$2") <(tree_of "$1") | grep -v -e "$3" || true)
  if [ -n "$left" ]; then
    fail "left after $4: $(paste -sd" " <<<"$left")"
  else
    echo "$4 left nothing"
  fi
}

# The time every file of a release carries, exported as SOURCE_DATE_EPOCH:
# the one set where it is set, else the last commit's, and outside a git
# clone (the unpacked source archive) noon UTC on the date of the newest
# entry of CHANGELOG.md, the release date the manuals show.
export_source_date_epoch() {
  local released
  if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if is_git_clone; then
      SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    else
      released=$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p' CHANGELOG.md | sed -n 1p)
      SOURCE_DATE_EPOCH=$(date -u -d "$released 12:00:00" +%s)
    fi
  fi
  export SOURCE_DATE_EPOCH
}

# For the checks of the release's files: unless build/release holds a
# release (.ci/build-release), they say so in one line and stop.
require_release() {
  if [ ! -s build/release/SHA256SUMS ]; then
    echo "$0: no release in build/release: run .ci/run release first" >&2
    exit 1
  fi
}

# For the checks that make one of the release's files again: the time
# build-release gave them, exported as SOURCE_DATE_EPOCH.
export_release_time() {
  SOURCE_DATE_EPOCH=$(cat build/release-work/source-date-epoch)
  export SOURCE_DATE_EPOCH
}

# The files of the packaging families that git tracks, NAME being one of
# a family's files (release-files, build, check): what lies untracked in
# packaging/ makes no part of a release or of CI. Outside a git clone (an
# unpacked source archive), every family's.
#   family_files NAME
family_files() {
  if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    git ls-files "packaging/*/$1" | grep -E "^packaging/[^/]+/$1\$" || true
  else
    ls packaging/*/"$1" 2>/dev/null || true
  fi
}

# The release's files, one name a line, as the packaging families list them
# (packaging/*/release-files, with @VERSION@ for the version).
release_files() {
  local version lists
  version=$(sort3_version)
  mapfile -t lists < <(family_files release-files)
  sed -n "/^[^#]/{s/@VERSION@/$version/g;p}" "${lists[@]}" | cut -d" " -f1 | LC_ALL=C sort
}

# A home of its own for the normal user USER, for one check: nothing that
# another check leaves in the user's home (caches, ~/.local/bin, a Wine
# prefix) can change what this one finds. Prints its path; gone at exit only
# if the caller removes it.
#   home=$(user_home USER)
user_home() {
  local home
  home=$(mktemp -d /tmp/sort3-home.XXXXXX)
  chown "$1:" "$home"
  chmod 755 "$home"
  echo "$home"
}

# Runs COMMAND as USER with HOME, USER and LOGNAME set for HOME, and the
# caches there too (not the caller's, which the user cannot write).
#   run_as USER HOME COMMAND...
run_as() {
  local user=$1 home=$2
  shift 2
  runuser -u "$user" -- env HOME="$home" USER="$user" LOGNAME="$user" \
    XDG_CACHE_HOME="$home/.cache" npm_config_cache="$home/.npm" "$@"
}

# The working tree as it is (tracked files and new ones git does not ignore,
# uncommitted changes and all) copied into DIR, for USER.
#   copy_tree DIR USER
copy_tree() {
  mkdir -p "$1"
  git ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$file" ] && printf '%s\0' "$file"; done |
    tar --null -T - -cf - | tar -xf - -C "$1"
  chown -R "$2:" "$1"
}

# The developers' build's dialogue tests (build/dev), which the checks of the
# other builds run on those builds' programs; built here only where they are
# missing (in CI the stage dev-build has built them, and nothing may build in
# build/dev while the stage dev tests there). Prints the test's path.
dev_dialogue_test() {
  if [ ! -x build/dev/tests/dialogue_test ]; then
    cmake --preset dev >/dev/null
    cmake --build --preset dev --target dialogue_test >/dev/null
  fi
  echo "$PWD/build/dev/tests/dialogue_test"
}

# Fails (see fail) unless PROGRAM is for every Raspberry Pi: ARMv6 with
# VFPv2 and the hard-float ABI, as GNU readelf names them; WHAT names it.
#   for_armv6 PROGRAM WHAT
for_armv6() {
  local attributes tag
  attributes=$(readelf -h -A "$1")
  for tag in "Tag_CPU_arch: v6$" "Tag_FP_arch: VFPv2$" "hard-float ABI"; do
    grep -q "$tag" <<<"$attributes" || fail "$2: the program lacks ${tag%$}"
  done
}

# Runs the bash SCRIPT as USER, in a home of its own, in a copy of the tree as
# it is (copy_tree) at a folder named with a space and Chinese characters,
# "张三的 FOLDER/sort3", whose path it prints first; both are gone afterwards.
#   in_user_copy USER FOLDER SCRIPT
in_user_copy() {
  local user=$1 work home tree result=0
  work=$(mktemp -d)
  chmod 755 "$work"
  home=$(user_home "$user")
  tree="$work/张三的 $2/sort3"
  copy_tree "$tree" "$user"
  chown -R "$user:" "$work"
  echo "as $user, in $tree"
  run_as "$user" "$home" bash -c "cd \"\$1\" && $3" _ "$tree" || result=$?
  rm -rf "$work" "$home"
  return $result
}

# zig builds of several targets at the same time (each one's compiler checks
# and its C library's build run one after another, on few of the cores):
# zig_build_start DIR TARGET [CMAKE-ARGUMENTS...] starts .ci/zig-build into
# DIR, its output kept in DIR.out; zig_build_done DIR waits for it, shows
# that output and fails as the build failed.
declare -A zig_build_pids=()
zig_build_start() {
  local dir=$1 target=$2
  shift 2
  mkdir -p "$(dirname "$dir")"
  .ci/zig-build "$target" "$dir" "$@" >"$dir.out" 2>&1 &
  zig_build_pids[$dir]=$!
}
zig_build_done() {
  local dir=$1 status=0
  wait "${zig_build_pids[$dir]}" || status=$?
  cat "$dir.out"
  return "$status"
}

# test_programs DIR prints how many test programs the build in DIR made (0
# for a build of the program alone).
test_programs() {
  [ -d "$1/tests" ] || { echo 0; return; }
  find "$1/tests" -maxdepth 1 -type f -name "*_test" | wc -l
}
