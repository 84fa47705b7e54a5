/*
 * Drives the about dialog under Qt with German texts and German number grouping. Each test builds
 * a TAboutDlg and finds its controls by object name. The tests check layout, texts, tab switching,
 * closing, link opening and translation through a language file. A recording presenter must stay
 * silent while the catalogue loads, and a recording launcher captures what the link would open.
 * Most tests pass FixedSample or a lambda so the system page shows known figures; one uses the
 * defaults and reads the real machine.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "desktop/TCompileInfo.h"
#include "desktop/TVersionInfo.h"
#include "i18n/MessageCatalogue.h"
#include "lk_version.h"
#include "platform/IProgramLauncher.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"
#include "ui/TAboutDlg.h"
#include "ui/TranslateForm.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// A non-empty LK_SOURCE_DIR wins; otherwise the source tree is three levels above this file's
// compile-time path.
fs::path SourceDir() {
  if (const char* dir = std::getenv("LK_SOURCE_DIR"); dir && *dir) return dir;
  return fs::path(__FILE__).parent_path() / ".." / ".." / "..";
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Stores each address instead of opening it and always reports success.
class RecordingLauncher : public IProgramLauncher {
 public:
  bool Open(const std::string& path_or_url) override {
    opened.push_back(path_or_url);
    return true;
  }
  std::vector<std::string> opened;
};

// Known figures, used for the memory numbers checked below: 8 GiB RAM with 2 GiB free, and 1 GiB
// swap with 512 MiB free.
TSystemSample FixedSample() {
  TSystemSample s;
  s.CurrentDate = "19.05.2009";
  s.CurrentTime = "09:29";
  s.Memory.Valid = true;
  s.Memory.TotalPhys = 8ull << 30;
  s.Memory.AvailPhys = 2ull << 30;
  s.Memory.TotalSwap = 1ull << 30;
  s.Memory.FreeSwap = 512ull << 20;
  s.Cpu.Model = "AMD EPYC";
  s.Cpu.MHz = 1996.249;
  s.NumCPUs = 4;
  s.Kernel = {"Linux", "6.1.0-18-amd64", "#1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1", "x86_64"};
  s.UserName = "j\xFCrgen";
  return s;
}

// German texts in the catalogue and German number grouping, whatever the machine says.
class AboutDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The previous default locale is kept so TearDown can put it back for later tests.
    old_locale_ = QLocale();
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    LoadCatalogue(SourceDir() / "data" / "lang" / "Deutsch.msg");
  }
  void TearDown() override {
    QLocale::setDefault(old_locale_);
    // Empties the catalogue again so its texts do not leak into other tests.
    Catalogue().ClearTexts();
  }
  void LoadCatalogue(const fs::path& file) {
    SetMessageFile(file.string());
    LoadMessages();
    // ASSERT_TRUE here only returns from this helper; the calling test goes on with a failure
    // recorded.
    ASSERT_TRUE(presenter_.boxes.empty() && presenter_.plain.empty());
  }
  template <typename T = QLabel>
  static T* Child(QWidget& dlg, const char* name) {
    // findChild searches all descendants by object name. A missing control records a failure but
    // still returns null, so callers that dereference it ASSERT first.
    T* child = dlg.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(child, nullptr) << name;
    return child;
  }
  static QString Text(QWidget& dlg, const char* name) {
    QLabel* label = Child(dlg, name);
    return label ? label->text() : QStringLiteral("<missing>");
  }
  // Waits for the dialog's first collection (one second after creation).
  static bool WaitForFigures(QWidget& dlg) {
    // The dialog leaves the memory total empty until its first collection, so this polls for up to
    // ten seconds until it is filled in.
    return QTest::qWaitFor([&] { return !Text(dlg, "PhysMemTotal").isEmpty(); }, 10000);
  }

  test::RecordingPresenter presenter_;
  QLocale old_locale_;
};

TEST_F(AboutDlgTest, BothPagesWithTheirNamedControls) {
  // Built with no language file and no launcher, with FixedSample as the source of figures.
  TAboutDlg dlg(nullptr, std::nullopt, nullptr, FixedSample);
  EXPECT_EQ(dlg.objectName(), "AboutDlg");
  EXPECT_EQ(dlg.windowTitle(), QString::fromUtf8("Über LinkKeeper..."));
  EXPECT_EQ(dlg.size(), QSize(435, 416));

  auto* notebook = Child<QStackedWidget>(dlg, "AboutNotebook");
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->count(), 2);
  EXPECT_EQ(notebook->widget(0)->objectName(), "VersionsInfo");
  EXPECT_EQ(notebook->widget(1)->objectName(), "SystemInfo");

  // Each named control must sit on its own page, not merely somewhere in the dialog.
  for (const char* name :
       {"ProgramIcon", "ProductName", "Version", "CompileDateLabel", "HomepageLink"})
    EXPECT_TRUE(notebook->widget(0)->isAncestorOf(Child(dlg, name))) << name;
  for (const char* name : {"Windowsversion", "Computername", "UserName", "ScreenResolution", "CPU",
                           "NumOfProc", "PhysMemTotal", "PhysMemFree", "MemoryPercInUse",
                           "VirtualMemUsed", "VirtualMemFree", "PageFileUsed", "PageFileAvail"})
    EXPECT_TRUE(notebook->widget(1)->isAncestorOf(Child(dlg, name))) << name;

  EXPECT_EQ(Text(dlg, "ProductName"), "LinkKeeper");
  EXPECT_TRUE(Child(dlg, "ProductName")->font().bold());
  EXPECT_FALSE(Child(dlg, "ProgramIcon")->pixmap().isNull());
  EXPECT_EQ(Text(dlg, "HomepageLink"), "LinkKeeper im WWW");
  EXPECT_EQ(Text(dlg, "WinVersionCaption"), "Windows-Version:");
  EXPECT_EQ(Text(dlg, "PageFileCaption"), QString::fromUtf8("für Auslag.datei total:"));

  auto* tabs = Child<QTabBar>(dlg, "TabSet");
  ASSERT_NE(tabs, nullptr);
  ASSERT_EQ(tabs->count(), 2);
  // Tab texts keep their padding spaces.
  EXPECT_EQ(tabs->tabText(0), " Version ");
  EXPECT_EQ(tabs->tabText(1), " Systeminformation ");
  auto* close = Child<QPushButton>(dlg, "CloseBtn");
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->text(), QString::fromUtf8("Schließen"));
}

TEST_F(AboutDlgTest, ShowsVersionAndBuildStamp) {
  TAboutDlg dlg(nullptr, std::nullopt, nullptr, FixedSample);
  dlg.show();
  const std::string version = Text(dlg, "Version").toStdString();
  EXPECT_EQ(version, "Version " + FormatVersionText(build::kFileVersion));
  // Besides matching the build's file version, the text must have the shape 2.00 followed by a
  // four- or five-digit build number in brackets.
  EXPECT_TRUE(std::regex_match(version, std::regex(R"(Version 2\.00 \[2\.00\.0\.\d{4,5}\])")))
      << version;
  EXPECT_EQ(Text(dlg, "CompileDateLabel").toStdString(),
            "Erstellt am " + TCompileInfo().CompileDate());
}

TEST_F(AboutDlgTest, TabsChooseThePage) {
  TAboutDlg dlg(nullptr, std::nullopt, nullptr, FixedSample);
  dlg.show();
  auto* notebook = Child<QStackedWidget>(dlg, "AboutNotebook");
  auto* tabs = Child<QTabBar>(dlg, "TabSet");
  ASSERT_TRUE(notebook && tabs);
  EXPECT_EQ(notebook->currentIndex(), 0);
  // Clicking the centre of each tab's rectangle switches the stacked page in both directions.
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
  EXPECT_EQ(notebook->currentIndex(), 1);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
  EXPECT_EQ(notebook->currentIndex(), 0);
}

TEST_F(AboutDlgTest, SystemPageEmptyUntilTheFirstCollectionThenFilled) {
  TSystemSample sample = FixedSample();
  TAboutDlg dlg(nullptr, std::nullopt, nullptr, [&] { return sample; });
  dlg.show();
  // Before the first collection the page shows placeholders: n/a for the computer name, a bare x
  // for the resolution and an empty memory total.
  EXPECT_EQ(Text(dlg, "Computername"), "n/a");
  EXPECT_EQ(Text(dlg, "ScreenResolution"), "x");
  EXPECT_EQ(Text(dlg, "PhysMemTotal"), "");

  ASSERT_TRUE(WaitForFigures(dlg));
  EXPECT_EQ(Text(dlg, "Windowsversion"),
            "Linux 6.1.0-18-amd64 [Build #1 SMP PREEMPT_DYNAMIC Debian 6.1.76-1]");
  EXPECT_EQ(Text(dlg, "Computername"), "n/a");  // the sample has none
  EXPECT_EQ(Text(dlg, "UserName"), QString::fromUtf8("jürgen"));
  // The sample sets no resolution, so only the shape is checked: two positive whole numbers joined
  // by x.
  EXPECT_TRUE(QRegularExpression(QStringLiteral("^[1-9]\\d*x[1-9]\\d*$"))
                  .match(Text(dlg, "ScreenResolution"))
                  .hasMatch())
      << Text(dlg, "ScreenResolution").toStdString();
  // A clock of 1996.249 MHz is shown as a whole 1996, two spaces after the model.
  EXPECT_EQ(Text(dlg, "CPU"), "AMD EPYC  1996 MHz");
  EXPECT_EQ(Text(dlg, "NumOfProc"), "4");
  // 8 << 30 bytes is 8192 MByte, written with the German thousands point as 8.192.
  EXPECT_EQ(Text(dlg, "PhysMemTotal"), "8.192 MByte");
  EXPECT_EQ(Text(dlg, "PhysMemFree"), "2.048 MByte");
  // 2 GiB free out of 8 GiB gives 75 % in use.
  EXPECT_EQ(Text(dlg, "MemoryPercInUse"), "75 %");
  // 9216 is 8192 MByte of RAM plus 1024 of swap, and 2560 is 2048 free RAM plus 512 free swap.
  EXPECT_EQ(Text(dlg, "VirtualMemUsed"), "9.216 MByte");
  EXPECT_EQ(Text(dlg, "VirtualMemFree"), "2.560 MByte");
  // The page-file pair is the swap total, 1024, and its free part, 512.
  EXPECT_EQ(Text(dlg, "PageFileUsed"), "1.024 MByte");
  EXPECT_EQ(Text(dlg, "PageFileAvail"), "512 MByte");

  // Later collections update the page; the clock stays the one taken first.
  sample.ComputerName = "kellerpc";
  sample.Cpu.MHz = 3500;
  // Waits for a later collection to show the changed name, then requires the CPU line to keep 1996
  // instead of 3500.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Text(dlg, "Computername") == "kellerpc"; }, 10000));
  EXPECT_EQ(Text(dlg, "CPU"), "AMD EPYC  1996 MHz");
}

TEST_F(AboutDlgTest, NoClockBehindANameThatCarriesOne) {
  TSystemSample sample = FixedSample();
  sample.Cpu.Model = "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz";
  TAboutDlg dlg(nullptr, std::nullopt, nullptr, [&] { return sample; });
  ASSERT_TRUE(WaitForFigures(dlg));
  // A model name that already ends in a clock is shown alone, with no MHz figure added.
  EXPECT_EQ(Text(dlg, "CPU"), "Intel(R) Core(TM) i5-8250U CPU @ 1.60GHz");
}

TEST_F(AboutDlgTest, TheRunningSystemFillsThePage) {
  // With default arguments the running machine supplies the figures, so only their form is
  // checked.
  TAboutDlg dlg;
  dlg.show();
  ASSERT_TRUE(WaitForFigures(dlg));
  EXPECT_TRUE(Text(dlg, "PhysMemTotal").endsWith("Byte"));
  EXPECT_TRUE(Text(dlg, "MemoryPercInUse").endsWith(" %"));
  EXPECT_GE(Text(dlg, "NumOfProc").toInt(), 1);
  EXPECT_FALSE(Text(dlg, "CPU").isEmpty());
  EXPECT_FALSE(Text(dlg, "Windowsversion").isEmpty());
  EXPECT_FALSE(Text(dlg, "UserName").isEmpty());
}

TEST_F(AboutDlgTest, CloseButtonAndEscapeCancel) {
  {
    TAboutDlg dlg(nullptr, std::nullopt, nullptr, FixedSample);
    dlg.show();
    // Both the button and Escape hide the dialog with the Rejected result.
    QTest::mouseClick(Child<QPushButton>(dlg, "CloseBtn"), Qt::LeftButton);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
  {
    TAboutDlg dlg(nullptr, std::nullopt, nullptr, FixedSample);
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
  }
}

TEST_F(AboutDlgTest, LinkOpensTheHomepage) {
  RecordingLauncher launcher;
  TAboutDlg dlg(nullptr, std::nullopt, &launcher, FixedSample);
  dlg.show();
  QTest::mouseClick(Child(dlg, "HomepageLink"), Qt::LeftButton);
  // A click hands the catalogue's homepage address to the launcher exactly once.
  EXPECT_EQ(launcher.opened, std::vector<std::string>{"https://linkkeeper.example.org/"});
}

TEST_F(AboutDlgTest, LinkOpensNothingButWebAddresses) {
  // Each pass rewrites the rsHomepageURL line of the German file to a non-web address, including
  // an empty one, and loads the result.
  const std::string german = ReadAll(SourceDir() / "data" / "lang" / "Deutsch.msg");
  test::TempDir dir;
  for (const char* address : {"/usr/bin/xterm", "file:///etc/passwd", "javascript:x", ""}) {
    std::string text = std::regex_replace(german, std::regex("rsHomepageURL=[^\r\n]*"),
                                          std::string("rsHomepageURL=") + address);
    LoadCatalogue(dir.write("bad.msg", text));
    RecordingLauncher launcher;
    TAboutDlg dlg(nullptr, std::nullopt, &launcher, FixedSample);
    dlg.show();
    // The dialog still reports the address it read, yet a click on the link must open nothing.
    EXPECT_EQ(dlg.HomepageURL(), address);
    QTest::mouseClick(Child(dlg, "HomepageLink"), Qt::LeftButton);
    EXPECT_TRUE(launcher.opened.empty()) << address;
  }
}

TEST_F(AboutDlgTest, LanguageFileReachesTheNamedControls) {
  test::TempDir dir;
  // A section between [AboutDlg] and [end_AboutDlg] with CR LF line ends. The two-byte backslash-n
  // in the tab text separates the labels of the two tabs.
  const fs::path lang = dir.write("English.lang",
                                  "[AboutDlg]\r\n"
                                  "AboutDlg.Caption=About LinkKeeper...\r\n"
                                  "TabSet.Tabs.Text= Version \\n System information \r\n"
                                  "CloseBtn.Caption=Close\r\n"
                                  "HomepageLink.Caption=LinkKeeper on the web\r\n"
                                  "ComputerNameCaption.Caption=Computer name:\r\n"
                                  "PhysMemFreeCaption.Caption=available:\r\n"
                                  "[end_AboutDlg]\r\n");
  TAboutDlg dlg(nullptr, lang.string(), nullptr, FixedSample);
  // Applying the file must not produce a plain message.
  EXPECT_TRUE(presenter_.plain.empty());
  EXPECT_EQ(dlg.windowTitle(), "About LinkKeeper...");
  EXPECT_EQ(Child<QTabBar>(dlg, "TabSet")->tabText(1), " System information ");
  EXPECT_EQ(Child<QPushButton>(dlg, "CloseBtn")->text(), "Close");
  EXPECT_EQ(Text(dlg, "HomepageLink"), "LinkKeeper on the web");
  EXPECT_EQ(Text(dlg, "ComputerNameCaption"), "Computer name:");
  EXPECT_EQ(Text(dlg, "PhysMemFreeCaption"), "available:");
}

}  // namespace
}  // namespace lk
