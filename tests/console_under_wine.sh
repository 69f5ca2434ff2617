#!/usr/bin/env bash
# sort3.exe in a real terminal: a tmux pane running it under Wine, started
# straight from the terminal and from the command interpreter with its output
# sent to CON (a console handle opened for writing only). Each time the pane
# must show the texts as readable Chinese, the sorted numbers and the command
# interpreter's pause message, and the program must wait at the pause until a
# key is sent.
#
# With --stand-in, the prefix's system32\cmd.exe is the stand-in interpreter
# (WINEDLLOVERRIDES=cmd.exe=n): on a console the pause must first take the
# interpreter's message from a pause answered at once ("cmd.exe /d /u /c
# pause", its input not the console), show it, then run "cmd.exe /d /c
# pause" on the console's input, its own copy of the message discarded.
#
# With --second-key, a second Enter follows the numbers after 0, 5, 20, 50
# and 100 ms (and 150, 200, 300, for a slower machine, and, where the
# message takes longer, every 20 ms in the last 100 ms before it shows, as
# measured first), and the result line after 0 and 30 ms: one that reaches
# the console before the pause message shows
# must not end the pause; the pane is read every few milliseconds to tell
# which it was.
#
# Full-width digits (３ １ ２, as a Chinese input method types them in its
# full-width mode) and ideographic spaces (1　2　3) are typed too: the console
# hands the program its code page's bytes, and the read takes ASCII digits
# and white space alone. On code page 437 (this script's own locale) the
# console turns both into ASCII, 1  2  3; with --code-page-936 (Wine in the
# zh_CN.UTF-8 locale that the environment names) they stay GBK characters:
# 0  0  0 and 0  0  1.
# Usage: console_under_wine.sh WINE SORT3_EXE [--stand-in | --second-key | --code-page-936]
set -u
wine=$1
program=$2
mode=${3:-}
windows_program="Z:${program//\//\\}"
# The interpreter's pause message begins so in Wine's English, or Chinese.
pause_begins="Press any key"
if [ "$mode" = --code-page-936 ]; then
  pause_begins="请按任意键"
else
  export LANG=C.UTF-8
fi
# One of the program's texts (src/texts.h) as the pane shows it: UTF-8, no
# line feed.
text() {
  local literal
  literal=$(sed -n "s/^#define $1 //p" "$(dirname "$0")/../src/texts.h" | sed 's/" "//g; s/^"//; s/"$//')
  printf '%b' "$literal" | iconv -f GBK -t UTF-8 | tr -d '\n'
}
title=$(text TITLE_LINE)
prompt=$(text PROMPT_LINE)
heading=$(text RESULT_HEADING)
if [ -z "$title" ] || [ -z "$prompt" ] || [ -z "$heading" ]; then
  echo "FAIL: the texts could not be read from src/texts.h"
  exit 1
fi
if [ "$mode" != --code-page-936 ]; then
  unset LC_ALL LC_CTYPE
fi
work=$(mktemp -d)
tries=0
socket=
tmux_() { tmux -u -L "$socket" "$@"; }
# shellcheck disable=SC2317  # run by the trap below
cleanup() {
  tmux_ kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

failed=0
fail() {
  echo "FAIL ($how): $1"
  echo "--- pane:"
  tmux_ capture-pane -p -t run 2>/dev/null
  failed=1
}

# Waits up to 30 s for the pane to show the given text.
wait_for() {
  for _ in $(seq 300); do
    tmux_ capture-pane -p -t run 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  return 1
}

# The last line of the pane that is not empty.
last_line() {
  tmux_ capture-pane -p -t run 2>/dev/null | sed '/^ *$/d' | tail -n 1
}

# A fresh pane that runs sort3.exe under Wine, its exit status then written
# to $work/status.
start_program() {
  rm -f "$work/status"
  tmux_ kill-server >/dev/null 2>&1
  tries=$((tries + 1))
  socket=sort3-test-$$-$tries
  tmux_ new-session -d -s run -x 100 -y 20 -c "$work" \
    "$(printf '%q %q' "$wine" "$program"); echo \$? > $(printf %q "$work/status"); sleep 60"
}

# Waits up to 30 s for the exit status; true when it is 0.
exits_with_zero() {
  for _ in $(seq 300); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ "$(cat "$work/status" 2>/dev/null)" = 0 ]
}

# Runs one way of starting the program; returns at its first failure. With a
# third argument, the pane runs Wine's command interpreter and that line is
# typed at its prompt; `exit %ERRORLEVEL%` then hands on the program's status.
try() {
  how=$1
  local command=$2 typed=${3:-}
  rm -f "$work/status"
  tmux_ kill-server >/dev/null 2>&1
  tries=$((tries + 1))
  socket=sort3-test-$$-$tries
  tmux_ new-session -d -s run -x 100 -y 20 -c "$work" \
    "$command; echo \$? > $(printf %q "$work/status"); sleep 60" ||
    { fail "tmux did not start"; return; }
  if [ -n "$typed" ]; then
    wait_for ">" || { fail "no prompt of the command interpreter"; return; }
    tmux_ send-keys -t run -l "$typed"
    tmux_ send-keys -t run Enter
  fi

  wait_for "$title" || { fail "no readable title"; return; }
  wait_for "$prompt" || { fail "no readable prompt"; return; }
  # Keys typed ahead of the pause (a second Enter, a fourth line pasted),
  # typed with the numbers in one burst, so that they are in the console's
  # input buffer before the read returns: they must not end the pause.
  if [ -n "$ahead" ]; then
    tmux_ send-keys -t run "3 1 2" Enter Enter "4 5 6" Enter
  else
    tmux_ send-keys -t run "3 1 2" Enter
  fi
  wait_for "$heading" || { fail "no readable result heading"; return; }
  wait_for "1  2  3" || { fail "no sorted numbers"; return; }
  # The command interpreter's message must reach the screen, not the capture
  # of standard output, before anyone presses a key.
  wait_for "Press any key" || { fail "no pause message on the screen"; return; }

  sleep 1
  if [[ $(last_line) != *"Press any key"* ]] || [ -e "$work/status" ]; then
    fail "the program did not wait at the pause"
    return
  fi
  tmux_ send-keys -t run x
  if [ -n "$typed" ]; then
    sleep 1
    [[ $(last_line) == *">" ]] || { fail "no prompt after the pause"; return; }
    tmux_ send-keys -t run -l 'exit %ERRORLEVEL%'
    tmux_ send-keys -t run Enter
  fi
  for _ in $(seq 300); do
    [ -s "$work/status" ] && break
    sleep 0.1
  done
  [ -s "$work/status" ] || { fail "a key did not end the pause"; return; }
  [ "$(cat "$work/status")" = 0 ] || { fail "exit status $(cat "$work/status")"; return; }
  echo "ok ($how): readable Chinese, the pause message, waits for a key"
}

# The pause's interpreter as the stand-in records it, sort3.exe started from
# the terminal.
recorded() {
  how="the stand-in's record"
  local system="$WINEPREFIX/drive_c/windows/syswow64"
  [ -d "$system" ] || system="$WINEPREFIX/drive_c/windows/system32"
  rm -f "$system/cmd.exe.ran" "$system/cmd.exe.output" "$system/cmd.exe.input" "$work/status"
  socket=sort3-test-$$-recorded
  tmux_ new-session -d -s run -x 100 -y 20 -c "$work" \
    "$(printf '%q %q' "$wine" "$program"); echo \$? > $(printf %q "$work/status"); sleep 60" ||
    { fail "tmux did not start"; return; }
  wait_for "$prompt" || { fail "no readable prompt"; return; }
  tmux_ send-keys -t run "3 1 2" Enter
  wait_for "stand-in ran" || { fail "the stand-in's words are not on the console"; return; }
  exits_with_zero || { fail "no exit status 0"; return; }
  [ "$(cat "$system/cmd.exe.ran" 2>/dev/null)" = "cmd.exe /d /u /c pause
cmd.exe /d /c pause" ] ||
    { fail "the interpreter's command lines: $(cat "$system/cmd.exe.ran" 2>&1)"; return; }
  [ "$(cat "$system/cmd.exe.input")" = "not a console
console" ] ||
    { fail "the interpreter's input: $(cat "$system/cmd.exe.input")"; return; }
  [ "$(cat "$system/cmd.exe.output")" = "not a console
not a console" ] ||
    { fail "the interpreter's output: $(cat "$system/cmd.exe.output")"; return; }
  echo "ok ($how): the message from a pause answered at once, then the pause on the console"
}

# Numbers, then a second Enter GAP ms later (with --after-result, GAP ms
# after the result line shows, the pane read every few milliseconds for it:
# on a loaded machine the time from the numbers to the pause varies from run
# to run, and the pause begins just after the result). The pane is read just
# before and just after the Enter is sent: an Enter sent while the pause
# message was not yet on the screen must leave the pause waiting; one sent
# after it showed must end it.
#   second_key GAP [--after-result]
second_key() {
  local after=numbers
  [ -z "${2:-}" ] || after="result line"
  how="a second Enter $1 ms after the $after"
  start_program || { fail "tmux did not start"; return; }
  wait_for "$prompt" || { fail "no readable prompt"; return; }
  local shown='' tries=0
  tmux_ send-keys -t run "3 1 2" Enter
  if [ -n "${2:-}" ]; then
    until tmux_ capture-pane -p -t run | grep -qF -- "1  2  3"; do
      tries=$((tries + 1))
      [ "$tries" -lt 10000 ] || { fail "no result line"; return; }
    done
  fi
  sleep "$(printf '%d.%03d' $(($1 / 1000)) $(($1 % 1000)))"
  # Before: the message was on the screen before the Enter was sent; after:
  # not even once it was sent; between: it showed meanwhile, either may be.
  tmux_ capture-pane -p -t run | grep -qF -- "$pause_begins" && shown=before
  tmux_ send-keys -t run Enter
  if [ -z "$shown" ]; then
    shown=between
    tmux_ capture-pane -p -t run | grep -qF -- "$pause_begins" || shown=after
  fi
  wait_for "$pause_begins" || { fail "no pause message"; return; }
  sleep 1
  if [ "$shown" = after ] && [ -e "$work/status" ]; then
    fail "an Enter sent before the message showed ended the pause"
    return
  fi
  if [ "$shown" = before ] && [ ! -e "$work/status" ]; then
    fail "an Enter sent after the message showed did not end the pause"
    return
  fi
  [ -e "$work/status" ] || tmux_ send-keys -t run x
  exits_with_zero || { fail "no exit status 0"; return; }
  echo "ok ($how): the message showed $shown it; an Enter before it did not end the pause"
}

# How many milliseconds after the numbers' Enter the pause message shows
# here, now (a loaded machine shows it later), into $delay.
message_delay() {
  how="the pause message's delay"
  start_program || { fail "tmux did not start"; return 1; }
  wait_for "$prompt" || { fail "no readable prompt"; return 1; }
  local from
  from=$(date +%s%N)
  tmux_ send-keys -t run "3 1 2" Enter
  wait_for "$pause_begins" || { fail "no pause message"; return 1; }
  delay=$((($(date +%s%N) - from) / 1000000))
  tmux_ send-keys -t run x
  exits_with_zero || { fail "no exit status 0"; return 1; }
}

# The result line for numbers typed as KEYS, then a key ends the pause.
#   typed_as KEYS RESULT
typed_as() {
  how="typed as $1"
  start_program || { fail "tmux did not start"; return; }
  wait_for "$prompt" || { fail "no readable prompt"; return; }
  tmux_ send-keys -t run -l "$1"
  tmux_ send-keys -t run Enter
  wait_for "$heading" || { fail "no readable result heading"; return; }
  wait_for "$2" || { fail "no result line $2"; return; }
  wait_for "$pause_begins" || { fail "no pause message"; return; }
  tmux_ send-keys -t run x
  exits_with_zero || { fail "no exit status 0"; return; }
  echo "ok ($how): $2"
}

if [ "$mode" = --stand-in ]; then
  recorded
  exit $failed
fi
if [ "$mode" = --second-key ]; then
  # Fixed gaps, then gaps in the last 100 ms before the message shows as
  # measured here now (on a loaded machine it can take a second or more):
  # an Enter there is the one that a pause that empties the keys before
  # its message shows would take.
  message_delay || exit 1
  echo "the pause message showed ${delay} ms after the numbers"
  gaps=(0 5 20 50 100 150 200 300)
  for gap in $(seq $((delay - 100)) 20 "$delay"); do
    [ "$gap" -le 300 ] || gaps+=("$gap")
  done
  for gap in "${gaps[@]}"; do second_key "$gap"; done
  for gap in 0 30; do second_key "$gap" --after-result; done
  exit $failed
fi
if [ "$mode" = --code-page-936 ]; then
  typed_as "３ １ ２" "0  0  0"
  typed_as "1　2　3" "0  0  1"
  exit $failed
fi

ahead=
try "started from the terminal" "$(printf '%q %q' "$wine" "$program")"
ahead=1
try "keys typed ahead of the pause" "$(printf '%q %q' "$wine" "$program")"
ahead=
# Typed at the prompt as a user types it, the path in quotes: Wine would hand
# an argument of `cmd /c` over with its quotes escaped, which cmd does not undo.
try "output sent to CON" "$(printf %q "$wine") cmd /d" "\"$windows_program\" > CON"
typed_as "３ １ ２" "1  2  3"
typed_as "1　2　3" "1  2  3"
exit $failed
