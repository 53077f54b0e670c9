#pragma once
// Which paths are media files: the accepted extensions, defined once.
#include "platform/codepage.h"

#include <array>
#include <string>
#include <string_view>

// The media extensions the player accepts, in the order they are tested.
inline constexpr std::array<std::string_view, 22> kMediaExtensions = {
    ".MID",  ".RMI",  ".MIDI", ".ASF", ".WM",   ".WMA", ".WMV", ".WAV", ".SND", ".AU",  ".AIF",
    ".AIFC", ".AIFF", ".MP3",  ".AVI", ".MPEG", ".MPG", ".M1V", ".MP2", ".MPA", ".MPE", ".MPGA"};

// Whether the path's extension is one of them (ASCII letters folded).
bool isMediaExtension(std::string_view path, std::string_view separators, const plat::CodePage &cp);

// The same extensions as wildcard patterns for an open-file dialog, in lower
// case and in the same order: "*.mid;*.rmi;...;*.mpga".
std::string mediaFilePatterns();
