#pragma once
// Between the program's byte strings (paths and texts in the system code
// page) and the toolkit's strings.
#include <QString>
#include <string>
#include <string_view>

namespace plat {

inline QString toQString(std::string_view local) {
    return QString::fromLocal8Bit(local.data(), static_cast<qsizetype>(local.size()));
}

inline std::string fromQString(const QString &text) {
    return text.toLocal8Bit().toStdString();
}

} // namespace plat
