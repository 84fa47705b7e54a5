#pragma once
// Texts at the Qt edge: the core's Windows-1252 bytes with CR LF line breaks <-> QString
// with "\n". Every widget converts through these.
#include <QString>
#include <string>

namespace lk {

QString AnsiToQt(const std::string& text);
std::string QtToAnsi(const QString& text);
// Multi-line texts go back with CR LF line breaks.
std::string QtToAnsiLines(const QString& text);

}  // namespace lk
