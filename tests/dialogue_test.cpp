// The whole program over pipes: input bytes in, exact output bytes out.

#include <gtest/gtest.h>

#include "case_name.h"
#include "dialogue_cases.h"
#include "run_program.h"

namespace {

// Runs the program once per test with set input and arguments, then compares exit, error output
// and standard output. The output is checked in two parts, the dialogue and the pause after it,
// because the pause is compared only where pause_output gives a text.
void expect_dialogue(const Outcome& run, const std::string& result_line) {
  EXPECT_TRUE(run.exited);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  const std::string dialogue = as_written(expected::dialogue(result_line));
  // Stops here on short output, since substr below throws when its start lies past the end.
  ASSERT_GE(run.out.size(), dialogue.size()) << run.out;
  EXPECT_EQ(run.out.substr(0, dialogue.size()), dialogue);
  if (const auto pause = pause_output()) {
    EXPECT_EQ(run.out.substr(dialogue.size()), *pause);
  }
}

class Dialogue : public testing::TestWithParam<DialogueCase> {};

TEST_P(Dialogue, WritesTheNumbersInAscendingOrder) {
  Launch launch;
  launch.input = GetParam().input;
  expect_dialogue(run_program(launch), GetParam().result_line);
}

INSTANTIATE_TEST_SUITE_P(Inputs, Dialogue, testing::ValuesIn(kDialogueCases), CaseName());

TEST(DialogueOutOfRange, ConvertedAsTheCLibraryDoes) {
  const char* conversion = number_conversion();
  const auto result = out_of_range_result(conversion);
  // Must come before the check of result, which is empty for a null conversion too.
  if (conversion == nullptr) GTEST_SKIP() << "not measured on this C library";
  if (!result) {
    ADD_FAILURE() << "SORT3_TEST_NUMBER_CONVERSION is " << conversion
                  << ", not low_bits or clamped";
    return;
  }
  Launch launch;
  // For example, 99999999999 less 23 times 2^32 leaves 1215752191 as its low bits, while clamping
  // gives 2147483647.
  launch.input = kOutOfRangeInput;
  expect_dialogue(run_program(launch), *result);
}

TEST(DialogueArguments, AreIgnored) {
  Launch launch;
  launch.input = "3 1 2\n";
  // Were "5" read as the first number, the result would be 1  3  5.
  launch.args = {"--help", "-v", "5", "/?", "two words", "a \"quote\"", "C:\\folder\\", "中文"};
  expect_dialogue(run_program(launch), "1  2  3");
}

TEST(DialogueInput, AfterTheThirdNumberIsNotNeeded) {
  // Far more input than any buffer holds: the run reads what it needs and ends.
  Launch launch;
  // The line feed ends the third number; without it the nines would join the 2.
  launch.input = "3 1 2\n" + std::string(1 << 20, '9');
  expect_dialogue(run_program(launch), "1  2  3");
}

}  // namespace
