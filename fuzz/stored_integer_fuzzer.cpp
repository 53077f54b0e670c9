// The whole numbers of the settings file: any text either stands for one
// number or for none, the same one a plain reading of the rules gives, and
// every number reads back from each way it can be written.
#include "app/inifile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

void require(bool ok, const char *what, const std::string &text) {
    if (ok) return;
    std::fprintf(stderr, "stored integer: %s for \"%s\"\n", what, text.c_str());
    std::abort();
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The rules, read the other way round: "0x" and hex digits; or blanks, a
// sign, and either "$" and hex digits or decimal digits. Decimal must fit a
// signed 32-bit number, hexadecimal 32 bits; a minus sign negates modulo 2^32.
std::optional<int32_t> expected(const std::string &t) {
    auto digits = [](const std::string &s, std::size_t from, int base) -> std::optional<uint64_t> {
        if (from >= s.size()) return std::nullopt;
        uint64_t v = 0;
        for (std::size_t i = from; i < s.size(); ++i) {
            const int d = hexDigit(s[i]);
            if (d < 0 || d >= base) return std::nullopt;
            v = v * static_cast<uint64_t>(base) + static_cast<uint64_t>(d);
            if (v > 0xFFFFFFFFull) return std::nullopt;
        }
        return v;
    };
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        const auto v = digits(t, 2, 16);
        if (!v) return std::nullopt;
        return static_cast<int32_t>(static_cast<uint32_t>(*v));
    }
    std::size_t i = t.find_first_not_of(' ');
    if (i == std::string::npos) return std::nullopt;
    bool negative = false;
    if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
    const bool hex = i < t.size() && t[i] == '$';
    const auto v = digits(t, hex ? i + 1 : i, hex ? 16 : 10);
    if (!v) return std::nullopt;
    if (!hex && *v > (negative ? 0x80000000ull : 0x7FFFFFFFull)) return std::nullopt;
    const uint32_t bits = static_cast<uint32_t>(*v);
    return static_cast<int32_t>(negative ? 0u - bits : bits);
}

std::string hexOf(uint32_t v, bool upper) {
    char buf[16];
    std::snprintf(buf, sizeof buf, upper ? "%X" : "%x", v);
    return buf;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    // Two different fallbacks tell "stands for no number" from a number that
    // happens to equal the fallback.
    const int32_t a = parseStoredInteger(text, 0);
    const int32_t b = parseStoredInteger(text, -1);
    const std::optional<int32_t> want = expected(text);
    if (want) {
        require(a == *want && b == *want, "a different number", text);
    } else {
        require(a == 0 && b == -1, "a number where there is none", text);
    }

    // Every 32-bit value, taken from the input's first bytes, reads back from
    // what the program writes and from the other spellings.
    int32_t v = 0;
    for (std::size_t i = 0; i < 4 && i < size; ++i)
        v = static_cast<int32_t>(static_cast<uint32_t>(v) << 8 | data[i]);
    const uint32_t bits = static_cast<uint32_t>(v);
    const std::string spellings[] = {
        std::to_string(v),         " " + std::to_string(v),  "$" + hexOf(bits, true),
        "0x" + hexOf(bits, false), "0X" + hexOf(bits, true),
    };
    for (const auto &s : spellings)
        require(parseStoredInteger(s, v == 0 ? 1 : 0) == v, "no round trip", s);
    return 0;
}
