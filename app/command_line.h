// Pieces of command-line parsing that the project's tools share
// (torvane-render, its farm options, viewport_snapshot): what an option
// looks like, numbers read without the locale, and the wording of a refusal.
//
// Threads: any thread; the functions keep no state.
#ifndef TORVANE_APP_COMMAND_LINE_H
#define TORVANE_APP_COMMAND_LINE_H

#include <cstdint>
#include <string>

// True when arg is an option ("--width"), not a value.
bool CommandLine_IsOption(const char* arg);

// Reads a whole number within [lo, hi] that spans all of [begin, end),
// without the locale; false (out untouched) otherwise.
bool CommandLine_ParseWhole(const char* begin, const char* end, uint32_t lo, uint32_t hi,
                            uint32_t* out);
// The same for all of the zero-terminated text.
bool CommandLine_ParseNumber(const char* text, uint32_t lo, uint32_t hi, uint32_t* out);

// The end of a refusal that quotes the value given: ", not 'VALUE'", or ""
// when there was no value (value null).
std::string CommandLine_NotValue(const char* value);
// "NAME needs a number from LO to HI", with the value given quoted.
std::string CommandLine_NumberReason(const std::string& name, uint32_t lo, uint32_t hi,
                                     const char* value);

#endif
