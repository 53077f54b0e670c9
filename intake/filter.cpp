/*
 * Tests a path's extension against kMediaExtensions without regard to ASCII case, and joins the
 * same table into semicolon-separated, lower-case wildcard patterns.
 */
#include "intake/filter.h"

#include <algorithm>

bool isMediaExtension(std::string_view path, std::string_view separators,
                      const plat::CodePage &cp) {
    // Upper-casing folds ASCII letters only, so both cases of a letter match alike.
    const std::string ext = plat::asciiUpper(plat::extensionOf(path, separators, cp));
    return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) !=
           kMediaExtensions.end();
}

std::string mediaFilePatterns() {
    std::string patterns;
    for (std::string_view ext : kMediaExtensions) {
        // The separator goes before every pattern but the first, so none trails.
        if (!patterns.empty()) patterns += ';';
        patterns += '*';
        for (char c : ext)
            patterns += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return patterns;
}
