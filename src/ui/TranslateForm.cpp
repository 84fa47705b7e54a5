/*
 * Applies a language file's texts to a Qt window. TranslateForm reads the file, finds the section
 * named after the window's object name, sets the window title from it, and hands each property
 * line to ApplyLanguageProperty for the child whose object name matches without letter case.
 * ApplyLanguageProperty first drops ignored paths, then uses the first rule of kRules whose path
 * and kind fit, and otherwise writes a Qt property of that name. Texts go through EscapeWindowText
 * and AnsiToQt, list texts are split into pieces, and the first failing line is reported and ends
 * the translation.
 */
#include "ui/TranslateForm.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <QWidget>
#include <functional>
#include <string_view>

#include "i18n/LanguageFile.h"
#include "i18n/MsgBox.h"
#include "i18n/TMyLocalization.h"

namespace lk {
namespace {

QStringList ToQt(const std::vector<std::string>& pieces) {
  QStringList out;
  out.reserve(static_cast<qsizetype>(pieces.size()));
  for (const std::string& piece : pieces) out << AnsiToQt(piece);
  return out;
}

QString Escaped(const std::string& raw) { return AnsiToQt(EscapeWindowText(raw)); }
// The text is escaped before it is split into pieces, and each piece is converted on its own.
QStringList Pieces(const std::string& raw) { return ToQt(SplitItemText(EscapeWindowText(raw))); }

// The tab widget a page belongs to (page -> its QStackedWidget -> the QTabWidget).
QTabWidget* TabWidgetOfPage(const QObject* object) {
  const auto* widget = qobject_cast<const QWidget*>(object);
  if (!widget || !widget->parentWidget()) return nullptr;
  auto* tabs = qobject_cast<QTabWidget*>(widget->parentWidget()->parentWidget());
  // A page's parent is the stacked widget inside the tab widget; the index check makes sure the
  // object is one of its pages and not some other widget below it.
  if (!tabs || tabs->indexOf(const_cast<QWidget*>(widget)) < 0) return nullptr;
  return tabs;
}

QLabel* LabelBeside(QWidget* form, const QObject* component) {
  if (!form) return nullptr;
  // Returns the first label in the form whose buddy is the component, or null when there is none.
  for (QLabel* label : form->findChildren<QLabel*>()) {
    if (label->buddy() == component) return label;
  }
  return nullptr;
}

template <class T>
bool Is(const QObject* object) {
  return qobject_cast<const T*>(object) != nullptr;
}
bool IsTabPage(const QObject* object) { return TabWidgetOfPage(object) != nullptr; }
bool HasToolTip(const QObject* object) {
  return object->metaObject()->indexOfProperty("toolTip") >= 0;
}
bool IsTable(const QObject* object) { return Is<QTableView>(object); }
bool Any(const QObject*) { return true; }
bool IsPlainText(const QObject* object) {
  return Is<QPlainTextEdit>(object) || Is<QTextEdit>(object);
}

void SetText(QObject* object, const QString& text) {
  // Text edits get plain text so the translation is never read as markup; other objects are set
  // through their "text" property.
  if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
    plain->setPlainText(text);
  } else if (auto* rich = qobject_cast<QTextEdit*>(object)) {
    rich->setPlainText(text);
  } else {
    object->setProperty("text", text);
  }
}

// Example: a tab bar with 3 tabs and 2 pieces gets its first two tabs renamed; with 4 pieces, the
// fourth is dropped.
void SetPieces(int count, const QStringList& pieces,
               const std::function<void(int, const QString&)>& set) {
  // Fewer pieces than places: the rest keep their text.
  for (int i = 0; i < count && i < pieces.size(); ++i) set(i, pieces[i]);
}

void SetComboItems(QWidget*, QObject* object, const std::string& raw) {
  auto* box = static_cast<QComboBox*>(object);
  // Example: with item 2 chosen and only two new items, the box ends with no choice (-1); no
  // choice (-1) stays -1.
  const int index = box->currentIndex();
  box->clear();
  box->addItems(Pieces(raw));
  // The choice survives a translation of its texts.
  box->setCurrentIndex(index < box->count() ? index : -1);
}

// Unlike the combo box, the list keeps no selection across the new items.
void SetListItems(QWidget*, QObject* object, const std::string& raw) {
  auto* list = static_cast<QListWidget*>(object);
  list->clear();
  list->addItems(Pieces(raw));
}

// How the original property paths land on Qt objects. The first rule whose path and
// kind match is used; a path listed here that matches no kind changes nothing.
struct Rule {
  std::string_view Path;
  bool (*Kind)(const QObject*);
  void (*Apply)(QWidget* form, QObject* object, const std::string& raw);  // null: ignored
};

// Order matters: a tab page is also a QWidget, so its rule comes before the catch-all QWidget
// rule, and group boxes and menus get their title before the same catch-all would set a window
// title. Example: Caption on a QPushButton reaches the QAbstractButton rule and sets its text.
const Rule kRules[] = {
    {"Caption", IsTabPage,
     [](QWidget*, QObject* o, const std::string& raw) {
       QTabWidget* tabs = TabWidgetOfPage(o);
       // tabs is not null because IsTabPage already matched.
       tabs->setTabText(tabs->indexOf(static_cast<QWidget*>(o)), Escaped(raw));
     }},
    {"Caption", Is<QGroupBox>,
     [](QWidget*, QObject* o, const std::string& raw) { o->setProperty("title", Escaped(raw)); }},
    {"Caption", Is<QMenu>,
     [](QWidget*, QObject* o, const std::string& raw) { o->setProperty("title", Escaped(raw)); }},
    {"Caption", Is<QLabel>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Caption", Is<QAbstractButton>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Caption", Is<QAction>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Caption", Is<QWidget>,
     [](QWidget*, QObject* o, const std::string& raw) {
       // Any other widget takes the caption as its window title.
       static_cast<QWidget*>(o)->setWindowTitle(Escaped(raw));
     }},
    {"Hint", HasToolTip,
     [](QWidget*, QObject* o, const std::string& raw) { o->setProperty("toolTip", Escaped(raw)); }},
    {"Text", IsPlainText,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Text", Is<QLineEdit>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Text", Is<QLabel>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Text", Is<QAbstractButton>,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"EditLabel.Caption", [](const QObject*) { return true; },
     [](QWidget* form, QObject* o, const std::string& raw) {
       // Matches any kind; the text goes to the label paired with the component, and nothing
       // happens when there is none.
       if (QLabel* label = LabelBeside(form, o)) label->setText(Escaped(raw));
     }},
    {"Items", Is<QTreeWidget>,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* tree = static_cast<QTreeWidget*>(o);
       // Split at the two characters backslash and n; the pieces are converted but not escaped,
       // and go to column 0 of the top-level items.
       const QStringList pieces = ToQt(SplitAt(raw, "\\n"));
       SetPieces(tree->topLevelItemCount(), pieces,
                 [tree](int i, const QString& t) { tree->topLevelItem(i)->setText(0, t); });
     }},
    {"Items", Is<QComboBox>, SetComboItems},
    {"Items", Is<QListWidget>, SetListItems},
    {"Items.Text", Is<QComboBox>, SetComboItems},
    {"Items.Text", Is<QListWidget>, SetListItems},
    {"Lines.Text", IsPlainText,
     [](QWidget*, QObject* o, const std::string& raw) { SetText(o, Escaped(raw)); }},
    {"Tabs.Text", Is<QTabBar>,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* bar = static_cast<QTabBar*>(o);
       SetPieces(bar->count(), Pieces(raw),
                 [bar](int i, const QString& t) { bar->setTabText(i, t); });
     }},
    {"Tabs.Text", Is<QTabWidget>,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* tabs = static_cast<QTabWidget*>(o);
       SetPieces(tabs->count(), Pieces(raw),
                 [tabs](int i, const QString& t) { tabs->setTabText(i, t); });
     }},
    {"Pages.Text", Is<QTabWidget>,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* tabs = static_cast<QTabWidget*>(o);
       SetPieces(tabs->count(), Pieces(raw),
                 [tabs](int i, const QString& t) { tabs->setTabText(i, t); });
     }},
    {"Pages.Text", Is<QStackedWidget>,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* pages = static_cast<QStackedWidget*>(o);
       // A notebook page's name is not shown; it stays the page's title.
       SetPieces(pages->count(), Pieces(raw),
                 [pages](int i, const QString& t) { pages->widget(i)->setWindowTitle(t); });
     }},
    {"CellsRow0", IsTable,
     [](QWidget*, QObject* o, const std::string& raw) {
       auto* table = static_cast<QTableView*>(o);
       QAbstractItemModel* model = table->model();
       if (!model) return;
       QStringList pieces;
       // Split at the two characters backslash and t, with each piece escaped.
       for (const std::string& piece : SplitAt(raw, "\\t")) pieces << Escaped(piece);
       // Header texts are set when the header shows or when the model has no row 0 to write into;
       // otherwise row 0's cells are written.
       const bool header = table->horizontalHeader()->isVisible() || model->rowCount() == 0;
       SetPieces(model->columnCount(), pieces, [model, header](int i, const QString& t) {
         if (header) {
           model->setHeaderData(i, Qt::Horizontal, t);
         } else {
           model->setData(model->index(0, i), t);
         }
       });
     }},
    // Parts of components this program does not have, and lists that are not texts.
    {"Title.Text", Any, nullptr},
    {"BottomAxis.Title.Caption", Any, nullptr},
    {"TopAxis.Title.Caption", Any, nullptr},
    {"LeftAxis.Title.Caption", Any, nullptr},
    {"Apply.Caption", Any, nullptr},
    {"More.Caption", Any, nullptr},
    {"CustomBtn1.Caption", Any, nullptr},
    {"CustomBtn2.Caption", Any, nullptr},
    {"Columns", Any, nullptr},
    {"Panels", Any, nullptr},
    {"Panels.SimpleText", Any, nullptr},
    {"Groups", Any, nullptr},
    {"HTMLText", Any, nullptr},
    {"ActionClient.Items.ActionClients.Caption", Any, nullptr},
};

// Matches anywhere in the path: "Groups.Items.X" is ignored, and so is any longer path containing
// EditLabel.Caption, while EditLabel.Caption itself goes to its rule.
bool IgnoredPath(std::string_view path) {
  return path.find("Groups.Items") != std::string_view::npos ||
         path.find("ActionClient.Items.ActionClients[") != std::string_view::npos ||
         (path != "EditLabel.Caption" && path.find("EditLabel.Caption") != std::string_view::npos);
}

// Any other path: a property of the Qt object of that name (letter case ignored), or a
// dynamic property the window put on it, set from the escaped text.
bool SetNamedProperty(QObject* object, const std::string& path, const std::string& raw,
                      std::string& error) {
  // Only a single, non-empty property name can be set; a dotted path that no rule lists ends here
  // as an error.
  if (path.find('.') != std::string::npos || path.empty()) {
    error = "Property " + path + " does not exist";
    return false;
  }
  const QString name = AnsiToQt(path);
  const QString text = Escaped(raw);
  const QMetaObject* meta = object->metaObject();
  for (int i = 0; i < meta->propertyCount(); ++i) {
    const QMetaProperty property = meta->property(i);
    // The first property whose name matches without letter case is used.
    if (QString::fromLatin1(property.name()).compare(name, Qt::CaseInsensitive) != 0) continue;
    if (!property.isWritable()) {
      error = "Property " + path + " is read-only";
      return false;
    }
    QVariant value;
    if (property.isEnumType()) {
      const QMetaEnum enumerator = property.enumerator();
      bool ok = false;
      // Enum keys are read as Latin-1; flag properties accept several keys joined with "|", as
      // keysToValue parses them.
      const QByteArray key = text.toLatin1();
      const int number = property.isFlagType() ? enumerator.keysToValue(key.constData(), &ok)
                                               : enumerator.keyToValue(key.constData(), &ok);
      if (!ok) {
        error = "Invalid property value";
        return false;
      }
      value = number;
    } else if (property.metaType().id() == QMetaType::Bool) {
      // Example: "TRUE" or "1" gives true, "false" or "0" gives false, and "yes" is an error.
      if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0 || text == "1") {
        value = true;
      } else if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0 || text == "0") {
        value = false;
      } else {
        error = "Invalid property value";
        return false;
      }
    } else if (property.metaType().id() == QMetaType::QStringList) {
      // A string list is built from the raw text's pieces, not from the single escaped text.
      value = Pieces(raw);
    } else {
      value = text;
      if (property.metaType().id() != QMetaType::QString) {
        bool ok = false;
        if (property.metaType().id() == QMetaType::Int) {
          // Surrounding blanks are allowed: " 12 " gives 12, while "12px" fails.
          value = text.trimmed().toInt(&ok);
        } else if (property.metaType().id() == QMetaType::Double) {
          value = text.trimmed().toDouble(&ok);
        } else {
          // Other types take whatever QVariant can convert from the string.
          ok = value.convert(property.metaType());
        }
        if (!ok) {
          error = "'" + QtToAnsi(text) + "' is not a valid value";
          return false;
        }
      }
    }
    // The write itself can still refuse the converted value.
    if (!property.write(object, value)) {
      error = "Invalid property value";
      return false;
    }
    return true;
  }
  // Dynamic properties are searched only when no declared property matched, and they always get
  // the escaped text as a string.
  for (const QByteArray& dynamic : object->dynamicPropertyNames()) {
    if (QString::fromLatin1(dynamic).compare(name, Qt::CaseInsensitive) == 0) {
      object->setProperty(dynamic.constData(), text);
      return true;
    }
  }
  error = "Property " + path + " does not exist";
  return false;
}

QObject* FindComponent(QWidget* form, const std::string& name) {
  if (name.empty()) return nullptr;
  const QString wanted = AnsiToQt(name);
  // findChildren searches all descendants but not the form itself; the first match without letter
  // case wins.
  for (QObject* child : form->findChildren<QObject*>()) {
    if (child->objectName().compare(wanted, Qt::CaseInsensitive) == 0) return child;
  }
  return nullptr;
}

}  // namespace

// Returns true also when a path is ignored, or is listed in kRules without a fitting kind; in
// those cases nothing changes. Example: "Items" on a QLabel is listed, but no Items rule fits, so
// it succeeds untouched. Only the fallback to SetNamedProperty can fail and fill error.
bool ApplyLanguageProperty(QWidget* form, QObject* component, const std::string& path,
                           const std::string& raw_text, std::string& error) {
  if (IgnoredPath(path)) return true;
  bool listed = false;
  for (const Rule& rule : kRules) {
    if (rule.Path != path) continue;
    listed = true;
    if (!rule.Kind(component)) continue;
    if (rule.Apply) rule.Apply(form, component, raw_text);
    return true;
  }
  if (listed) return true;
  return SetNamedProperty(component, path, raw_text, error);
}

void TranslateForm(QWidget* form, const TMyLocalization& localization) {
  TranslateForm(form, localization.CurrentLanguageFile());
}

void TranslateForm(QWidget* form, const std::string& language_file) {
  if (!form) return;
  std::string text;
  // A failed read is reported but not fatal: the section search then runs on whatever text holds.
  if (!ReadLanguageFile(language_file, text)) {
    PlainMessage("Error opening language file: " + language_file);
  }
  // Only top-level windows are translated; the check follows the read, so a read failure is
  // reported for any form.
  if (!form->isWindow()) return;

  const std::string form_name = QtToAnsi(form->objectName());
  const TFormSection section = FindFormSection(text, form_name);
  if (!section.Found) {
    PlainMessage("Can't find form: " + form_name);
    return;
  }
  if (section.Caption) form->setWindowTitle(AnsiToQt(*section.Caption));

  for (const TPropertyLine& line : section.Lines) {
    QObject* component = FindComponent(form, line.Component);
    // Lines naming components the window does not have are skipped silently.
    if (!component) continue;
    std::string error;
    if (!ApplyLanguageProperty(form, component, line.Path, line.Text, error)) {
      PlainMessage("Form: " + form_name + "\r\nComponent: " + line.Component +
                   "\r\nProperty: " + line.Path + "\r\n\r\nError: " + error);
      // The first failing line ends the translation; lines already applied keep their new values.
      return;
    }
  }
}

}  // namespace lk
