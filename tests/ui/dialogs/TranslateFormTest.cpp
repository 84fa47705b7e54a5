// The form translator: sections, escapes, the property table and its reports.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableWidget>
#include <QTreeWidget>

#include "DialogTestSupport.h"
#include "i18n/LanguageFile.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"
#include "ui/TranslateForm.h"

namespace lk {
namespace {

using test::Find;

// Escapes of window texts.
struct EscapeCase {
  const char* raw;
  const char* expected;
};

class EscapeWindowTextTest : public ::testing::TestWithParam<EscapeCase> {};

TEST_P(EscapeWindowTextTest, AppliesEscapesInOrder) {
  EXPECT_EQ(EscapeWindowText(GetParam().raw), GetParam().expected);
}

// Cases seen in order: leading blanks and tabs go while trailing ones stay, a text wrapped in
// double quotes loses both quotes, a lone quote leaves nothing, an unmatched opening quote stays,
// a leading literal backslash-n is dropped before the quotes are stripped, an inner one becomes CR
// LF, and '=' passes through unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, EscapeWindowTextTest,
                         ::testing::Values(EscapeCase{R"( "Hallo Welt")", "Hallo Welt"},
                                           EscapeCase{R"(Zeile 1\nZeile 2)", "Zeile 1\r\nZeile 2"},
                                           EscapeCase{"\t  Text  ",
                                                      "Text  "},    // trailing blanks stay
                                           EscapeCase{R"(")", ""},  // a lone quote
                                           EscapeCase{R"("offen)", "\"offen"},  // one quote only
                                           EscapeCase{R"(\n"x")", "x"},  // leading break goes too
                                           EscapeCase{R"(a=b)", "a=b"}));

// The component ends at the first dot and the path at the first '=', so the text "a=b.c" keeps its
// later '=' and '.'; a line without either, such as a section end line, yields no result.
TEST(ParsePropertyLineTest, SplitsAtFirstDotAndFirstEquals) {
  const auto line = ParsePropertyLine("Edit1.EditLabel.Caption=a=b.c");
  ASSERT_TRUE(line);
  EXPECT_EQ(line->Component, "Edit1");
  EXPECT_EQ(line->Path, "EditLabel.Caption");
  EXPECT_EQ(line->Text, "a=b.c");
  EXPECT_FALSE(ParsePropertyLine("[end_Form]"));
}

// A small window with one control of each kind the table knows.
class FixtureDlg : public QDialog {
 public:
  // The default object name matches the "[FixtureDlg]" sections the tests write; the
  // second-instance test passes "FixtureDlg_1" instead.
  explicit FixtureDlg(const char* name = "FixtureDlg") {
    setObjectName(QString::fromLatin1(name));
    // A title that shows whether the form's own caption line was applied.
    setWindowTitle("built-in");
    label1 = Add<QLabel>("Label1");
    label2 = Add<QLabel>("Label2");
    label3 = Add<QLabel>("Label3");
    edit = Add<QLineEdit>("NameEdit");
    edit->setText("typed");
    edit_label = Add<QLabel>("NameEditLabel");
    edit_label->setText("label");
    // As buddy of the edit, this label is what "NameEdit.EditLabel.Caption" reaches, while the
    // edit's own "typed" text must stay.
    edit_label->setBuddy(edit);
    combo = Add<QComboBox>("Combo");
    combo->addItems({"x", "y"});
    // Index 1 is chosen so the test can check that replacing the items keeps the selection.
    combo->setCurrentIndex(1);
    list = Add<QListWidget>("List");
    tabs = Add<QTabBar>("TabSet");
    tabs->addTab("one");
    // Two tabs, so a translation with one piece shows the second tab keeping its text.
    tabs->addTab("two");
    grid = Add<QTableWidget>("Grid");
    grid->setColumnCount(3);
    // Three built-in headers; the translation supplies two pieces, so "c" has to survive.
    grid->setHorizontalHeaderLabels({"a", "b", "c"});
    memo = Add<QPlainTextEdit>("Memo");
    button = Add<QPushButton>("Button1");
    tree = Add<QTreeWidget>("Tree");
    // The tree is passed as parent, so it owns both top-level items.
    new QTreeWidgetItem(tree, QStringList{"n1"});
    new QTreeWidgetItem(tree, QStringList{"n2"});
  }

  template <class T>
  T* Add(const char* name) {
    // Each control is a child of the dialog, so the translator can find it by object name and the
    // dialog deletes it.
    auto* widget = new T(this);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  }

  QLabel *label1, *label2, *label3, *edit_label;
  QLineEdit* edit;
  QComboBox* combo;
  QListWidget* list;
  QTabBar* tabs;
  QTableWidget* grid;
  QPlainTextEdit* memo;
  QPushButton* button;
  QTreeWidget* tree;
};

// Each test gets its own temporary folder and a presenter whose plain list holds the reports the
// tests check.
class TranslateFormTest : public ::testing::Test {
 protected:
  // Always the same file name, so a second call in one test replaces the first file; the full path
  // is returned.
  std::string Write(const std::string& text) { return (dir_.write("Test.lang", text)).string(); }
  test::TempDir dir_;
  test::RecordingPresenter presenter_;
};

// The other form's section comes first and must not touch Label1; the unknown component and the
// Columns line pass without a report, and the line after the end line is never applied.
TEST_F(TranslateFormTest, AppliesSectionWithEscapesAndTable) {
  const std::string file = Write(
      "[OtherDlg]\r\nLabel1.Caption=not mine\r\n[end_OtherDlg]\r\n"
      "[fixturedlg]\r\n"  // header letter case ignored
      "FixtureDlg.Caption= \"verbatim\"\r\n"
      "label1.Caption= \"Hallo Welt\"\r\n"  // component letter case ignored
      "Label2.Caption=Zeile 1\\nZeile 2\r\n"
      "NameEdit.EditLabel.Caption=Name:\r\n"
      "Combo.Items=eins\\nzwei\\ndrei\r\n"
      "List.Items.Text=a\\tb\r\n"
      "TabSet.Tabs.Text=Eins\r\n"  // fewer pieces than tabs
      "Grid.CellsRow0=Name\\t \"Wert\"\r\n"
      "Memo.Lines.Text=m1\\nm2\r\n"
      "Button1.Hint=Tipp\r\n"
      "Tree.Items=Knoten 1\\n Knoten 2\r\n"
      "Unknown.Caption=skipped\r\n"
      "Label3.Columns=ignored\r\n"
      "[end_FixtureDlg]\r\n"
      "Label3.Caption=after the end line\r\n");
  FixtureDlg dlg;
  TranslateForm(&dlg, file);

  // front() is only streamed when the check fails, that is when the list is not empty.
  EXPECT_TRUE(presenter_.plain.empty()) << presenter_.plain.front();
  // The form's own caption is taken verbatim: its leading blank and quotes stay, unlike label1's
  // text, which goes through the escapes.
  EXPECT_EQ(dlg.windowTitle(), " \"verbatim\"");
  EXPECT_EQ(dlg.label1->text(), "Hallo Welt");
  EXPECT_EQ(dlg.label2->text(), "Zeile 1\nZeile 2");
  EXPECT_EQ(dlg.edit_label->text(), "Name:");
  EXPECT_EQ(dlg.edit->text(), "typed");
  ASSERT_EQ(dlg.combo->count(), 3);
  EXPECT_EQ(dlg.combo->itemText(2), "drei");
  EXPECT_EQ(dlg.combo->currentIndex(), 1);  // the choice survives
  ASSERT_EQ(dlg.list->count(), 2);
  // "a\tb" is split at the tab into two items.
  EXPECT_EQ(dlg.list->item(1)->text(), "b");
  EXPECT_EQ(dlg.tabs->tabText(0), "Eins");
  EXPECT_EQ(dlg.tabs->tabText(1), "two");
  EXPECT_EQ(dlg.grid->horizontalHeaderItem(0)->text(), "Name");
  // The second piece " \"Wert\"" is escaped like a window text, losing its blank and its quotes.
  EXPECT_EQ(dlg.grid->horizontalHeaderItem(1)->text(), "Wert");
  EXPECT_EQ(dlg.grid->horizontalHeaderItem(2)->text(), "c");
  EXPECT_EQ(dlg.memo->toPlainText(), "m1\nm2");
  EXPECT_EQ(dlg.button->toolTip(), "Tipp");
  // Tree pieces are not escaped, so the leading blank stays.
  EXPECT_EQ(dlg.tree->topLevelItem(1)->text(0), " Knoten 2");  // raw pieces
  EXPECT_EQ(dlg.label3->text(), "");
}

// Lines are separated by LF only, and the later "[AboutDlg]" header does not end the section:
// Label2's line after it still applies, and CloseBtn, unknown to this form, gives no report.
TEST_F(TranslateFormTest, SectionWithoutEndLineRunsToEndOfFile) {
  const std::string file = Write(
      "[FixtureDlg]\nLabel1.Caption=eins\n[AboutDlg]\nCloseBtn.Caption=Schlie\xDF"
      "en\n"
      "Label2.Caption=zwei");
  FixtureDlg dlg;
  TranslateForm(&dlg, file);
  EXPECT_TRUE(presenter_.plain.empty());
  EXPECT_EQ(dlg.label1->text(), "eins");
  EXPECT_EQ(dlg.label2->text(), "zwei");
}

// The object name "FixtureDlg_1" still finds "[FixtureDlg]", and its caption key is written with
// the plain name.
TEST_F(TranslateFormTest, SecondInstanceUsesPlainName) {
  const std::string file = Write(
      "[FixtureDlg]\r\nFixtureDlg.Caption=Titel\r\n"
      "Label1.Caption=eins\r\n[end_FixtureDlg]\r\n");
  FixtureDlg dlg("FixtureDlg_1");
  TranslateForm(&dlg, file);
  EXPECT_TRUE(presenter_.plain.empty());
  EXPECT_EQ(dlg.windowTitle(), "Titel");
  EXPECT_EQ(dlg.label1->text(), "eins");
}

// Label1 exists but has no Colour, so one report names form, component and property; the line
// before it applies, while every line after it in the section is skipped.
TEST_F(TranslateFormTest, UnknownPropertyIsReportedAndStopsTheSection) {
  const std::string file = Write(
      "[FixtureDlg]\r\nLabel1.Caption=before\r\nLabel1.Colour=clRed\r\n"
      "Label2.Caption=after\r\n[end_FixtureDlg]\r\n");
  FixtureDlg dlg;
  dlg.label2->setText("built-in");
  TranslateForm(&dlg, file);
  ASSERT_EQ(presenter_.plain.size(), 1u);
  EXPECT_EQ(presenter_.plain[0],
            "Form: FixtureDlg\r\nComponent: Label1\r\nProperty: Colour\r\n\r\n"
            "Error: Property Colour does not exist");
  EXPECT_EQ(dlg.label1->text(), "before");
  EXPECT_EQ(dlg.label2->text(), "built-in");
}

// The property names here differ from the earlier ones in letter case; valid values are converted
// to the control's properties, and a text that cannot become a number is reported under the name
// as written.
TEST_F(TranslateFormTest, QtPropertiesConvertOrReport) {
  const std::string file = Write(
      "[FixtureDlg]\r\nNameEdit.maxLength=12\r\nNameEdit.Enabled=False\r\n"
      "NameEdit.echoMode=Password\r\nNameEdit.MaxLength=zw\xF6lf\r\n[end_FixtureDlg]\r\n");
  FixtureDlg dlg;
  TranslateForm(&dlg, file);
  EXPECT_EQ(dlg.edit->maxLength(), 12);
  EXPECT_FALSE(dlg.edit->isEnabled());
  EXPECT_EQ(dlg.edit->echoMode(), QLineEdit::Password);
  ASSERT_EQ(presenter_.plain.size(), 1u);
  EXPECT_NE(presenter_.plain[0].find("Property: MaxLength\r\n\r\nError: "), std::string::npos);
}

// A missing file gives two reports in this order; a file without the form's section gives only the
// second one.
TEST_F(TranslateFormTest, MissingFileAndMissingSectionAreReported) {
  FixtureDlg dlg;
  TranslateForm(&dlg, (dir_ / "none.lang").string());
  EXPECT_EQ(presenter_.plain, (std::vector<std::string>{
                                  "Error opening language file: " + (dir_ / "none.lang").string(),
                                  "Can't find form: FixtureDlg"}));
  presenter_.plain.clear();
  TranslateForm(&dlg, Write("[OtherDlg]\r\nLabel1.Caption=x\r\n"));
  EXPECT_EQ(presenter_.plain, std::vector<std::string>{"Can't find form: FixtureDlg"});
  EXPECT_EQ(dlg.label1->text(), "");
}

TEST_F(TranslateFormTest, OversizedFileCountsAsUnreadable) {
  std::string big = "[FixtureDlg]\r\nLabel1.Caption=x\r\n";
  // One byte over the limit, with the section right at the start.
  big.resize(kMaxLanguageFileSize + 1, ' ');
  FixtureDlg dlg;
  TranslateForm(&dlg, Write(big));
  ASSERT_FALSE(presenter_.plain.empty());
  // rfind with position 0 checks that the first report begins with this prefix.
  EXPECT_EQ(presenter_.plain[0].rfind("Error opening language file: ", 0), 0u);
  EXPECT_EQ(dlg.label1->text(), "");
}

}  // namespace
}  // namespace lk
