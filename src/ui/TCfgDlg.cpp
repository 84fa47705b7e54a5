/*
 * Builds and runs the configuration dialog: four tab pages for general settings, router access,
 * the dynamic-DNS update and SMS notice, plus OK and Cancel. Execute copies a TLinkKeeperCfg into
 * the controls with Fill and runs the dialog modally. Only on accept does Collect rebuild the
 * configuration on top of the copy kept in base_. Enabling rules keep dependent controls in step
 * with checkboxes, radio buttons and the language; they run after filling, on each showing and
 * from control signals. The test SMS runs on a detached thread and reports back through a queued
 * call, guarded by a shared, mutex-protected pointer to the dialog.
 */
#include "ui/TCfgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <mutex>
#include <thread>

#include "engine/TRouterList.h"
#include "engine/TextUtils.h"
#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "notify/MobileNumber.h"
#include "platform/Ansi.h"
#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "ui/TRouterInfoDlg.h"
#include "ui/TranslateForm.h"
#include "ui/WebLink.h"

namespace lk {
namespace {

constexpr const char* kProductName = "LinkKeeper";

std::string Trim(std::string_view text) { return std::string(TrimText(text)); }

std::string Text(const QLineEdit* edit) { return QtToAnsi(edit->text()); }

// "Description|pattern|..." (the file-name edits' filter form) as a Qt filter.
QString QtFilter(const QString& filter) {
  // Parts are taken in pairs of description and patterns. "WAV-Dateien|*.wav" becomes "WAV-Dateien
  // (*.wav)", "a|*.x;*.y|b|*" becomes "a (*.x *.y);;b (*)", and an unpaired last part is dropped.
  const QStringList parts = filter.split(QLatin1Char('|'));
  QStringList out;
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    out << parts[i] + QStringLiteral(" (") + QString(parts[i + 1]).replace(';', ' ') + ')';
  }
  return out.join(QStringLiteral(";;"));
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, bool password = false) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  if (password) edit->setEchoMode(QLineEdit::Password);
  return edit;
}

QCheckBox* MakeCheckBox(QWidget* parent, const char* name, const std::string& text) {
  auto* box = new QCheckBox(AnsiToQt(text), parent);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const std::string& text) {
  auto* button = new QPushButton(AnsiToQt(text), parent);
  button->setObjectName(QString::fromLatin1(name));
  // No default button: Enter never closes the dialog.
  button->setAutoDefault(false);
  button->setDefault(false);
  return button;
}

QToolButton* MakeToolButton(QWidget* parent, const char* name, QStyle::StandardPixmap icon,
                            const std::string& hint) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  // The icon comes from the parent's style, so it follows the desktop theme.
  button->setIcon(parent->style()->standardIcon(icon));
  button->setAutoRaise(true);
  button->setToolTip(AnsiToQt(hint));
  return button;
}

}  // namespace

// Shared through a shared_ptr between the dialog and every test-SMS thread, so it can outlive the
// dialog. Dialog is read and cleared only under Mutex.
struct TCfgDlg::SmsState {
  std::mutex Mutex;
  TCfgDlg* Dialog = nullptr;  // null once the dialog is gone
};

TCfgDlg::TCfgDlg(TCfgDlgContext context, QWidget* parent)
    : QDialog(parent), context_(std::move(context)), sms_state_(std::make_shared<SmsState>()) {
  sms_state_->Dialog = this;
  setObjectName(QStringLiteral("CfgDlg"));
  setWindowTitle(QStringLiteral("Konfiguration"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // With no prompt injected, host names are asked for in a Qt input dialog. value holds the
  // default on entry and is replaced only when the user confirms.
  if (!context_.InputQuery) {
    context_.InputQuery = [this](const std::string& caption, const std::string& prompt,
                                 std::string& value) {
      bool ok = false;
      const QString text = QInputDialog::getText(this, AnsiToQt(caption), AnsiToQt(prompt),
                                                 QLineEdit::Normal, AnsiToQt(value), &ok);
      if (ok) value = QtToAnsi(text);
      return ok;
    };
  }

  pager_ = new QTabWidget(this);
  pager_->setObjectName(QStringLiteral("CfgPager"));
  struct PageDef {
    const char* name;
    const char* caption;
    void (TCfgDlg::*build)(QWidget*);
  };
  // Each build function creates its page's controls and stores them in the member pointers. All
  // code after this loop relies on all four having run, and the tabs appear in the order of this
  // table.
  const PageDef pages[] = {
      {"GeneralPage", "Allgemein", &TCfgDlg::BuildGeneralPage},
      {"RouterPage", "Router", &TCfgDlg::BuildRouterPage},
      {"DynDNSPage", "DynDNS.org Update", &TCfgDlg::BuildDynDNSPage},
      {"SMSPage", "SMS versenden", &TCfgDlg::BuildSmsPage},
  };
  for (const PageDef& def : pages) {
    auto* page = new QWidget(pager_);
    page->setObjectName(QString::fromLatin1(def.name));
    (this->*def.build)(page);
    pager_->addTab(page, QString::fromLatin1(def.caption));
  }
  pager_->setCurrentIndex(0);

  ok_btn_ = MakeButton(this, "OKBtn", "OK");
  cancel_btn_ = MakeButton(this, "CancelBtn", "Abbrechen");
  // OK and Cancel only close the dialog; Execute decides from the result whether Collect runs.
  connect(ok_btn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_btn_);
  buttons->addWidget(cancel_btn_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->addWidget(pager_, 1);
  layout->addLayout(buttons);

  // Enter moves to the next control in these instead of closing anything.
  for (QWidget* widget : std::initializer_list<QWidget*>{
           win_start_up_chk_box_, routers_cb_, ip_edit_, username_edit_, password_edit_, rb1_,
           server_chk_box_, rb2_, pcip_edit_, refresh_int_edit_, dyndns_chk_box_, dyndns_user_edit_,
           dyndns_password_edit_, update_url_edit_}) {
    // This filter makes Enter move to the next control. It is installed only here, after the pages
    // are built, because the pointers are null before that.
    widget->installEventFilter(this);
  }
  // The mobile-number edit shares the filter for its own key and focus handling.
  sms_to_edit_->installEventFilter(this);
  // QLabel has no click signal, so the link labels are clicked through the filter as well.
  for (QLabel* link : {http_label1_, sms_sign_up_label_, sms_web_label_}) {
    link->installEventFilter(this);
  }

  // Translation comes before FitSize because translated captions can be longer. The rules run
  // last, once every control has its text.
  if (context_.LanguageFile) TranslateForm(this, *context_.LanguageFile);
  FitSize();
  RunEnablingRules();
}

void TCfgDlg::FitSize() {
  // The designed size, unless this desktop's font needs more room for the tabs or the
  // longest caption.
  setMinimumSize(0, 0);
  // The limits are cleared first so a fixed size from an earlier call does not cap the size hint
  // measured below.
  setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  // Activating the layout makes minimumSizeHint reflect the current texts.
  layout()->activate();
  const QSize needed = minimumSizeHint();
  const int tabs =
      pager_->tabBar()->sizeHint().width() + 2 * layout()->contentsMargins().left() + 8;
  // Example: with margins of 6 and a 400-wide tab bar, tabs is 400+12+8 = 420. The width is then
  // the largest of 387, the layout's need and 420, and the height is at least 491. The result is a
  // fixed size.
  setFixedSize(std::max({387, needed.width(), tabs}), std::max(491, needed.height()));
}

TCfgDlg::~TCfgDlg() {
  {
    // A test SMS still on its way finds no dialog to report to.
    std::lock_guard lock(sms_state_->Mutex);
    sms_state_->Dialog = nullptr;
  }
  // Otherwise the wait cursor pushed in SendTestSMSBtnClick would remain, since TestSmsDone no
  // longer runs for this dialog.
  if (sms_busy_) QApplication::restoreOverrideCursor();
}

QLabel* TCfgDlg::MakeLabel(QWidget* parent, const char* name, const std::string& text,
                           QWidget* buddy) {
  auto* label = new QLabel(AnsiToQt(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  // With a buddy, the label's shortcut key, if its text has one, moves focus to that control.
  if (buddy) label->setBuddy(buddy);
  return label;
}

QLabel* TCfgDlg::MakeLink(QWidget* parent, const char* name, const std::string& text) {
  QLabel* label = MakeLabel(parent, name, text);
  label->setStyleSheet(QStringLiteral("color: #0645ad; text-decoration: underline;"));
  label->setCursor(Qt::PointingHandCursor);
  // URL stays empty until Fill or showEvent sets it; a click opens whatever it holds at that
  // moment.
  label->setProperty("URL", QString());
  return label;
}

void TCfgDlg::BuildGeneralPage(QWidget* page) {
  win_start_up_chk_box_ =
      MakeCheckBox(page, "WinStartUpChkBox", "Bei jedem Windows-Start ausf\xFChren.");
  trace_mod_chk_box_ =
      MakeCheckBox(page, "TraceModChkBox", "Debug-Modus zur Fehlererkennung aktivieren");
  lang_cb_ = new QComboBox(page);
  lang_cb_->setObjectName(QStringLiteral("LangCB"));
  QLabel* lang_label = MakeLabel(page, "LangLabel", "Sprache des Programms:", lang_cb_);

  // Creates a file edit and its browse button, which is named after the edit plus Browse. The
  // dialog title and filter are stored as properties on the edit, where BrowseFile reads them.
  auto file_edit = [this, page](const char* name, const char* title, const char* filter) {
    QLineEdit* edit = MakeEdit(page, name);
    edit->setProperty("DialogTitle", AnsiToQt(title));
    edit->setProperty("Filter", AnsiToQt(filter));
    QToolButton* browse =
        MakeToolButton(page, (std::string(name) + "Browse").c_str(), QStyle::SP_DirOpenIcon, title);
    connect(browse, &QToolButton::clicked, this, [this, edit] { BrowseFile(edit); });
    return std::pair{edit, browse};
  };
  auto [online_edit, online_browse] =
      file_edit("OnlineSoundFileNameEdit", "Datei suchen", "WAV-Dateien|*.wav");
  auto [offline_edit, offline_browse] =
      file_edit("OfflineSoundFileNameEdit", "Datei suchen", "WAV-Dateien|*.wav");
  // Programs on this system have no common extension.
  auto [program_edit, program_browse] =
      file_edit("ProgramFilenameEdit", "Programm suchen", "Alle Dateien|*");
  online_sound_edit_ = online_edit;
  offline_sound_edit_ = offline_edit;
  program_edit_ = program_edit;
  online_sound_play_btn_ =
      MakeToolButton(page, "OnlineSoundFileNamePlayBtn", QStyle::SP_MediaPlay, "Probe h\xF6ren");
  offline_sound_play_btn_ =
      MakeToolButton(page, "OfflineSoundFileNamePlayBtn", QStyle::SP_MediaPlay, "Probe h\xF6ren");
  QLabel* online_label = MakeLabel(page, "OnlineSoundLabel",
                                   "Sound bei Erkennung des Online-Zustands:", online_sound_edit_);
  QLabel* offline_label = MakeLabel(
      page, "OfflineSoundLabel", "Sound bei Erkennung des Offline-Zustands:", offline_sound_edit_);
  QLabel* program_label = MakeLabel(
      page, "ProgramLabel", "Programm bei Erkennung des Online-Zustands starten:", program_edit_);

  online_update_btn_ = MakeButton(page, "OnlineUpdateBtn", "Online-Update jetzt ausf\xFChren...");
  // The update button shows only when the context has an updater check and it returns true; an
  // empty function hides the button.
  online_update_btn_->setVisible(context_.UpdaterAvailable && context_.UpdaterAvailable());
  http_label1_ = MakeLink(page, "HTTPLabel1",
                          "Mein Router ist nicht in der Liste oder unvollst\xE4ndige Angaben!");
  http_label1_->setAlignment(Qt::AlignCenter);
  http_label1_->setWordWrap(true);

  auto* layout = new QGridLayout(page);
  int row = 0;
  // Rows are counted with row++, so inserting a control shifts every later row. The three columns
  // hold the edit, the browse button and the play button.
  layout->addWidget(win_start_up_chk_box_, row++, 0, 1, 3);
  layout->addWidget(trace_mod_chk_box_, row++, 0, 1, 3);
  layout->setRowMinimumHeight(row++, 6);
  layout->addWidget(lang_label, row++, 0, 1, 3);
  layout->addWidget(lang_cb_, row++, 0, 1, 1);
  layout->setRowMinimumHeight(row++, 6);
  layout->addWidget(online_label, row++, 0, 1, 3);
  layout->addWidget(online_sound_edit_, row, 0);
  layout->addWidget(online_browse, row, 1);
  layout->addWidget(online_sound_play_btn_, row++, 2);
  layout->addWidget(offline_label, row++, 0, 1, 3);
  layout->addWidget(offline_sound_edit_, row, 0);
  layout->addWidget(offline_browse, row, 1);
  layout->addWidget(offline_sound_play_btn_, row++, 2);
  layout->addWidget(program_label, row++, 0, 1, 3);
  layout->addWidget(program_edit_, row, 0);
  layout->addWidget(program_browse, row++, 1);
  layout->setRowStretch(row++, 1);
  layout->addWidget(online_update_btn_, row++, 0, 1, 3, Qt::AlignHCenter);
  layout->setRowMinimumHeight(row++, 6);
  layout->addWidget(http_label1_, row++, 0, 1, 3);

  // The language decides whether SMS is offered at all, so changing it re-runs the SMS rule.
  connect(lang_cb_, &QComboBox::currentIndexChanged, this, &TCfgDlg::SendSMSChkBoxClick);
  // Each play button follows whether its edit holds any text.
  connect(online_sound_edit_, &QLineEdit::textChanged, this, &TCfgDlg::SoundChange);
  connect(offline_sound_edit_, &QLineEdit::textChanged, this, &TCfgDlg::SoundChange);
  connect(online_sound_play_btn_, &QToolButton::clicked, this,
          [this] { PlaySoundClick(online_sound_play_btn_); });
  connect(offline_sound_play_btn_, &QToolButton::clicked, this,
          [this] { PlaySoundClick(offline_sound_play_btn_); });
  connect(online_update_btn_, &QPushButton::clicked, this, &TCfgDlg::OnlineUpdateBtnClick);
}

void TCfgDlg::BuildRouterPage(QWidget* page) {
  // rb1_ and rb2_ share a parent, so Qt's auto-exclusive radio buttons uncheck one when the other
  // is checked.
  rb1_ = new QRadioButton(QStringLiteral("Router direkt abfragen"), page);
  rb1_->setObjectName(QStringLiteral("RB1"));
  routers_cb_ = new QComboBox(page);
  routers_cb_->setObjectName(QStringLiteral("RoutersCB"));
  routers_label_ = MakeLabel(page, "RouterLabel", "Router:", routers_cb_);
  info_btn_ = MakeToolButton(page, "InfoBtn", QStyle::SP_MessageBoxInformation, "Infos zum Router");
  ip_edit_ = MakeEdit(page, "IPEdit");
  ip_label_ = MakeLabel(page, "IPLabel", "IP-Adresse des Routers (ohne http:// und /):", ip_edit_);
  username_edit_ = MakeEdit(page, "UsernameEdit");
  username_label_ = MakeLabel(page, "UsernameLabel", "Benutzername:", username_edit_);
  password_edit_ = MakeEdit(page, "PasswordEdit", true);
  password_label_ = MakeLabel(page, "PasswordLabel", "Passwort:", password_edit_);
  server_chk_box_ =
      MakeCheckBox(page, "ServerChkBox", "Informationen im Netzwerk zur Verf\xFCgung stellen");
  rb2_ =
      new QRadioButton(AnsiToQt("Router-Status von anderem Computer im Netzwerk abfragen"), page);
  rb2_->setObjectName(QStringLiteral("RB2"));
  pcip_edit_ = MakeEdit(page, "PCIPEdit");
  pcip_label_ = MakeLabel(page, "PCIPEditLabel", "Computername oder IP-Adresse:", pcip_edit_);
  refresh_int_edit_ = new QSpinBox(page);
  refresh_int_edit_->setObjectName(QStringLiteral("RefreshIntEdit"));
  // Seconds between refreshes. Fill divides the stored milliseconds by 1000, and the spin box
  // clamps values outside 1 to 600.
  refresh_int_edit_->setRange(1, 600);
  refresh_int_edit_->setAlignment(Qt::AlignRight);
  QLabel* refresh_label =
      MakeLabel(page, "RefreshIntLabel", "Aktualisierungsintervall:", refresh_int_edit_);
  QLabel* seconds_label = MakeLabel(page, "SecondsLabel", "Sekunden");

  auto* layout = new QGridLayout(page);
  // The narrow first column indents each radio button's controls beneath it.
  layout->setColumnMinimumWidth(0, 16);
  layout->setColumnStretch(1, 1);
  int row = 0;
  layout->addWidget(rb1_, row++, 0, 1, 3);
  layout->addWidget(routers_label_, row++, 1, 1, 2);
  layout->addWidget(routers_cb_, row, 1);
  layout->addWidget(info_btn_, row++, 2);
  layout->addWidget(ip_label_, row++, 1, 1, 2);
  layout->addWidget(ip_edit_, row++, 1);
  layout->addWidget(username_label_, row++, 1, 1, 2);
  layout->addWidget(username_edit_, row++, 1);
  layout->addWidget(password_label_, row++, 1, 1, 2);
  layout->addWidget(password_edit_, row++, 1);
  layout->addWidget(server_chk_box_, row++, 1, 1, 2);
  layout->setRowMinimumHeight(row++, 8);
  layout->addWidget(rb2_, row++, 0, 1, 3);
  layout->addWidget(pcip_label_, row++, 1, 1, 2);
  layout->addWidget(pcip_edit_, row++, 1);
  layout->setRowMinimumHeight(row++, 8);
  auto* refresh = new QHBoxLayout;
  refresh->addWidget(refresh_label);
  refresh->addWidget(refresh_int_edit_);
  refresh->addWidget(seconds_label);
  refresh->addStretch(1);
  layout->addLayout(refresh, row++, 0, 1, 3);
  layout->setRowStretch(row, 1);

  // Both radios report toggles, so one switch runs RBsClick twice. The rule only reads the current
  // state, so both runs give the same result.
  connect(rb1_, &QRadioButton::toggled, this, &TCfgDlg::RBsClick);
  connect(rb2_, &QRadioButton::toggled, this, &TCfgDlg::RBsClick);
  connect(info_btn_, &QToolButton::clicked, this, &TCfgDlg::InfoBtnClick);
}

void TCfgDlg::BuildDynDNSPage(QWidget* page) {
  dyndns_chk_box_ = MakeCheckBox(page, "DynDNSOrgCkBox", "DynDNS.org Account updaten");
  account_type_cb_ = new QComboBox(page);
  account_type_cb_->setObjectName(QStringLiteral("DynDNSAccountTypeCB"));
  // The item order matters: DynDNSAccountTypeCBChange treats index 1 as the custom type, and
  // Collect stores the index as AccountType.
  account_type_cb_->addItems(
      {"Dynamic DNS hostname", "Custom DNS hostname", "Static DNS hostname"});
  account_type_label_ = MakeLabel(page, "DynDNSAccountTypeLabel", "Account-Typ:", account_type_cb_);
  wildcards_chk_box_ = MakeCheckBox(page, "DynDNSWildcardsChkBox", " Wildcards aktivieren");
  dyndns_user_edit_ = MakeEdit(page, "DynDNSUserNameEdit");
  dyndns_user_label_ = MakeLabel(page, "DynDNSUserNameLabel", "Benutzername:", dyndns_user_edit_);
  dyndns_password_edit_ = MakeEdit(page, "DynDNSPasswordEdit", true);
  dyndns_password_label_ =
      MakeLabel(page, "DynDNSPasswordLabel", "Kennwort:", dyndns_password_edit_);
  domain_lb_ = new QListWidget(page);
  domain_lb_->setObjectName(QStringLiteral("DynDNSDomainLB"));
  domain_label_ = MakeLabel(page, "DynDNSDomainLabel", "Hostname(n):", domain_lb_);
  domain_tool_bar_ = new QWidget(page);
  domain_tool_bar_->setObjectName(QStringLiteral("DynDNSToolBar"));
  add_domain_btn_ =
      MakeToolButton(domain_tool_bar_, "DynDNSAddDomainBtn", QStyle::SP_FileDialogNewFolder, "");
  add_domain_btn_->setText(AnsiToQt("Hinzuf\xFCgen"));
  remove_domain_btn_ =
      MakeToolButton(domain_tool_bar_, "DynDNSRemoveDomainBtn", QStyle::SP_DialogDiscardButton, "");
  remove_domain_btn_->setText(QStringLiteral("Entfernen"));
  for (QToolButton* button : {add_domain_btn_, remove_domain_btn_}) {
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  }
  // Nothing is selected yet; DynDNSDomainLBClick enables the button later.
  remove_domain_btn_->setEnabled(false);
  auto* tool_bar = new QHBoxLayout(domain_tool_bar_);
  tool_bar->setContentsMargins(0, 0, 0, 0);
  tool_bar->addWidget(add_domain_btn_);
  tool_bar->addWidget(remove_domain_btn_);
  tool_bar->addStretch(1);
  mx_edit_ = MakeEdit(page, "DynDNSMXEdit");
  mx_label_ = MakeLabel(page, "DynDNSMXLabel", "Mail eXchanger  (MX):", mx_edit_);
  // Any dyndns2-compatible service, not only the original one.
  update_url_edit_ = MakeEdit(page, "DynDNSUpdateURLEdit");
  // The placeholder shows the standard update server, which Collect stores when the field is left
  // empty.
  update_url_edit_->setPlaceholderText(AnsiToQt(TDynDNSSettings{}.UpdateURL));
  update_url_label_ = MakeLabel(page, "DynDNSUpdateURLLabel",
                                "Update-Server (dyndns2-kompatibel):", update_url_edit_);

  auto* layout = new QGridLayout(page);
  layout->setColumnStretch(1, 1);
  int row = 0;
  layout->addWidget(dyndns_chk_box_, row++, 0, 1, 2);
  layout->addWidget(account_type_label_, row, 0);
  layout->addWidget(account_type_cb_, row++, 1);
  layout->addWidget(wildcards_chk_box_, row++, 1);
  layout->addWidget(dyndns_user_label_, row, 0);
  layout->addWidget(dyndns_user_edit_, row++, 1);
  layout->addWidget(dyndns_password_label_, row, 0);
  layout->addWidget(dyndns_password_edit_, row++, 1);
  layout->addWidget(domain_label_, row, 0, Qt::AlignTop);
  layout->addWidget(domain_lb_, row++, 1);
  layout->addWidget(domain_tool_bar_, row++, 1);
  layout->addWidget(mx_label_, row, 0);
  layout->addWidget(mx_edit_, row++, 1);
  layout->addWidget(update_url_label_, row++, 0, 1, 2);
  layout->addWidget(update_url_edit_, row++, 0, 1, 2);
  layout->setRowStretch(row, 1);

  connect(dyndns_chk_box_, &QCheckBox::toggled, this, &TCfgDlg::DynDNSOrgCkBoxClick);
  connect(account_type_cb_, &QComboBox::currentIndexChanged, this,
          &TCfgDlg::DynDNSAccountTypeCBChange);
  connect(domain_lb_, &QListWidget::itemSelectionChanged, this, &TCfgDlg::DynDNSDomainLBClick);
  connect(add_domain_btn_, &QToolButton::clicked, this, &TCfgDlg::DynDNSAddDomainBtnClick);
  connect(remove_domain_btn_, &QToolButton::clicked, this, &TCfgDlg::DynDNSRemoveDomainBtnClick);
}

void TCfgDlg::BuildSmsPage(QWidget* page) {
  QLabel* info = MakeLabel(page, "SMSInfoLabel",
                           "F\xFCr den SMS-Versand ben\xF6tigen Sie ein Konto bei Textflare.\n"
                           "Das Angebot richtet sich nur an gewerbliche Nutzer.");
  info->setWordWrap(true);
  send_sms_chk_box_ =
      MakeCheckBox(page, "SendSMSChkBox", "SMS bei Ver\xE4nderung der IP-Adresse versenden");
  sms_to_edit_ = MakeEdit(page, "SMSToEdit");
  sms_to_label_ = MakeLabel(page, "SMSToLabel", "Mobilfunknummer:", sms_to_edit_);
  sms_user_edit_ = MakeEdit(page, "TextflareUsernameEdit");
  sms_user_label_ =
      MakeLabel(page, "TextflareUsernameLabel", "Textflare Benutzername:", sms_user_edit_);
  sms_password_edit_ = MakeEdit(page, "TextflarePasswordEdit", true);
  sms_password_label_ =
      MakeLabel(page, "TextflarePasswordLabel", "Textflare Passwort:", sms_password_edit_);
  sms_text_edit_ = new QPlainTextEdit(page);
  sms_text_edit_->setObjectName(QStringLiteral("SMSTextEdit"));
  // Tab moves focus out of the text box instead of inserting a tab character.
  sms_text_edit_->setTabChangesFocus(true);
  sms_text_label_ =
      MakeLabel(page, "SMSTextLabel", "SMS-Text (maximal 160 Zeichen!):", sms_text_edit_);
  sms_placeholder_label_ =
      MakeLabel(page, "SMSPlaceholderLabel",
                "%IP% als Platzhalter f\xFCr die IP-Adresse; %COMPUTERNAME% als Platzhalter "
                "f\xFCr den Computernamen.");
  sms_placeholder_label_->setWordWrap(true);
  send_test_sms_btn_ = MakeButton(page, "SendTestSMSBtn", "Test-SMS versenden");
  sms_sign_up_label_ = MakeLink(page, "SMSSignUpLabel", "Bei Textflare anmelden");
  sms_web_label_ = MakeLink(page, "SMSHomepageLabel", "Textflare im WWW");

  auto* layout = new QGridLayout(page);
  layout->setColumnStretch(1, 1);
  int row = 0;
  layout->addWidget(info, row++, 0, 1, 2);
  layout->addWidget(send_sms_chk_box_, row++, 0, 1, 2);
  layout->addWidget(sms_to_label_, row, 0);
  layout->addWidget(sms_to_edit_, row++, 1);
  layout->addWidget(sms_user_label_, row, 0);
  layout->addWidget(sms_user_edit_, row++, 1);
  layout->addWidget(sms_password_label_, row, 0);
  layout->addWidget(sms_password_edit_, row++, 1);
  layout->addWidget(sms_text_label_, row++, 0, 1, 2);
  layout->addWidget(sms_text_edit_, row++, 0, 1, 2);
  layout->addWidget(sms_placeholder_label_, row++, 0, 1, 2);
  layout->addWidget(send_test_sms_btn_, row++, 0, 1, 2, Qt::AlignRight);
  auto* links = new QHBoxLayout;
  links->addWidget(sms_sign_up_label_);
  links->addStretch(1);
  links->addWidget(sms_web_label_);
  layout->addLayout(links, row++, 0, 1, 2);

  connect(send_sms_chk_box_, &QCheckBox::toggled, this, &TCfgDlg::SendSMSChkBoxClick);
  connect(send_test_sms_btn_, &QPushButton::clicked, this, &TCfgDlg::SendTestSMSBtnClick);
}

// result is written only on accept; on cancel it stays as the caller passed it.
bool TCfgDlg::Execute(const TLinkKeeperCfg& current, bool auto_start, TCfgDialogResult& result) {
  Fill(current, auto_start);
  if (exec() != QDialog::Accepted) return false;
  Collect(result);
  return true;
}

void TCfgDlg::Fill(const TLinkKeeperCfg& current, bool auto_start) {
  // The copy keeps every setting that has no control here, so Collect starts from it and changes
  // only what the dialog shows.
  base_ = current;

  routers_cb_->clear();
  if (context_.Routers) {
    // Router names are listed in the context's order; without a router list the combo stays empty.
    for (const std::string& name : context_.Routers->Names()) routers_cb_->addItem(AnsiToQt(name));
  }
  // A router that is not (or no longer) in the list: the first one, so a first start
  // preselects something.
  const int router = routers_cb_->findText(AnsiToQt(current.RouterName), Qt::MatchFixedString);
  routers_cb_->setCurrentIndex(router >= 0 ? router : (routers_cb_->count() > 0 ? 0 : -1));
  ip_edit_->setText(AnsiToQt(current.RouterIP));
  username_edit_->setText(AnsiToQt(current.Username));
  password_edit_->setText(AnsiToQt(current.RouterPassword));
  // Stored in milliseconds and shown in seconds: 30000 becomes 30.
  refresh_int_edit_->setValue(current.RefreshInterval / 1000);
  trace_mod_chk_box_->setChecked(current.TraceModus);
  win_start_up_chk_box_->setChecked(auto_start);

  {
    // Signals are blocked while the list is rebuilt, so the SMS rule does not run against a
    // half-filled combo; the final RunEnablingRules runs it once. A current language missing from
    // the list leaves no selection, and Collect then stores an empty language.
    const QSignalBlocker block(lang_cb_);
    lang_cb_->clear();
    for (const std::string& name : context_.Languages) lang_cb_->addItem(AnsiToQt(name));
    lang_cb_->setCurrentIndex(
        lang_cb_->findText(AnsiToQt(context_.CurrentLanguage), Qt::MatchFixedString));
  }

  online_sound_edit_->setText(AnsiToQt(current.OnlineSoundFileName));
  offline_sound_edit_->setText(AnsiToQt(current.OfflineSoundFileName));
  program_edit_->setText(AnsiToQt(current.ProgramFileName));

  rb1_->setChecked(!current.IsClient);
  rb2_->setChecked(current.IsClient);
  server_chk_box_->setChecked(current.IsServer);
  pcip_edit_->setText(AnsiToQt(current.LANComputerName));

  dyndns_chk_box_->setChecked(current.DynDNS.Active);
  // A stored type beyond the list falls back to the first entry.
  account_type_cb_->setCurrentIndex(
      current.DynDNS.AccountType < account_type_cb_->count() ? current.DynDNS.AccountType : 0);
  wildcards_chk_box_->setChecked(current.DynDNS.Wildcards);
  dyndns_user_edit_->setText(AnsiToQt(current.DynDNS.Username));
  dyndns_password_edit_->setText(AnsiToQt(current.DynDNS.Password));
  domain_lb_->clear();
  for (const std::string& host : current.DynDNS.Hostnames) domain_lb_->addItem(AnsiToQt(host));
  mx_edit_->setText(AnsiToQt(current.DynDNS.MX));
  update_url_edit_->setText(AnsiToQt(current.DynDNS.UpdateURL));

  send_sms_chk_box_->setChecked(current.SMS.SendSMS);
  sms_to_edit_->setText(AnsiToQt(current.SMS.SMSTo));
  sms_user_edit_->setText(AnsiToQt(current.SMS.Username));
  sms_password_edit_->setText(AnsiToQt(current.SMS.Password));
  sms_text_edit_->setPlainText(AnsiToQt(current.SMS.SMSText));
  const QString gateway = AnsiToQt(current.SMS.GatewayURL);
  // Both SMS links come from the gateway address: gateway G gives G/signup for the sign-up link
  // and G for the web link.
  sms_sign_up_label_->setProperty("URL", gateway + QStringLiteral("/signup"));
  sms_web_label_->setProperty("URL", gateway);

  // The controls just filled may need to be enabled or disabled again.
  RunEnablingRules();
}

void TCfgDlg::Collect(TCfgDialogResult& result) const {
  TLinkKeeperCfg cfg = base_;
  // With no router selected, an empty router name is stored.
  cfg.RouterName = routers_cb_->currentIndex() >= 0 ? QtToAnsi(routers_cb_->currentText()) : "";
  cfg.Language = QtToAnsi(lang_cb_->currentText());
  cfg.RouterIP = Text(ip_edit_);
  cfg.Username = Text(username_edit_);
  cfg.RouterPassword = Text(password_edit_);
  cfg.TraceModus = trace_mod_chk_box_->isChecked();
  cfg.OnlineSoundFileName = Text(online_sound_edit_);
  cfg.OfflineSoundFileName = Text(offline_sound_edit_);
  cfg.ProgramFileName = Text(program_edit_);

  cfg.DynDNS.Active = dyndns_chk_box_->isChecked();
  // A combo with no selection reports -1, which is stored as 0.
  cfg.DynDNS.AccountType = static_cast<uint8_t>(std::max(0, account_type_cb_->currentIndex()));
  cfg.DynDNS.Wildcards = wildcards_chk_box_->isChecked();
  cfg.DynDNS.Username = Text(dyndns_user_edit_);
  cfg.DynDNS.Password = Text(dyndns_password_edit_);
  cfg.DynDNS.Hostnames.clear();
  // Host names are stored in list order.
  for (int i = 0; i < domain_lb_->count(); ++i) {
    cfg.DynDNS.Hostnames.push_back(QtToAnsi(domain_lb_->item(i)->text()));
  }
  cfg.DynDNS.MX = Text(mx_edit_);
  // An emptied field means the standard server again.
  const std::string update_url = Trim(Text(update_url_edit_));
  cfg.DynDNS.UpdateURL = update_url.empty() ? TDynDNSSettings{}.UpdateURL : update_url;

  cfg.SMS.SendSMS = send_sms_chk_box_->isChecked();
  cfg.SMS.SMSTo = Text(sms_to_edit_);
  cfg.SMS.Username = Text(sms_user_edit_);
  cfg.SMS.Password = Text(sms_password_edit_);
  cfg.SMS.SMSText = QtToAnsiLines(sms_text_edit_->toPlainText());

  // Only rb2_ is read: checked means the status is taken from another computer.
  cfg.IsClient = rb2_->isChecked();
  cfg.IsServer = server_chk_box_->isChecked();
  cfg.LANComputerName = Text(pcip_edit_);

  result.Cfg = std::move(cfg);
  // The interval and the autostart choice are returned beside the configuration, so
  // cfg.RefreshInterval keeps the value from base_.
  result.RefreshSeconds = refresh_int_edit_->value();
  result.AutoStart = win_start_up_chk_box_->isChecked();
}

void TCfgDlg::RunEnablingRules() {
  // The DynDNS rule runs the account-type and host-list rules itself; the other three rules do not
  // depend on each other.
  DynDNSOrgCkBoxClick();
  RBsClick();
  SoundChange();
  SendSMSChkBoxClick();
}

void TCfgDlg::showEvent(QShowEvent* event) {
  // The helper link's address comes from the catalogue on each showing, so it follows the current
  // language.
  http_label1_->setProperty("URL", AnsiToQt(Messages().rsHomepageURL));
  RunEnablingRules();
  QDialog::showEvent(event);
}

void TCfgDlg::RBsClick() {
  // With direct polling the router fields are enabled and the LAN computer field disabled; the
  // other radio button reverses this.
  const bool direct = rb1_->isChecked();
  for (QWidget* widget : std::initializer_list<QWidget*>{
           routers_label_, routers_cb_, info_btn_, ip_label_, ip_edit_, username_label_,
           username_edit_, password_label_, password_edit_, server_chk_box_}) {
    widget->setEnabled(direct);
  }
  pcip_label_->setEnabled(!direct);
  pcip_edit_->setEnabled(!direct);
}

void TCfgDlg::DynDNSOrgCkBoxClick() {
  const bool on = dyndns_chk_box_->isChecked();
  for (QWidget* widget : std::initializer_list<QWidget*>{
           account_type_label_, account_type_cb_, wildcards_chk_box_, dyndns_user_label_,
           dyndns_user_edit_, dyndns_password_label_, dyndns_password_edit_, domain_label_,
           domain_lb_, domain_tool_bar_, add_domain_btn_, remove_domain_btn_, mx_label_, mx_edit_,
           update_url_label_, update_url_edit_}) {
    widget->setEnabled(on);
  }
  // The narrower rules run only when their control is enabled, so with DynDNS off everything stays
  // disabled.
  if (account_type_cb_->isEnabled()) DynDNSAccountTypeCBChange();
  if (domain_lb_->isEnabled()) DynDNSDomainLBClick();
}

void TCfgDlg::DynDNSAccountTypeCBChange() {
  const int type = account_type_cb_->currentIndex();
  // Custom DNS host names have neither wildcards nor an MX of their own.
  const bool with_extras = (type == 0 || type == 2) && dyndns_chk_box_->isChecked();
  wildcards_chk_box_->setEnabled(with_extras);
  mx_label_->setEnabled(with_extras);
  mx_edit_->setEnabled(with_extras);
  // Choosing the custom type clears the wildcards and MX values, so switching back to another type
  // does not restore them.
  if (type == 1) {
    wildcards_chk_box_->setChecked(false);
    mx_edit_->clear();
  }
}

void TCfgDlg::DynDNSDomainLBClick() {
  // Remove works only with a current, selected row while DynDNS is switched on.
  remove_domain_btn_->setEnabled(domain_lb_->currentRow() >= 0 &&
                                 !domain_lb_->selectedItems().isEmpty() &&
                                 dyndns_chk_box_->isChecked());
}

void TCfgDlg::DynDNSAddDomainBtnClick() {
  std::string host;
  // The caption and prompt come from the current catalogue; a cancelled prompt adds nothing.
  if (context_.InputQuery(Messages().rsAddHostNameCaption, Messages().rsAddHostNameLabel, host)) {
    // Input is trimmed and lower-cased, so " Home.Example.org " becomes "home.example.org". Input
    // that is blank after trimming is ignored.
    host = ansi::LowerCase(TrimText(host));
    if (!host.empty()) {
      bool exists = false;
      for (int i = 0; i < domain_lb_->count() && !exists; ++i) {
        // The duplicate check ignores case, so an entry already stored with capitals still counts
        // as present.
        exists = ansi::SameText(QtToAnsi(domain_lb_->item(i)->text()), host);
      }
      if (exists) {
        MsgBox(Messages().rsHostNameAlwaysExists, "", TMsgKind::mkError, mbOK);
      } else {
        domain_lb_->addItem(AnsiToQt(host));
      }
    }
  }
  // Runs in every case so the remove button matches the list's current selection.
  DynDNSDomainLBClick();
}

void TCfgDlg::DynDNSRemoveDomainBtnClick() {
  const int row = domain_lb_->currentRow();
  // takeItem hands ownership of the item back, so it is deleted here.
  if (row >= 0 && !domain_lb_->selectedItems().isEmpty()) delete domain_lb_->takeItem(row);
  DynDNSDomainLBClick();
}

void TCfgDlg::SoundChange() {
  online_sound_play_btn_->setEnabled(!online_sound_edit_->text().isEmpty());
  offline_sound_play_btn_->setEnabled(!offline_sound_edit_->text().isEmpty());
}

void TCfgDlg::PlaySoundClick(QToolButton* button) {
  const QLineEdit* edit =
      button == online_sound_play_btn_ ? online_sound_edit_ : offline_sound_edit_;
  // Plays the file named in the matching edit; without a sound player in the context the click
  // does nothing.
  if (context_.Sound) context_.Sound->PlayFile(Text(edit));
}

void TCfgDlg::SendSMSChkBoxClick() {
  // Sending SMS is offered with the German user interface only.
  const bool german = ansi::SameText(QtToAnsi(lang_cb_->currentText()), "Deutsch");
  send_sms_chk_box_->setEnabled(german);
  if (!german) {
    // Blocked so that unchecking does not fire toggled and re-enter this rule.
    const QSignalBlocker block(send_sms_chk_box_);
    send_sms_chk_box_->setChecked(false);
  }
  // The SMS fields are enabled only when the box is both checked and enabled.
  const bool on = send_sms_chk_box_->isChecked() && send_sms_chk_box_->isEnabled();
  for (QWidget* widget : std::initializer_list<QWidget*>{
           sms_to_label_, sms_to_edit_, sms_user_label_, sms_user_edit_, sms_password_label_,
           sms_password_edit_, sms_text_label_, sms_text_edit_, sms_placeholder_label_}) {
    widget->setEnabled(on);
  }
  // The test button stays off while a test SMS is under way.
  send_test_sms_btn_->setEnabled(on && !sms_busy_);
}

bool TCfgDlg::SMSToEditExit() {
  const std::string typed = Trim(Text(sms_to_edit_));
  // The check returns either an error text or a normalised number.
  const TMobileNumberCheck check = ValidateMobileNumber(typed);
  if (!check.Error.empty()) {
    MsgBox(check.Error, "", TMsgKind::mkError, mbOK);
    // Not from inside the focus change that brought us here.
    QMetaObject::invokeMethod(
        sms_to_edit_, [edit = sms_to_edit_] { edit->setFocus(Qt::OtherFocusReason); },
        Qt::QueuedConnection);
    return false;
  }
  // On success the edit shows the number in the checker's normalised form.
  sms_to_edit_->setText(AnsiToQt(check.Number));
  return true;
}

void TCfgDlg::SendTestSMSBtnClick() {
  // A further click while an SMS is under way is ignored.
  if (sms_busy_) return;
  TTextflareSettings settings = base_.SMS;  // the gateway address has no control here
  settings.SendSMS = send_sms_chk_box_->isChecked();
  // The values come from the controls, so a test uses what is typed now. User name, password and
  // text are trimmed; the number is not.
  settings.SMSTo = Text(sms_to_edit_);
  settings.Username = Trim(Text(sms_user_edit_));
  settings.Password = Trim(Text(sms_password_edit_));
  settings.SMSText = Trim(QtToAnsiLines(sms_text_edit_->toPlainText()));
  // A test always goes without HTTPS and without a sender address.
  settings.HTTPS = false;
  settings.WithSenderAddress = false;
  // Every field must be filled and the SMS box checked; otherwise only the message appears and
  // nothing is sent.
  if (!settings.SendSMS || settings.SMSTo.empty() || settings.Username.empty() ||
      settings.Password.empty() || settings.SMSText.empty()) {
    MsgBox("Bitte f\xFCllen Sie alle Angaben f\xFCr den SMS-Versand aus.", "", TMsgKind::mkError,
           mbOK);
    return;
  }
  const std::string text =
      std::string("Diese ist eine Test-SMS, die mit ") + kProductName + " versendet worden ist.";
  // Without a sender function, the outcome is reported at once as an error, along the same path as
  // a real answer.
  if (!context_.SendTestSms) {
    TestSmsDone("ERROR No SMS sender available");
    return;
  }

  // The busy flag, disabled button and wait cursor are undone together in TestSmsDone, or by the
  // destructor if the dialog goes first.
  sms_busy_ = true;
  send_test_sms_btn_->setEnabled(false);
  QApplication::setOverrideCursor(Qt::WaitCursor);
  // The gateway may take long; the dialog stays responsive and may even be closed.
  std::thread([state = sms_state_, send = context_.SendTestSms, settings, text] {
    // The thread holds its own copies of the settings, text, sender and shared state, and touches
    // the dialog only after the lock below confirms it still exists.
    std::string answer;
    try {
      answer = send(settings, text);
    } catch (const std::exception& e) {
      // An exception becomes an answer starting with ERROR, which TestSmsDone reports as a
      // failure.
      answer = std::string("ERROR ") + e.what();
    }
    // The lock is held while posting, so the destructor, which clears Dialog under the same lock,
    // cannot run between the check and the post.
    std::lock_guard lock(state->Mutex);
    if (TCfgDlg* dialog = state->Dialog) {
      // Dropped by Qt if the dialog is destroyed before the event is delivered.
      QMetaObject::invokeMethod(
          dialog, [dialog, answer] { dialog->TestSmsDone(answer); }, Qt::QueuedConnection);
    }
  }).detach();
}

void TCfgDlg::TestSmsDone(const std::string& answer) {
  // sms_busy_ is false when this is called directly for a missing sender, and in that case no
  // cursor was pushed.
  if (sms_busy_) {
    sms_busy_ = false;
    QApplication::restoreOverrideCursor();
  }
  // Re-enables the test button now that the dialog is no longer busy.
  SendSMSChkBoxClick();
  // Any answer containing ERROR anywhere counts as a failure; every other answer counts as sent.
  if (answer.find("ERROR") != std::string::npos) {
    MsgBox("Fehler beim SMS-Versand\r\n" + answer, "Fehler beim SMS-Versand", TMsgKind::mkError,
           mbOK);
  } else {
    MsgBox("Die SMS wurde versendet.", "", TMsgKind::mkInformation, mbOK);
  }
  // Emitted after the result message has been shown.
  emit TestSmsFinished();
}

void TCfgDlg::InfoBtnClick() {
  // Nothing happens without a selected router or a router list, or when the name is not found in
  // the list.
  if (routers_cb_->currentIndex() < 0 || !context_.Routers) return;
  const int index = context_.Routers->IndexOf(QtToAnsi(routers_cb_->currentText()));
  if (index < 0) return;
  // The info dialog uses this dialog's language file and runs modally over it.
  TRouterInfoDlg info(this, context_.LanguageFile);
  info.SetRouter(context_.Routers->Entry(index));
  info.exec();
}

void TCfgDlg::HTTPLabel1Click() {
  // Opens the helper link's address, then shows the catalogue's rsLKEditInfo text.
  OpenWebLink(context_.Launcher, QtToAnsi(http_label1_->property("URL").toString()));
  MsgBox(Messages().rsLKEditInfo, "", TMsgKind::mkInformation, mbOK);
}

void TCfgDlg::OnlineUpdateBtnClick() {
  // Without an update function, the button only closes the dialog.
  if (context_.RunOnlineUpdate) context_.RunOnlineUpdate();
  // Nothing of the dialog is applied.
  reject();
}

void TCfgDlg::BrowseFile(QLineEdit* edit) {
  // The file dialog starts at the current file name. Cancelling returns an empty name and leaves
  // the edit unchanged.
  const QString file =
      QFileDialog::getOpenFileName(this, edit->property("DialogTitle").toString(), edit->text(),
                                   QtFilter(edit->property("Filter").toString()));
  if (!file.isEmpty()) edit->setText(file);
}

bool TCfgDlg::eventFilter(QObject* watched, QEvent* event) {
  // A left release on a link opens its URL property and is consumed; the helper link also shows an
  // info message.
  if (event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() == Qt::LeftButton) {
      if (watched == http_label1_) {
        HTTPLabel1Click();
        return true;
      }
      if (watched == sms_sign_up_label_ || watched == sms_web_label_) {
        OpenWebLink(context_.Launcher, QtToAnsi(watched->property("URL").toString()));
        return true;
      }
    }
  }
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (watched == sms_to_edit_) {
      // Digits and editing keys only; a pasted text would bypass the check.
      if (key->matches(QKeySequence::Paste)) return true;
      // A key whose text is printable but not a single digit is swallowed. Keys without printable
      // text, such as Backspace, Delete and the arrows, pass. Enter is not printable either, so in
      // this edit it does not move focus.
      const QString text = key->text();
      if (!text.isEmpty() && text.at(0).isPrint() &&
          !(text.size() == 1 && text.at(0) >= '0' && text.at(0) <= '9')) {
        return true;
      }
      return QDialog::eventFilter(watched, event);
    }
    // In every other filtered control, Enter and Return move on like Tab and are consumed.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  if (event->type() == QEvent::FocusOut && watched == sms_to_edit_) {
    const auto reason = static_cast<QFocusEvent*>(event)->reason();
    // Leaving for Cancel, another window or a pop-up is no reason to insist.
    const bool to_cancel = QApplication::focusWidget() == cancel_btn_;
    // The check runs only while the edit is enabled and the dialog visible, so a disabled SMS page
    // or a hidden dialog raises no error.
    if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && !to_cancel &&
        sms_to_edit_->isEnabled() && isVisible()) {
      SMSToEditExit();
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace lk
