#pragma once
// The status grid's two export forms (tab-separated text and an HTML table) and the
// file they are written to. Cell texts are Windows-1252 bytes and are written as held.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

// Rows of cell texts, top to bottom, each row's cells left to right.
using TGridCells = std::vector<std::vector<std::string>>;

enum class TGridExportFormat { gefHtml, gefText };

// One line per row: every cell followed by a TAB (the last one too), then CR LF.
std::string GridToText(const TGridCells& rows);

// The bare table (no head or body); background is 0xRRGGBB.
std::string GridToHtml(const TGridCells& rows, std::uint32_t background);

// "&", "<", ">" and every character 160..255 as HTML 4 entities; the rest unchanged.
std::string HtmlEscape(std::string_view text);

// The HTML 4 entity name (without "&" and ";") of a character 160..255, else nullptr.
const char* HtmlEntityName(unsigned char c);

// The name the export is written to: the text form always gets ".txt" in place of any
// extension of the last path part; the HTML form keeps the name as chosen.
std::string ExportFileName(std::string_view chosen, TGridExportFormat format);

// Writes bytes to file, replacing it. False with the reason in *error (when given) if the
// file cannot be created or not every byte reached the disk.
bool WriteBytesToFile(const std::filesystem::path& file, std::string_view bytes,
                      std::string* error = nullptr);

// The whole export: the form's bytes written to file.
bool WriteGridExport(const std::filesystem::path& file, const TGridCells& rows,
                     TGridExportFormat format, std::uint32_t background,
                     std::string* error = nullptr);

}  // namespace lk
