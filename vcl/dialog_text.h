// How a box bounds its text, and short stand-ins for errors that quote huge values. Below the
// forms, so that the lowest layer (the conversions) can keep its errors small by the same rule.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vcl {

// Box texts are bounded, so that a box is laid out at once and fits the screen whatever an
// error quotes. A value (a quoted text, or a run of characters without white space) longer
// than kDialogValueChars is cut to that many characters, "…" included: a path keeps its file
// name, anything else its start. Then the text keeps at most kDialogLines lines and
// kDialogChars characters. A character is a UTF-8 sequence (any other byte alone); no cut falls
// inside one.
inline constexpr size_t kDialogValueChars = 64;
inline constexpr size_t kDialogLines = 10;
inline constexpr size_t kDialogChars = 400;
std::string BoundedDialogText(std::string_view text);

// A short text for an error to hold in place of the text `pieces` make together (however
// huge), whose error box reads the same: each value the box cuts is replaced by a short one it
// cuts to the same characters, and what the box cannot show is left out. Both are read as the
// box reads an error's text: up to its first NUL, with a full stop added unless it ends in one.
std::string ErrorTextStandIn(std::span<const std::string_view> pieces);

namespace detail {

// What the box's walk looks for in a text, byte by byte. A quote opens a value after white space
// (or at the text's start) and closes one before white space, a NUL, ".,;:!?)" or the text's end.
enum ByteClass : unsigned {
    kWhite = 1u << 0,  // C's isspace
    kSeparator = 1u << 1,  // '/' or '\\'
    kLineBreak = 1u << 2,
    kNul = 1u << 3,
    kSingleCloser = 1u << 4,
    kDoubleCloser = 1u << 5,
    kSingleOpener = 1u << 6,
    kDoubleOpener = 1u << 7,
};

// The first of the n bytes at p with one of `classes`, `before` and `after` being the bytes
// around them (at a text's start ' ', at its end '\0'); n where none has. The plain loop runs on
// every machine; FindClasses, which the walk uses, reads sixteen bytes a step where the machine
// has SSE2 and is the plain loop elsewhere.
size_t FindClassesPlain(const char* p, size_t n, char before, char after, unsigned classes);
size_t FindClasses(const char* p, size_t n, char before, char after, unsigned classes);

}  // namespace detail

}  // namespace vcl
