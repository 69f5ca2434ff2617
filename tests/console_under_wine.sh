#!/usr/bin/env bash
# sort3.exe in a real terminal: a tmux pane running it under Wine. The pane must
# show the texts as readable Chinese and the sorted numbers, and the program
# must wait at the pause until a key is sent.
# Usage: console_under_wine.sh WINE SORT3_EXE
set -u
wine=$1
program=$2
export LANG=C.UTF-8
unset LC_ALL LC_CTYPE
work=$(mktemp -d)
socket=sort3-test-$$
tmux_() { tmux -u -L "$socket" "$@"; }
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $1"
  echo "--- pane:"
  tmux_ capture-pane -p -t run 2>/dev/null
  exit 1
}

# Waits up to 30 s for the pane to show the given text.
wait_for() {
  for _ in $(seq 300); do
    tmux_ capture-pane -p -t run 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

tmux_ new-session -d -s run -x 100 -y 20 \
  "'$wine' '$program'; echo \$? > '$work/status'; sleep 60" || fail "tmux did not start"

wait_for "三数值排序函数" || fail "no readable title"
wait_for "分别输入a,b,c三数值" || fail "no readable prompt"
tmux_ send-keys -t run "3 1 2" Enter
wait_for "三数值从小到大排列为:" || fail "no readable result heading"
wait_for "1  2  3" || fail "no sorted numbers"

sleep 1
[ -e "$work/status" ] && fail "the program did not wait at the pause"
tmux_ send-keys -t run x
for _ in $(seq 300); do
  [ -s "$work/status" ] && break
  sleep 0.1
done
[ -s "$work/status" ] || fail "a key did not end the pause"
[ "$(cat "$work/status")" = 0 ] || fail "exit status $(cat "$work/status")"
echo "console shows readable Chinese and waits at the pause: ok"
