// SPDX-License-Identifier: MIT
#pragma once
// Conversions between the core's UTF-16 texts and paths and Qt's, paths as messages show them, and
// the locale's decimal separator.
#include <QDir>
#include <QLocale>
#include <QString>

#include <filesystem>
#include <string>
#include <string_view>

namespace kvapp {

inline QString toQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline std::u16string toU16(const QString& text) { return text.toStdU16String(); }

// A path from Qt's text, through UTF-16, so that no character depends on a narrow code page.
inline std::filesystem::path toPath(const QString& path) { return std::filesystem::path(path.toStdU16String()); }

// A path as the system writes it in messages (backslashes on Windows).
inline QString displayPath(const QString& path) { return QDir::toNativeSeparators(path); }
inline QString displayPath(const std::filesystem::path& path) { return displayPath(toQString(path.u16string())); }

// The user's decimal separator, one character (the period where the locale's is longer).
inline char16_t localeDecimalSeparator(const QLocale& locale = QLocale())
{
    const QString point = locale.decimalPoint();
    return point.size() == 1 ? point.at(0).unicode() : u'.';
}

} // namespace kvapp
