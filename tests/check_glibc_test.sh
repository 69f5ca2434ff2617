#!/usr/bin/env bash
# .ci/check-glibc against the packaged program, with the .deb and READMEs as
# they are, and with each of them wrong in a way that can slip in unnoticed:
# each wrong one must fail.
#   check_glibc_test.sh CHECK PROGRAM DEB README...
set -euo pipefail
check=$1
program=$2
deb=$3
shift 3
readmes=("$@")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The .deb again with an older glibc in its Depends.
mkdir -p "$work/old/DEBIAN"
dpkg-deb --ctrl-tarfile "$deb" | tar -x -C "$work/old/DEBIAN" ./control
sed -i 's/^Depends: .*/Depends: libc6 (>= 2.17)/' "$work/old/DEBIAN/control"
dpkg-deb --root-owner-group --build "$work/old" "$work/old.deb" >/dev/null
# A README that states, besides the right glibc, a stale one.
cp "${readmes[0]}" "$work/README.md"
printf '\nOn older systems it needs glibc 2.31.\n' >>"$work/README.md"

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
check_case "as packaged" pass "$deb" "${readmes[@]}"
check_case "depends on an older glibc" fail "$work/old.deb" "${readmes[@]}"
check_case "a README with a second, stale glibc" fail "$deb" "$work/README.md" "${readmes[@]:1}"
exit $((failures > 0))
