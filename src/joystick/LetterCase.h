#pragma once

#include <cstddef>

namespace joystick_udp {

// Letters in any case, for every letter Unicode has, as --device compares a name: each UTF-8
// character read and taken in its lower case before it is compared. Bytes that are no UTF-8 are
// compared as they are.

// Whether the two texts are the same but for their letters' case.
bool sameInAnyCase(const char* a, const char* b);

// Whether part is in text, but for its letters' case; an empty part always is.
bool containsInAnyCase(const char* text, const char* part);

// The lower case of a code point (itself where it has none). The table behind it is made by
// scripts/make-letter-case: runs of code points, each one or every other one, that share one
// distance to their lower case.
char32_t lowerCase(char32_t code);

struct LetterCaseRun {
  char32_t first;
  char32_t last;
  int step;   // 1: each code point of the run; 2: every other one
  int delta;  // from a code point to its lower case
};
extern const LetterCaseRun kLetterCaseRuns[];
extern const std::size_t kLetterCaseRunCount;

}  // namespace joystick_udp
