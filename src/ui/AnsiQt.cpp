/*
 * Converts between the core's Windows-1252 bytes and QString by way of UTF-8, and normalises line
 * breaks in each direction.
 */
#include "ui/AnsiQt.h"

#include "platform/Ansi.h"

namespace lk {

QString AnsiToQt(const std::string& text) {
  QString out = QString::fromStdString(ansi::ToUtf8(text));
  out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  out.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return out;
}

std::string QtToAnsi(const QString& text) { return ansi::FromUtf8(text.toStdString()); }

std::string QtToAnsiLines(const QString& text) {
  QString crlf = text;
  // Folding CR LF to a single "\n" first keeps an existing CR LF from turning into CR CR LF.
  crlf.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  crlf.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return QtToAnsi(crlf);
}

}  // namespace lk
