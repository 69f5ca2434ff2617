#!/usr/bin/env bash
# packaging/debian/check-glibc against the packaged program and its .deb, with a README
# that states the glibc the .deb depends on, and with the .deb or the README
# wrong in a way that can slip in unnoticed: each wrong one must fail. (The
# project's own READMEs state the glibc of its own Release build, which CI
# checks; the build under test may have other flags.)
#   check_glibc_test.sh CHECK PROGRAM DEB
set -euo pipefail
check=$1
program=$2
deb=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

depends=$(dpkg-deb --field "$deb" Depends)
stated=$(tr ',' '\n' <<<"$depends" | sed -n 's/^ *libc6 (>= \([0-9.]*\))$/\1/p')
if [ -z "$stated" ]; then
  echo "FAILED: the .deb depends on '$depends', on no version of libc6"
  exit 1
fi
printf 'The packaged program needs glibc %s or newer.\n' "$stated" >"$work/README.md"

# The .deb again with an older glibc in its Depends.
mkdir -p "$work/old/DEBIAN"
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$work/old/DEBIAN" ./control
sed -i 's/libc6 (>= [0-9.]*)/libc6 (>= 2.17)/' "$work/old/DEBIAN/control"
dpkg-deb --root-owner-group --build "$work/old" "$work/old.deb" >/dev/null
# A README that states, besides the right glibc, a stale one.
cp "$work/README.md" "$work/stale.md"
printf '\nOn older systems it needs glibc 2.31.\n' >>"$work/stale.md"

failures=0
# One case: its name, whether the check must pass, then the .deb and READMEs.
check_case() {
  local name=$1 passes=$2 result=fail
  shift 2
  if "$check" "$program" "$@" >"$work/out" 2>&1; then result=pass; fi
  if [ "$result" = "$passes" ]; then
    echo "ok: $name ($result)"
  else
    echo "FAILED: $name: the check should $passes, it did $result:"
    cat "$work/out"
    failures=$((failures + 1))
  fi
}
check_case "as packaged" pass "$deb" "$work/README.md"
check_case "depends on an older glibc" fail "$work/old.deb" "$work/README.md"
check_case "a README with a second, stale glibc" fail "$deb" "$work/stale.md"
exit $((failures > 0))
