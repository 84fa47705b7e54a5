#pragma once
// Applies the current language file to a window: its caption and the texts of the
// controls named in the window's section (controls are found by objectName, letter case
// ignored). Problems are reported with plain message boxes, as the program always did.
#include <string>

#include "ui/AnsiQt.h"

class QObject;
class QWidget;

namespace lk {

class TMyLocalization;

// The current language's window texts applied to form (named by its objectName). Null
// or a widget that is not a window: nothing happens beyond the file report.
void TranslateForm(QWidget* form, const TMyLocalization& localization);
// The same with a language file path (Windows-1252).
void TranslateForm(QWidget* form, const std::string& language_file);

// Sets one property of a control as a language-file line would ("Caption", "Hint",
// "Items", "Tabs.Text", "EditLabel.Caption", or a property of the Qt object). form is the
// window the control belongs to (for the label beside an edit). False with a reason
// when the property does not exist or the text does not convert.
bool ApplyLanguageProperty(QWidget* form, QObject* component, const std::string& path,
                           const std::string& raw_text, std::string& error);

}  // namespace lk
