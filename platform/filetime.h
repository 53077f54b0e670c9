#pragma once
// Times as directory listings give them (64-bit counts of 100 ns since
// 1601-01-01 UTC) and the packed DOS date-time of the FAT file system, which
// is local time with 2-second steps.
#include <cstdint>

namespace plat {

using FileTime = uint64_t;

// 100 ns units from 1601-01-01 to 1970-01-01.
inline constexpr FileTime kUnixEpochAsFileTime = 116444736000000000ULL;

FileTime fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds);

// The DOS date-time (date in the high 16 bits) taken as local time, as UTC.
// False when its fields are no date and time (month 13, 30 February, ...).
bool fileTimeFromDosLocal(uint32_t dos, FileTime &out);

// The UTC time as a local DOS date-time; 0 when that local date lies outside
// what the format holds (1980 to 2107).
uint32_t dosLocalFromFileTime(FileTime time);

// Local midnight of today plus `days` as a DOS date-time; 0 when its year
// lies outside 1980 to 2099.
uint32_t dosLocalMidnight(int days);

} // namespace plat
