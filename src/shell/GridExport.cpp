/*
 * Renders grid rows as tab-separated text or as an HTML table, and writes the bytes to a file.
 * Both renderers walk the rows, then each row's cells, in order. The HTML form passes each cell
 * through HtmlEscape, which maps bytes 160..255 to entity names from a table indexed by the byte
 * minus 160. WriteGridExport picks the renderer by format and hands its bytes to WriteBytesToFile.
 */
#include "shell/GridExport.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace lk {
namespace {

// HTML 4 character entities of ISO 8859-1, 160..255.
constexpr std::array<const char*, 96> kLatin1Entities = {
    "nbsp",   "iexcl",  "cent",   "pound",  "curren", "yen",    "brvbar", "sect",   "uml",
    "copy",   "ordf",   "laquo",  "not",    "shy",    "reg",    "macr",   "deg",    "plusmn",
    "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",  "sup1",   "ordm",
    "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave",
    "Iacute", "Icirc",  "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde",
    "Ouml",   "times",  "Oslash", "Ugrave", "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

std::string HexColor(std::uint32_t rgb) {
  char buf[8];
  // Masked to 24 bits, so the six hex digits and the terminator always fit buf; 0xFFFFFF gives
  // "FFFFFF".
  std::snprintf(buf, sizeof buf, "%06X", static_cast<unsigned>(rgb & 0xFFFFFFu));
  return buf;
}

}  // namespace

std::string GridToText(const TGridCells& rows) {
  std::string out;
  for (const auto& row : rows) {
    for (const auto& cell : row) {
      out += cell;
      out += '\t';
    }
    out += "\r\n";
  }
  return out;
}

std::string GridToHtml(const TGridCells& rows, std::uint32_t background) {
  std::string out = "<table bgcolor=#" + HexColor(background) + ">\r\n";
  for (const auto& row : rows) {
    out += " <tr>\r\n";
    for (const auto& cell : row) {
      out += "  <td";
      out += " align=left";
      out += ">\r\n";
      out += HtmlEscape(cell);
      out += "  </td>";
    }
    out += " </tr>\r\n";
  }
  out += "</table>\r\n";
  return out;
}

const char* HtmlEntityName(unsigned char c) {
  if (c < 160) return nullptr;
  // c is at most 255, so the index is at most 95 and stays within the 96-entry table.
  return kLatin1Entities[c - 160];
}

std::string HtmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (c == '&') {
      out += "&amp;";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (const char* name = HtmlEntityName(c)) {
      out += '&';
      out += name;
      out += ';';
    } else {
      out += ch;
    }
  }
  return out;
}

std::string ExportFileName(std::string_view chosen, TGridExportFormat format) {
  std::string name(chosen);
  // The HTML form keeps the chosen name exactly, even its extension.
  if (format != TGridExportFormat::gefText) return name;
  const size_t slash = name.rfind('/');
  // Only a dot within the last path part counts: "dir.v2/report" becomes "dir.v2/report.txt", and
  // "a/report.html" becomes "a/report.txt".
  const size_t part = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot >= part) name.erase(dot);
  return name + ".txt";
}

bool WriteBytesToFile(const std::filesystem::path& file, std::string_view bytes,
                      std::string* error) {
  auto fail = [error](int err) {
    if (error) *error = std::strerror(err);
    return false;
  };
  std::FILE* f = std::fopen(file.c_str(), "wb");
  if (!f) return fail(errno);
  // Cleared so that a short write which sets no errno is reported as EIO rather than as a stale
  // code.
  errno = 0;
  // An empty byte string skips fwrite, which leaves an empty file.
  const size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
  int err = written == bytes.size() ? 0 : (errno ? errno : EIO);
  // A full disk may only show when the buffer is flushed.
  if (std::fflush(f) != 0 && err == 0) err = errno ? errno : EIO;
  // fclose runs even after an earlier error, so the handle is always released; the first error
  // found is the one reported.
  if (std::fclose(f) != 0 && err == 0) err = errno ? errno : EIO;
  if (err != 0) return fail(err);
  return true;
}

bool WriteGridExport(const std::filesystem::path& file, const TGridCells& rows,
                     TGridExportFormat format, std::uint32_t background, std::string* error) {
  const std::string bytes =
      format == TGridExportFormat::gefText ? GridToText(rows) : GridToHtml(rows, background);
  return WriteBytesToFile(file, bytes, error);
}

}  // namespace lk
