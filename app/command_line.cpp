/*
 * Recognises options, reads whole numbers within bounds and words refusals, without keeping state.
 * The text form of the number reader finds the end of the string and hands over to the range form.
 */
#include "app/command_line.h"

#include <charconv>
#include <cstring>

bool CommandLine_IsOption(const char* arg) {
    return std::strncmp(arg, "--", 2) == 0;
}

bool CommandLine_ParseWhole(const char* begin, const char* end, uint32_t lo, uint32_t hi,
                            uint32_t* out) {
    uint32_t v = 0;
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    // from_chars stops at the first character that is no digit, so "12x" gives 12 with ptr short
    // of end and is refused; "-1" is an error for an unsigned type.
    if (ec != std::errc() || ptr != end || begin == end || v < lo || v > hi) return false;
    *out = v;
    return true;
}

bool CommandLine_ParseNumber(const char* text, uint32_t lo, uint32_t hi, uint32_t* out) {
    return CommandLine_ParseWhole(text, text + std::strlen(text), lo, hi, out);
}

std::string CommandLine_NotValue(const char* value) {
    return value != nullptr ? ", not '" + std::string(value) + "'" : std::string();
}

std::string CommandLine_NumberReason(const std::string& name, uint32_t lo, uint32_t hi,
                                     const char* value) {
    return name + " needs a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
           CommandLine_NotValue(value);
}
