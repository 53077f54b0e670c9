// Which paths are media files, and which are folders.
#include "intake/filter.h"
#include "app/mein.h"
#include "platform/codepage.h"
#include "platform/filesystem.h"

#include <algorithm>

bool isMediaExtension(std::string_view path, std::string_view separators,
                      const plat::CodePage &cp) {
    const std::string ext = plat::asciiUpper(plat::extensionOf(path, separators, cp));
    return std::find(kMediaExtensions.begin(), kMediaExtensions.end(), ext) !=
           kMediaExtensions.end();
}

bool TForm1::chkKakucyoOk(const std::string &path) const {
    return isMediaExtension(path, plat::kPathSeparators, plat::systemCodePage());
}

bool TForm1::myIsFolder(const std::string &path) const {
    return plat::isExistingFolder(path);
}
