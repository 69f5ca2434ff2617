// The program on a pseudo-terminal, run as a job by a job-control shell, as a
// person at a terminal meets it: typing fast, pasting, pressing Ctrl+S, Ctrl+Z
// or Ctrl+C, or sending signals. Each case checks what the screen shows,
// whether the program still waits, how it ends, and that the terminal's modes
// and input queue are left as the shell needs them.

#include <gtest/gtest.h>
#include <iconv.h>
#include <signal.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "case_name.h"
#include "dialogue_cases.h"
#include "terminal_session.h"

// One thing that happens while the pause message is on the screen.
struct Step {
  enum Kind { type, moment, waits, nothing_shown, ctrl_z, fg, bg, kill_job, send_signal } kind;
  std::string keys = {};  // for `type`
  int sig = 0;            // for `kill_job` and `signal`
};

struct Ending {
  bool by_signal;
  int number;  // exit status or signal
};

struct PauseCase {
  const char* name;
  Start start;
  bool gbk_screen;             // the terminal is shown the GBK bytes themselves
  std::string typed;           // the numbers, typed in one burst
  std::vector<Step> at_pause;  // in this order, once the pause message shows
  Ending ending;
};

struct ClosedCase {
  const char* name;
  Start start;
  std::string typed;   // typed once the terminal shows what comes first
  std::string screen;  // the whole screen, once the program has ended
  bool waits;          // the pause waits for a key
};

namespace {

using namespace std::chrono_literals;

// musl loads every locale name and answers UTF-8 for all but C and POSIX.
// It names itself in no macro: on Linux it is the C library that is not glibc.
#if defined(__linux__) && !defined(__GLIBC__)
constexpr bool kLoadsEveryLocaleName = true;
#else
constexpr bool kLoadsEveryLocaleName = false;
#endif

struct Texts {
  std::string opening, heading, pause;
};
// GBK text as a UTF-8 terminal shows it: iconv's conversion of its bytes.
std::string utf8_of(const std::string& gbk) {
  iconv_t to_utf8 = iconv_open("UTF-8", "GBK");
  // NOLINTNEXTLINE(performance-no-int-to-ptr): iconv_open's failure is (iconv_t)-1
  if (to_utf8 == reinterpret_cast<iconv_t>(-1)) {
    ADD_FAILURE() << "iconv cannot convert GBK to UTF-8";
    return {};
  }
  std::string in = gbk;
  std::string out(gbk.size() * 2, '\0');
  char* from = in.data();
  char* to = out.data();
  size_t from_left = in.size();
  size_t to_left = out.size();
  if (iconv(to_utf8, &from, &from_left, &to, &to_left) == static_cast<size_t>(-1)) {
    ADD_FAILURE() << "iconv could not convert a text to UTF-8";
  }
  iconv_close(to_utf8);
  out.resize(out.size() - to_left);
  return out;
}

const Texts kUtf8{utf8_of(expected::kOpening), utf8_of(expected::kHeading),
                  utf8_of(expected::kPause)};
const Texts kGbk{expected::kOpening, expected::kHeading, expected::kPause};

// On the screen a line feed shows as carriage return and line feed.
std::string on_screen(const std::string& lines) {
  return expected::with_crlf(lines);
}

Start like_dash() {
  return Start{};
}
// A start with one of Start's yes-or-no options turned on.
Start with(bool Start::*option) {
  Start s;
  s.*option = true;
  return s;
}
Start like_bash() {
  return with(&Start::shell_repairs_modes);
}
Start in_locale(const char* lang, const char* lc_all = nullptr, const char* lc_ctype = nullptr) {
  Start s;
  s.lang = lang;
  s.lc_all = lc_all;
  s.lc_ctype = lc_ctype;
  return s;
}

Start open_files(int limit) {
  Start s;
  s.open_files = limit;
  return s;
}

// The parent holds descriptors 3 up to `highest`; with `full`, the limit of
// open files leaves none free.
Start held_up_to(int highest, bool full = false, const char* lang = "C.UTF-8") {
  Start s;
  s.held_up_to = highest;
  s.table_full = full;
  s.lang = lang;
  return s;
}
// Enough for the program's own descriptors to be numbered above select's
// 1,024.
constexpr int kManyHeld = 1100;

Step typed(std::string keys) {
  return {Step::type, std::move(keys)};
}
const Step kMoment{Step::moment};  // 10 ms, as between two parts of a paste
const Step kWaits{Step::waits};
const Step kNothingShown{Step::nothing_shown};
const Step kCtrlZ{Step::ctrl_z};
const Step kFg{Step::fg};
const Step kBg{Step::bg};
Step kill_job(int sig) {
  return {Step::kill_job, {}, sig};
}
Step send(int sig) {
  return {Step::send_signal, {}, sig};
}

const Ending kExitsWithZero{false, 0};
Ending killed_by(int sig) {
  return {true, sig};
}

// All the processor time a whole run may take, waits and all.
constexpr std::chrono::milliseconds kMostProcessorTime = 100ms;

// A phrase as an input method commits it: many characters in one write.
const std::string kPhrase = "三数值从小到大排列为三数值从小到大排列为三数值从小到大排列为";

void carry_out(TerminalSession& term, const Step& step, const PauseCase& c, const Texts& t) {
  switch (step.kind) {
    case Step::type:
      term.type(step.keys);
      break;
    case Step::moment:
      std::this_thread::sleep_for(10ms);
      break;
    case Step::waits:
      EXPECT_EQ(term.next_event(500ms).kind, JobEvent::none) << "the pause did not wait";
      EXPECT_EQ(term.nonblocking(), c.start.nonblocking_terminal)
          << "the open terminal that the program shares was changed while it waits";
      break;
    case Step::nothing_shown:
      EXPECT_EQ(term.new_output(300ms), "");
      break;
    case Step::ctrl_z: {
      term.type("\x1a");
      const JobEvent e = term.next_event();
      EXPECT_EQ(e.kind, JobEvent::stopped);
      EXPECT_EQ(e.number, SIGTSTP);
      if (!c.start.shell_repairs_modes) {
        EXPECT_TRUE(term.modes_as_before()) << "stopped with the terminal's modes changed";
      }
      break;
    }
    case Step::fg:
      term.fg();
      EXPECT_TRUE(term.wait_for_screen(on_screen(kJobName + "\n") + t.pause))
          << "the pause message is not shown again:\n"
          << term.screen();
      break;
    case Step::bg: {
      term.bg();
      const JobEvent e = term.next_event();
      EXPECT_EQ(e.kind, JobEvent::stopped) << "kept running in the background";
      EXPECT_EQ(e.number, SIGTTOU);
      break;
    }
    case Step::kill_job:
      term.kill_job(step.sig);
      break;
    case Step::send_signal:
      term.signal(step.sig);
      break;
  }
}

class AtTheTerminal : public testing::TestWithParam<PauseCase> {};

TEST_P(AtTheTerminal, ShowsTheDialogueWaitsAndLeavesTheTerminalAsItWas) {
  const PauseCase& c = GetParam();
  const Texts& t = c.gbk_screen ? kGbk : kUtf8;
  TerminalSession term(c.start);
  ASSERT_TRUE(term.started());

  // The prompt shows before any input, and the read waits for it.
  ASSERT_TRUE(term.wait_for_screen(on_screen(t.opening))) << term.screen();
  const JobEvent at_read = term.next_event(300ms);
  ASSERT_EQ(at_read.kind, JobEvent::none)
      << "the read did not wait (event " << at_read.kind << ", " << at_read.number << ")";
  // With no descriptor free the terminal cannot be opened again: its own
  // description is made blocking for the read alone.
  if (!c.start.table_full) {
    EXPECT_EQ(term.nonblocking(), c.start.nonblocking_terminal)
        << "the open terminal that the program shares was changed during the read";
  }
  term.type(c.typed);
  const std::string up_to_pause =
      on_screen(t.opening + c.typed + t.heading + "1  2  3\n") + t.pause;
  ASSERT_TRUE(term.wait_for_screen(up_to_pause)) << term.screen();
  EXPECT_EQ(term.screen(), up_to_pause);

  for (const Step& step : c.at_pause) {
    SCOPED_TRACE(testing::Message() << "step " << (&step - c.at_pause.data()) + 1);
    carry_out(term, step, c, t);
  }

  const JobEvent end = term.next_event();
  EXPECT_EQ(end.kind, c.ending.by_signal ? JobEvent::killed : JobEvent::exited);
  EXPECT_EQ(end.number, c.ending.number);
  // The run waited at least 300 ms for the numbers and more for the key; a
  // wait that spins instead would take that much processor time.
  EXPECT_LT(end.cpu_ms, kMostProcessorTime.count()) << "the waits kept the processor busy";
  if (!c.ending.by_signal) {
    EXPECT_TRUE(term.wait_for_screen(t.pause + "\r\n", 2s))
        << "the key is echoed or the line is not ended:\n"
        << term.screen();
  }
  EXPECT_TRUE(term.modes_as_before()) << "the terminal's modes were not put back";
  EXPECT_EQ(term.nonblocking(), c.start.nonblocking_terminal)
      << "the program changed the open terminal that it shares with the shell";
  EXPECT_EQ(term.left_for_shell(), "") << "input was left for the shell";
}

const std::vector<PauseCase> kPauseCases = {
    // How the texts reach the terminal.
    {"utf8_locale", like_dash(), false, "3 1 2\n", {kWaits, typed("x")}, kExitsWithZero},
    {"c_locale_gets_gbk", in_locale("C"), true, "3 1 2\n", {typed("x")}, kExitsWithZero},
    {"utf8_locale_not_installed",
     in_locale("de_DE.UTF-8"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"lower_case_utf8_not_installed",
     in_locale("zh_TW.utf8"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    // Locales named but not installed: LC_ALL before LANG, the codeset in any
    // case, a modifier after it.
    {"lc_all_utf8_over_lang_gbk",
     in_locale("zh_CN.GBK", "de_DE.UTF-8"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"lc_all_gbk_over_lang_utf8",
     in_locale("de_DE.UTF-8", "zh_CN.GBK"),
     true,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"mixed_case_utf8_not_installed",
     in_locale("de_DE.Utf-8"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"utf8_with_modifier_not_installed",
     in_locale("de_DE.UTF-8@euro"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"gb2312_named", in_locale("zh_CN.GB2312"), true, "3 1 2\n", {typed("x")}, kExitsWithZero},
    // A codeset that only begins like UTF-8, or none after the dot, is not UTF-8.
    {"codeset_only_begins_like_utf8",
     in_locale("de_DE.utf"),
     true,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"empty_codeset", in_locale("de_DE."), true, "3 1 2\n", {typed("x")}, kExitsWithZero},
    {"gb18030_named", in_locale("zh_CN.GB18030"), true, "3 1 2\n", {typed("x")}, kExitsWithZero},
    // A name that states no codeset is as the C library has it: glibc and the
    // BSDs know no xx_YY and have zh_CN, where installed, in GB2312; musl
    // takes both, in UTF-8.
    {"no_codeset_unknown_name",
     in_locale("xx_YY"),
     !kLoadsEveryLocaleName,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"no_codeset_zh_cn",
     in_locale("zh_CN"),
     !kLoadsEveryLocaleName,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    // An empty variable counts as unset; LC_ALL before LC_CTYPE.
    {"lc_all_empty_over_lang_utf8",
     in_locale("de_DE.UTF-8", ""),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"lc_all_utf8_over_lc_ctype_gbk",
     in_locale("xx_YY", "de_DE.UTF-8", "zh_CN.GBK"),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"lc_all_gbk_over_lc_ctype_utf8",
     in_locale("de_DE.UTF-8", "zh_CN.GBK", "de_DE.UTF-8"),
     true,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    // No locale at all (a container's shell, env -i) is a UTF-8 terminal;
    // whoever names C or POSIX gets the bytes.
    {"no_locale_at_all", in_locale(nullptr), false, "3 1 2\n", {typed("x")}, kExitsWithZero},
    {"only_empty_locale_variables",
     in_locale("", "", ""),
     false,
     "3 1 2\n",
     {typed("x")},
     kExitsWithZero},
    {"posix_locale_gets_gbk", in_locale("POSIX"), true, "3 1 2\n", {typed("x")}, kExitsWithZero},
    // A UTF-8 terminal with no file descriptor to spare for the conversion
    // (ulimit -n 5) still gets the texts, as the GBK bytes.
    {"no_file_descriptor_to_spare", open_files(5), true, "3 1 2\n", {typed("x")}, kExitsWithZero},

    // Typing fast: keys typed before the pause showed do not end it; the key
    // that ends it takes the rest of its burst along.
    {"type_ahead_after_numbers",
     like_dash(),
     false,
     "3 1 2\nx",
     {kWaits, typed("y")},
     kExitsWithZero},
    {"enter_pressed_twice", like_dash(), false, "3 1 2\n\n", {kWaits, typed("\n")}, kExitsWithZero},
    {"input_method_phrase", like_dash(), false, "3 1 2\n", {typed(kPhrase)}, kExitsWithZero},
    {"paste",
     like_dash(),
     false,
     "3 1 2\n",
     {typed(std::string(1000, 'p') + "\n")},
     kExitsWithZero},
    {"paste_arriving_in_two_parts",
     like_dash(),
     false,
     "3 1 2\n",
     {typed(std::string(300, 'p')), kMoment, typed(std::string(300, 'q') + "\n")},
     kExitsWithZero},
    // Longer than the drain reads at a time, in two parts: all of it goes.
    {"long_paste_arriving_in_two_parts",
     like_dash(),
     false,
     "3 1 2\n",
     {typed(std::string(2000, 'p')), kMoment, typed(std::string(2000, 'q') + "\n")},
     kExitsWithZero},
    // More than the drain takes before it gives up: the rest is discarded.
    {"paste_longer_than_the_drain",
     like_dash(),
     false,
     "3 1 2\n",
     {typed(std::string(6000, 'p') + "\n")},
     kExitsWithZero},
    {"ctrl_s_is_a_key", like_dash(), false, "3 1 2\n", {typed("\x13")}, kExitsWithZero},

    // Job control.
    {"ctrl_z_fg_under_dash",
     like_dash(),
     false,
     "3 1 2\n",
     {kCtrlZ, kFg, kWaits, typed("x")},
     kExitsWithZero},
    {"ctrl_z_fg_under_bash",
     like_bash(),
     false,
     "3 1 2\n",
     {kCtrlZ, kFg, kWaits, typed("x")},
     kExitsWithZero},
    {"ctrl_z_bg_stops_again",
     like_dash(),
     false,
     "3 1 2\n",
     {kCtrlZ, kBg, kFg, kWaits, typed("x")},
     kExitsWithZero},
    {"ctrl_z_then_kill",
     like_dash(),
     false,
     "3 1 2\n",
     {kCtrlZ, kill_job(SIGTERM)},
     killed_by(SIGTERM)},
    {"ctrl_z_without_job_control",
     with(&Start::program_leads_session),
     false,
     "3 1 2\n",
     {typed("\x1a"), kNothingShown, kWaits, typed("x")},
     kExitsWithZero},

    // Ctrl+C and Ctrl+\\ end it as their signals, after the modes are put
    // back; so does every other signal that ends a process (kSignalCases).
    {"ctrl_c", like_dash(), false, "3 1 2\n", {typed("\x03")}, killed_by(SIGINT)},
    {"ctrl_backslash", like_dash(), false, "3 1 2\n", {typed("\x1c")}, killed_by(SIGQUIT)},
    // Signals that are ignored by default (a resized window, a child that
    // ended) change nothing: the pause still waits, keys unechoed.
    {"window_resized",
     like_dash(),
     false,
     "3 1 2\n",
     {send(SIGWINCH), kWaits, kNothingShown, typed("x")},
     kExitsWithZero},
    {"sigchld", like_dash(), false, "3 1 2\n", {send(SIGCHLD), kWaits, typed("x")}, kExitsWithZero},
    {"hangup_ignored_as_by_nohup",
     with(&Start::hangup_ignored),
     false,
     "3 1 2\n",
     {send(SIGHUP), kWaits, typed("x")},
     kExitsWithZero},

    // A terminal left non-blocking still waits, for the numbers and the key.
    {"terminal_left_nonblocking",
     with(&Start::nonblocking_terminal),
     false,
     "3 1 2\n",
     {kWaits, typed("x")},
     kExitsWithZero},

    // A parent that holds the first 1,100 descriptors: what the program makes
    // (its relay, its signalfd) is numbered above them, and every wait takes
    // it; Ctrl+Z and a signal as well as a key.
    {"many_descriptors_held",
     held_up_to(kManyHeld),
     false,
     "3 1 2\n",
     {kWaits, kCtrlZ, kFg, kWaits, typed("x")},
     kExitsWithZero},
    {"many_descriptors_held_ctrl_c",
     held_up_to(kManyHeld),
     false,
     "3 1 2\n",
     {kWaits, typed("\x03")},
     killed_by(SIGINT)},
    {"many_descriptors_held_gbk",
     held_up_to(kManyHeld, false, "C"),
     true,
     "3 1 2\n",
     {kWaits, typed("x")},
     kExitsWithZero},
    // No descriptor free at all: the texts go out as GBK, and the pause waits
    // for its key and ends on a signal as ever.
    {"descriptor_table_full",
     held_up_to(40, true),
     true,
     "3 1 2\n",
     {kWaits, typed("x")},
     kExitsWithZero},
    {"descriptor_table_full_nonblocking",
     [] {
       Start s = held_up_to(40, true);
       s.nonblocking_terminal = true;
       return s;
     }(),
     true,
     "3 1 2\n",
     {kWaits, typed("x")},
     kExitsWithZero},
    {"descriptor_table_full_sigterm",
     held_up_to(40, true),
     true,
     "3 1 2\n",
     {kWaits, send(SIGTERM)},
     killed_by(SIGTERM)},
};

INSTANTIATE_TEST_SUITE_P(Situations, AtTheTerminal, testing::ValuesIn(kPauseCases), CaseName());

// Every signal number of this system, sent at the pause (under dash, which
// puts no modes back itself). One whose default is to be ignored, or that the
// program ignores so that a closed or full output cannot end it (SIGPIPE,
// SIGXFSZ), changes nothing; every other ends the program as that signal,
// the modes put back first: the C library's own real-time signals below
// SIGRTMIN included. Left out: SIGKILL, which nothing can catch, and the
// signals that stop a job, which the job-control cases above cover.
bool ends_the_program(int sig) {
  constexpr int kKeptOn[] = {SIGCHLD, SIGCONT, SIGURG, SIGWINCH, SIGPIPE, SIGXFSZ};
  return std::none_of(std::begin(kKeptOn), std::end(kKeptOn), [sig](int s) { return s == sig; });
}

int highest_signal() {
#ifdef SIGRTMAX
  return SIGRTMAX;
#else
  return NSIG - 1;
#endif
}

std::vector<PauseCase> every_signal() {
  static std::vector<std::string> names;  // the cases keep pointers into it
  names.reserve(static_cast<std::size_t>(highest_signal()));
  std::vector<PauseCase> cases;
  for (int sig = 1; sig <= highest_signal(); ++sig) {
    if (sig == SIGKILL || sig == SIGSTOP || sig == SIGTSTP || sig == SIGTTIN || sig == SIGTTOU) {
      continue;
    }
#ifdef SIGINFO
    if (sig == SIGINFO) continue;  // ignored by default on macOS and the BSDs
#endif
    names.push_back("signal_" + std::to_string(sig));
    if (ends_the_program(sig)) {
      cases.push_back(
          {names.back().c_str(), like_dash(), false, "3 1 2\n", {send(sig)}, killed_by(sig)});
    } else {
      cases.push_back({names.back().c_str(),
                       like_dash(),
                       false,
                       "3 1 2\n",
                       {send(sig), kWaits, kNothingShown, typed("x")},
                       kExitsWithZero});
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(EverySignal, AtTheTerminal, testing::ValuesIn(every_signal()), CaseName());

// The real-time signals that the C library keeps for itself (Linux: those
// below its SIGRTMIN), which the wait can watch only through a descriptor of
// its own: with the first 1,100 held, and with none free.
std::vector<PauseCase> kept_signals() {
  static std::vector<std::string> names;
  std::vector<PauseCase> cases;
#if defined(__linux__) && defined(SIGRTMIN)
  names.reserve(16);
  for (int sig = 32; sig < SIGRTMIN; ++sig) {
    for (const bool full : {false, true}) {
      names.push_back((full ? "table_full_signal_" : "many_held_signal_") + std::to_string(sig));
      cases.push_back({names.back().c_str(),
                       held_up_to(full ? 40 : kManyHeld, full),
                       full,
                       "3 1 2\n",
                       {kWaits, send(sig)},
                       killed_by(sig)});
    }
  }
#endif
  return cases;
}

INSTANTIATE_TEST_SUITE_P(KeptSignals, AtTheTerminal, testing::ValuesIn(kept_signals()), CaseName());
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(AtTheTerminal);

// Standard descriptors the parent closed (sort3 <&-, a service with no
// output): the run goes on as for input that ends at once or output that goes
// nowhere, and the pause waits for a key only where it can read one.

Start closed(bool Start::*first, bool Start::*second = nullptr, bool Start::*third = nullptr) {
  Start s;
  for (bool Start::*option : {first, second, third}) {
    if (option != nullptr) s.*option = true;
  }
  return s;
}

const std::vector<ClosedCase> kClosedCases = {
    {"input_closed", closed(&Start::input_closed), "",
     on_screen(kUtf8.opening + kUtf8.heading + "0  0  0\n") + kUtf8.pause + "\r\n", false},
    {"input_closed_on_a_gbk_terminal",
     [] {
       Start s = closed(&Start::input_closed);
       s.lang = "C";
       return s;
     }(),
     "", on_screen(kGbk.opening + kGbk.heading + "0  0  0\n") + kGbk.pause + "\r\n", false},
    {"input_closed_many_held",
     [] {
       Start s = held_up_to(kManyHeld);
       s.input_closed = true;
       return s;
     }(),
     "", on_screen(kUtf8.opening + kUtf8.heading + "0  0  0\n") + kUtf8.pause + "\r\n", false},
    // Only the terminal's echo of the numbers shows.
    {"output_closed", closed(&Start::output_closed), "3 1 2\n", "3 1 2\r\n", true},
    {"error_closed", closed(&Start::error_closed), "3 1 2\n",
     on_screen(kUtf8.opening + "3 1 2\n" + kUtf8.heading + "1  2  3\n") + kUtf8.pause + "\r\n",
     true},
    {"all_three_closed", closed(&Start::input_closed, &Start::output_closed, &Start::error_closed),
     "", "", false},
};

class ClosedAtTheStart : public testing::TestWithParam<ClosedCase> {};

TEST_P(ClosedAtTheStart, RunsToItsEndAndWaitsOnlyWhereAKeyCanCome) {
  const ClosedCase& c = GetParam();
  TerminalSession term(c.start);
  ASSERT_TRUE(term.started());
  if (!c.typed.empty()) {
    ASSERT_EQ(term.next_event(300ms).kind, JobEvent::none) << "the read did not wait";
    term.type(c.typed);
  }
  if (c.waits) {
    EXPECT_EQ(term.next_event(500ms).kind, JobEvent::none) << "the pause did not wait";
    term.type("x");
  }
  const JobEvent end = term.next_event(5s);
  EXPECT_EQ(end.kind, JobEvent::exited) << "the run did not end by itself";
  EXPECT_EQ(end.number, 0);
  EXPECT_LT(end.cpu_ms, kMostProcessorTime.count());
  term.new_output(100ms);
  EXPECT_EQ(term.screen(), c.screen);
  EXPECT_TRUE(term.modes_as_before());
  EXPECT_EQ(term.left_for_shell(), "");
}

INSTANTIATE_TEST_SUITE_P(Descriptors, ClosedAtTheStart, testing::ValuesIn(kClosedCases),
                         CaseName());

// Output held with Ctrl+S on a terminal left non-blocking: the result waits
// for Ctrl+Q and then shows whole, in either encoding, and the pause waits.
// The wait for room costs no processor time, and takes the program's output
// whatever its number (a parent that holds the first 1,100).
TEST(HeldOutput, CtrlSHoldsTheResultUntilCtrlQOnANonBlockingTerminal) {
  for (const int held : {0, kManyHeld}) {
    for (const char* lang : {"C.UTF-8", "C"}) {
      SCOPED_TRACE(testing::Message() << lang << ", descriptors held up to " << held);
      Start start = held_up_to(held, false, lang);
      start.nonblocking_terminal = true;
      const Texts& t = std::string(lang) == "C" ? kGbk : kUtf8;
      TerminalSession term(start);
      ASSERT_TRUE(term.started());
      ASSERT_TRUE(term.wait_for_screen(on_screen(t.opening))) << term.screen();
      term.type("\x13");
      term.type("3 1 2\n");
      EXPECT_EQ(term.new_output(300ms), "") << "Ctrl+S did not hold the output";
      EXPECT_EQ(term.next_event(200ms).kind, JobEvent::none) << "the run did not wait for room";
      std::this_thread::sleep_for(700ms);  // held for a second in all
      term.type("\x11");
      const std::string up_to_pause =
          on_screen(t.opening + "3 1 2\n" + t.heading + "1  2  3\n") + t.pause;
      EXPECT_TRUE(term.wait_for_screen(up_to_pause)) << term.screen();
      EXPECT_EQ(term.next_event(300ms).kind, JobEvent::none) << "the pause did not wait";
      term.type("x");
      const JobEvent end = term.next_event();
      EXPECT_EQ(end.kind, JobEvent::exited);
      EXPECT_EQ(end.number, 0);
      EXPECT_LT(end.cpu_ms, kMostProcessorTime.count())
          << "the wait for room kept the processor busy";
      EXPECT_TRUE(term.modes_as_before());
      EXPECT_TRUE(term.nonblocking()) << "the shared terminal's flag was changed";
    }
  }
}

}  // namespace
