# Sourced by the .ci scripts, after the cd to the top of the tree.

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

# The version, as project() in CMakeLists.txt sets it.
sort3_version() {
  sed -n 's/^  VERSION \([0-9.]*\)$/\1/p' CMakeLists.txt
}

# For the checks that go on after a failure and fail at the end: fail says
# why on standard error, and the script ends with `exit $status`.
status=0
fail() {
  echo "$1" >&2
  status=1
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
    fail "left after $4: $(echo $left)"
  else
    echo "$4 left nothing"
  fi
}
