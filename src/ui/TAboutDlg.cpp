/*
 * Builds the About dialog as two pages in a stacked widget, switched by a tab bar beneath them.
 * One page holds the product, version, build date and web link; the other holds a grid of system
 * figures. A one-second timer drives TSystemInfo collections, and its OnNewValues callback
 * refreshes the figure labels. showEvent reloads the catalogue texts and figures on every showing
 * and centres the dialog the first time. The link is a plain label whose left-button release is
 * caught in eventFilter.
 */
#include "ui/TAboutDlg.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

#include "desktop/TCompileInfo.h"
#include "desktop/TVersionInfo.h"
#include "i18n/MessageCatalogue.h"
#include "platform/IProgramLauncher.h"
#include "ui/TranslateForm.h"
#include "ui/UiResources.h"
#include "ui/WebLink.h"

namespace lk {
namespace {

// A null name leaves the object name unset.
QLabel* NewLabel(QWidget* parent, const char* name, const std::string& text = {}) {
  auto* label = new QLabel(AnsiToQt(text), parent);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// The caption of a figure and its value label in one row of the grid.
QLabel* AddFigure(QGridLayout* grid, int row, int column, const char* caption_name,
                  const std::string& caption, const char* value_name, int span = 1) {
  // The value label sits right of its caption and spans span columns. A figure at column 0 with
  // span 3 fills the whole row (columns 1 to 3). Two figures with span 1 share a row as columns
  // 0-1 and 2-3.
  QWidget* page = grid->parentWidget();
  grid->addWidget(NewLabel(page, caption_name, caption), row, column);
  QLabel* value = NewLabel(page, value_name);
  value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(value, row, column + 1, 1, span);
  return value;
}

// The group separator of the user's locale as Windows-1252 text.
std::string QtThousandsSeparator() {
  const QLocale locale;
  // If grouping is switched off in the locale, the figures get no separator at all.
  if (locale.numberOptions() & QLocale::OmitGroupSeparator) return {};
  std::string sep = QtToAnsi(locale.groupSeparator());
  // A '?' in the converted text is taken to mean the character could not be represented, and the
  // fixed byte given replaces it. A locale whose separator really is '?' takes the same path.
  if (sep.find('?') != std::string::npos) return "\xA0";  // U+202F and the like
  return sep;
}

}  // namespace

TAboutDlg::TAboutDlg(QWidget* parent, std::optional<std::string> language_file,
                     IProgramLauncher* launcher, TSystemInfo::Sampler sampler)
    : QDialog(parent), system_info_(std::move(sampler)), launcher_(launcher) {
  // Called before any icon is loaded below.
  InitUiResources();
  setObjectName(QStringLiteral("AboutDlg"));
  setWindowTitle(
      AnsiToQt("\xDC"
               "ber LinkKeeper..."));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // The size is fixed, so every layout below must fit 435 by 416 pixels and the user cannot resize
  // the dialog.
  setFixedSize(435, 416);

  notebook_ = new QStackedWidget(this);
  notebook_->setObjectName(QStringLiteral("AboutNotebook"));
  notebook_->setFrameStyle(QFrame::Panel | QFrame::Raised);

  // Page "VersionsInfo".
  auto* version_page = new QWidget(notebook_);
  version_page->setObjectName(QStringLiteral("VersionsInfo"));
  auto* icon = NewLabel(version_page, "ProgramIcon");
  icon->setFrameStyle(QFrame::Panel | QFrame::Raised);
  icon->setLineWidth(2);
  icon->setFixedSize(64, 64);
  icon->setAlignment(Qt::AlignCenter);
  icon->setPixmap(SvgIcon(QStringLiteral("linkkeeper")).pixmap(60, 60));
  auto* product = NewLabel(version_page, "ProductName", "LinkKeeper");
  QFont product_font = product->font();
  product_font.setBold(true);
  product_font.setPointSizeF(product_font.pointSizeF() * 1.8);
  product->setFont(product_font);
  product->setStyleSheet(QStringLiteral("color: navy"));
  version_ = NewLabel(version_page, "Version");
  compile_date_ = NewLabel(version_page, "CompileDateLabel");
  link_ = NewLabel(version_page, "HomepageLink", "LinkKeeper im WWW");
  QFont link_font = link_->font();
  link_font.setUnderline(true);
  link_->setFont(link_font);
  link_->setStyleSheet(QStringLiteral("color: blue"));
  link_->setCursor(Qt::PointingHandCursor);
  // With this filter, eventFilter turns a left click on the label into OpenHomepage.
  link_->installEventFilter(this);

  auto* texts = new QVBoxLayout;
  texts->addWidget(product);
  texts->addSpacing(6);
  texts->addWidget(version_);
  texts->addWidget(compile_date_);
  texts->addStretch(1);
  auto* head = new QHBoxLayout;
  head->addWidget(icon, 0, Qt::AlignTop);
  head->addSpacing(16);
  head->addLayout(texts, 1);
  auto* version_layout = new QVBoxLayout(version_page);
  version_layout->setContentsMargins(24, 24, 24, 24);
  version_layout->addLayout(head);
  version_layout->addStretch(1);
  version_layout->addWidget(link_, 0, Qt::AlignHCenter);
  version_layout->addSpacing(12);
  notebook_->addWidget(version_page);

  // Page "SystemInfo".
  auto* system_page = new QWidget(notebook_);
  system_page->setObjectName(QStringLiteral("SystemInfo"));
  auto* grid = new QGridLayout(system_page);
  grid->setContentsMargins(12, 12, 12, 12);
  grid->setHorizontalSpacing(8);
  grid->setColumnStretch(1, 1);
  grid->setColumnStretch(3, 1);
  int row = 0;
  win_version_ =
      AddFigure(grid, row, 0, "WinVersionCaption", "Windows-Version:", "Windowsversion", 3);
  win_version_->setWordWrap(true);
  win_version_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  // The version text may wrap onto several lines, so its caption is pinned to the top of the row
  // instead of being centred beside them.
  grid->itemAtPosition(row, 0)->setAlignment(Qt::AlignTop);
  ++row;
  computer_name_ =
      AddFigure(grid, row++, 0, "ComputerNameCaption", "Computername:", "Computername", 3);
  user_name_ = AddFigure(grid, row++, 0, "UserNameCaption", "Angemeldet als:", "UserName", 3);
  screen_resolution_ =
      AddFigure(grid, row++, 0, "ScreenCaption", "Bildschirm:", "ScreenResolution", 3);
  cpu_ = AddFigure(grid, row++, 0, "CPUCaption", "Prozessor:", "CPU", 3);
  cpu_->setWordWrap(true);
  num_of_proc_ = AddFigure(grid, row++, 0, "NumOfProcCaption", "Anzahl:", "NumOfProc", 3);
  // An empty 8-pixel row separates the machine figures from the memory figures.
  grid->setRowMinimumHeight(row++, 8);
  phys_mem_total_ =
      AddFigure(grid, row, 0, "PhysMemCaption", "Phys. Speicher total:", "PhysMemTotal");
  // The total and available figures share one row: the total uses columns 0-1 and the available
  // figure uses columns 2-3.
  phys_mem_free_ = AddFigure(grid, row++, 2, "PhysMemFreeCaption",
                             "verf\xFC"
                             "gbar:",
                             "PhysMemFree");
  memory_perc_ =
      AddFigure(grid, row++, 0, "MemoryPercCaption", "Ausnutzung:", "MemoryPercInUse", 3);
  virtual_mem_total_ =
      AddFigure(grid, row, 0, "VirtualMemCaption", "Virt. Speicher total:", "VirtualMemUsed");
  virtual_mem_free_ = AddFigure(grid, row++, 2, "VirtualMemFreeCaption",
                                "verf\xFC"
                                "gbar:",
                                "VirtualMemFree");
  page_file_total_ = AddFigure(grid, row, 0, "PageFileCaption",
                               "f\xFC"
                               "r Auslag.datei total:",
                               "PageFileUsed");
  page_file_free_ = AddFigure(grid, row++, 2, "PageFileFreeCaption",
                              "verf\xFC"
                              "gbar:",
                              "PageFileAvail");
  // The stretching row under the last figure keeps all figure rows packed at the top of the page.
  grid->setRowStretch(row, 1);
  notebook_->addWidget(system_page);

  tab_set_ = new QTabBar(this);
  tab_set_->setObjectName(QStringLiteral("TabSet"));
  tab_set_->setShape(QTabBar::RoundedSouth);
  tab_set_->setDrawBase(false);
  tab_set_->addTab(AnsiToQt(" Version "));
  tab_set_->addTab(AnsiToQt(" Systeminformation "));
  // Tab index i shows stack page i, so tabs and pages must be added in the same order.
  connect(tab_set_, &QTabBar::currentChanged, notebook_, &QStackedWidget::setCurrentIndex);

  auto* close_btn = new QPushButton(AnsiToQt("Schlie\xDF"
                                             "en"),
                                    this);
  close_btn->setObjectName(QStringLiteral("CloseBtn"));
  close_btn->setDefault(true);
  // Escape rejects as well (QDialog's own handling): the result is Cancel either way.
  connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(8, 8, 8, 8);
  layout->setSpacing(0);
  layout->addWidget(notebook_, 1);
  layout->addWidget(tab_set_, 0, Qt::AlignLeft);
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_btn);
  layout->addLayout(buttons);

  // This runs after every widget exists, so it sees the finished form.
  if (language_file) TranslateForm(this, *language_file);

  // The separator is set before the first collection, which starts one timer tick later, so the
  // first figures already use it.
  system_info_.SetThousandsSeparator(QtThousandsSeparator());
  system_info_.SetScreenSource([this] {
    const QScreen* s = screen();
    if (!s) return std::pair<int, int>{0, 0};
    // The size is in physical pixels: the logical size times the device pixel ratio. For example,
    // 1280x720 at ratio 1.5 gives 1920x1080. Without a screen the pair is 0,0.
    const QSize size = s->size() * s->devicePixelRatio();
    return std::pair<int, int>{size.width(), size.height()};
  });
  system_info_.OnNewValues = [this](TSystemInfo&) { ShowSystemValues(); };

  // The first collection comes one second after creation, then one a second.
  timer_ = new QTimer(this);
  timer_->setObjectName(QStringLiteral("SystemInformationTimer"));
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TAboutDlg::CollectTick);
  timer_->start();
}

void TAboutDlg::CollectTick() {
  // The timer is stopped during Collect so a slow collection cannot pile up timeouts. The next
  // tick comes one second after Collect returns, and only while collection is still enabled, so
  // disabling it ends the cycle.
  timer_->stop();
  system_info_.Collect();
  if (system_info_.Enabled()) timer_->start();
}

void TAboutDlg::showEvent(QShowEvent* event) {
  const TMessageTexts& texts = Messages();
  // The texts are read from the current message catalogue on every showing, so a language switched
  // between showings takes effect.
  compile_date_->setText(AnsiToQt(texts.rsFrom + " " + TCompileInfo().CompileDate()));
  version_->setText(
      AnsiToQt(texts.rsVersion + " " + FormatVersionText(TVersionInfo().FileVersionText())));
  homepage_url_ = texts.rsHomepageURL;
  link_->setToolTip(AnsiToQt(homepage_url_));
  // Fills the labels with the latest figures at once instead of waiting for the next tick.
  ShowSystemValues();
  if (!centred_) {
    centred_ = true;
    // Puts the dialog's centre on the centre of the screen's free area, on the first showing only,
    // so a position the user chose is kept later. Example: a 1920x1040 free area at the origin has
    // centre (959,519) and the 435x416 rect has centre (217,207), giving top-left (742,312).
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
  }
  QDialog::showEvent(event);
}

void TAboutDlg::ShowSystemValues() {
  const TSystemInfo& info = system_info_;
  win_version_->setText(AnsiToQt(info.FullWinVersion()));
  // An empty computer name shows as n/a, while an empty user name shows as nothing.
  computer_name_->setText(AnsiToQt(info.ComputerName().empty() ? "n/a" : info.ComputerName()));
  user_name_->setText(AnsiToQt(info.UserName()));
  // Linux has no display key of the 9x systems, so no colour text.
  screen_resolution_->setText(AnsiToQt(info.ScreenWidth() + "x" + info.ScreenHeight()));

  // The clock from the system's own figure, taken once per dialog; names that already
  // carry their clock ("... @ 2.40GHz") get none.
  if (clock_text_.empty() && info.CpuMHz() > 0 && info.CPU().find("Hz") == std::string::npos) {
    char buffer[64];
    // %3.0f rounds to whole megahertz with at least three digits, so 2400.0 gives " 2400 MHz".
    std::snprintf(buffer, sizeof buffer, " %3.0f MHz", info.CpuMHz());
    // With the extra leading space, the processor name is followed by two spaces and then the
    // clock.
    clock_text_ = std::string(" ") + buffer;
  }
  // A processor whose rate is unknown, or whose name already states one, shows the name alone.
  // Once set, the clock text is reused on every later refresh, even if the rate changes.
  cpu_->setText(AnsiToQt(info.CPU() + clock_text_));
  num_of_proc_->setText(AnsiToQt(info.NumCPUs()));
  phys_mem_total_->setText(AnsiToQt(info.TotalPhys()));
  phys_mem_free_->setText(AnsiToQt(info.AvailPhys()));
  memory_perc_->setText(AnsiToQt(info.MemLoadPercent()));
  virtual_mem_total_->setText(AnsiToQt(info.TotalVirtual()));
  virtual_mem_free_->setText(AnsiToQt(info.AvailVirtual()));
  page_file_total_->setText(AnsiToQt(info.TotalPageFile()));
  page_file_free_->setText(AnsiToQt(info.AvailPageFile()));
}

bool TAboutDlg::eventFilter(QObject* watched, QEvent* event) {
  // Only a left-button release on the link is handled and consumed. Every other event, including
  // those on other watched objects, goes on to QDialog.
  if (watched == link_ && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    OpenHomepage();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// homepage_url_ is filled by showEvent, so before the first showing this passes an empty address.
void TAboutDlg::OpenHomepage() { OpenWebLink(launcher_, homepage_url_); }

}  // namespace lk
