// The token reader is C99 that also compiles as C++: here it is, as C++.
#include "osprine_reader.c" // NOLINT(bugprone-suspicious-include): compiled once more, as C++
