// Conversions between file times, Unix times and DOS date-times.
#include "platform/filetime.h"

#include <ctime>

namespace plat {
namespace {

constexpr int64_t kTicksPerSecond = 10000000;

// Gregorian rule: 2000 is a leap year and 1900 is not.
bool leapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// The year takes 7 bits above the month and day, which gives 1980 to 2107. Seconds are halved, so
// 2000-03-15 10:30:45 packs the date as (20<<9)|(3<<5)|15 and the time as (10<<11)|(30<<5)|22.
uint32_t packDos(const std::tm &t) {
    const int year = t.tm_year + 1900;
    if (year < 1980 || year > 2107) return 0;
    const uint32_t date =
        static_cast<uint32_t>(((year - 1980) << 9) | ((t.tm_mon + 1) << 5) | t.tm_mday);
    const uint32_t time =
        static_cast<uint32_t>((t.tm_hour << 11) | (t.tm_min << 5) | (t.tm_sec / 2));
    return date << 16 | time;
}

} // namespace

FileTime fileTimeFromUnix(int64_t seconds, uint32_t nanoseconds) {
    // Nanoseconds are cut to whole 100 ns ticks, so 250 ns adds 2.
    const int64_t ticks = seconds * kTicksPerSecond + nanoseconds / 100;
    // Before 1601 there is nothing to count: clamp at the start.
    if (ticks < -static_cast<int64_t>(kUnixEpochAsFileTime)) return 0;
    return static_cast<FileTime>(ticks + static_cast<int64_t>(kUnixEpochAsFileTime));
}

bool fileTimeFromDosLocal(uint32_t dos, FileTime &out) {
    const int year = static_cast<int>(dos >> 25) + 1980;
    const int month = static_cast<int>((dos >> 21) & 0x0F);
    const int day = static_cast<int>((dos >> 16) & 0x1F);
    const int hour = static_cast<int>((dos >> 11) & 0x1F);
    const int minute = static_cast<int>((dos >> 5) & 0x3F);
    // The stored field counts 2-second steps, so its largest value, 31, gives 62 and is rejected
    // below.
    const int second = static_cast<int>(dos & 0x1F) * 2;
    // daysInMonth is consulted with the decoded year, so 29 February passes only in leap years.
    if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return false;
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1; // the offset in force on that date, summer time included
    const std::time_t utc = std::mktime(&t);
    if (utc == static_cast<std::time_t>(-1) && t.tm_year != 69) return false;
    out = fileTimeFromUnix(utc, 0);
    return true;
}

uint32_t dosLocalFromFileTime(FileTime time) {
    // The tick count is taken back to whole Unix seconds, dropping the part below a second.
    const auto seconds = static_cast<std::time_t>(
        (static_cast<int64_t>(time) - static_cast<int64_t>(kUnixEpochAsFileTime)) /
        kTicksPerSecond);
    std::tm t{};
    if (!localtime_r(&seconds, &t)) return 0;
    return packDos(t);
}

uint32_t dosLocalMidnight(int days) {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    if (!localtime_r(&now, &t)) return 0;
    // mktime normalises the day overflow, so 31 January plus one day becomes 1 February.
    t.tm_mday += days;
    t.tm_hour = t.tm_min = t.tm_sec = 0;
    t.tm_isdst = -1;
    if (std::mktime(&t) == static_cast<std::time_t>(-1)) return 0;
    // The cap here is 2099, below the 2107 that packDos itself allows.
    if (t.tm_year + 1900 > 2099) return 0;
    return packDos(t);
}

} // namespace plat
