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
