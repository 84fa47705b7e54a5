#pragma once
// The configuration dialog: four pages (general, router, dynamic DNS, SMS) filled from
// the configuration and handing the values back on OK. Applying them is the caller's job.
#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "shell/ICfgDialog.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

namespace lk {

class IProgramLauncher;
class ISoundPlayer;
class TRouterList;

// What the dialog needs of the program. Every member may stay empty; the dialog then
// leaves out what depends on it.
struct TCfgDlgContext {
  const TRouterList* Routers = nullptr;  // the engine's router models (names, info box)
  std::vector<std::string> Languages;    // the available languages, index order
  std::string CurrentLanguage;
  // The current language's window texts; nullopt: the dialog keeps its built-in texts.
  std::optional<std::string> LanguageFile;
  // Sends a test SMS and returns the gateway's answer or "ERROR ...". Runs on a worker
  // thread and may outlive the dialog (a dialog closed during a send does not wait), so
  // it must only use what lives as long as the program.
  std::function<std::string(const TTextflareSettings&, const std::string&)> SendTestSms;
  ISoundPlayer* Sound = nullptr;
  IProgramLauncher* Launcher = nullptr;
  // Whether the separate online updater is installed; the button is shown only then.
  std::function<bool()> UpdaterAvailable;
  std::function<void()> RunOnlineUpdate;
  // Asks for a line of text (caption, prompt, value in and out); false on cancel.
  // Default: a Qt input dialog.
  std::function<bool(const std::string&, const std::string&, std::string&)> InputQuery;
};

class TCfgDlg : public QDialog, public ICfgDialog {
  Q_OBJECT

 public:
  explicit TCfgDlg(TCfgDlgContext context, QWidget* parent = nullptr);
  ~TCfgDlg() override;

  // Fill, run modally, and on OK collect.
  bool Execute(const TLinkKeeperCfg& current, bool auto_start, TCfgDialogResult& result) override;

  // The two halves of Execute, for callers that show the dialog themselves.
  void Fill(const TLinkKeeperCfg& current, bool auto_start);
  void Collect(TCfgDialogResult& result) const;

  // Handlers; each keeps its rule when called directly.
  void RBsClick();
  void DynDNSOrgCkBoxClick();
  void DynDNSAccountTypeCBChange();
  void DynDNSDomainLBClick();
  void DynDNSAddDomainBtnClick();
  void DynDNSRemoveDomainBtnClick();
  void SoundChange();
  void PlaySoundClick(QToolButton* button);
  void SendSMSChkBoxClick();
  // False when the number was rejected (the message is shown, the focus goes back).
  bool SMSToEditExit();
  void SendTestSMSBtnClick();
  void InfoBtnClick();
  void HTTPLabel1Click();
  void OnlineUpdateBtnClick();

  // While a test SMS is on its way.
  bool TestSmsBusy() const { return sms_busy_; }

 signals:
  // The answer of a test SMS has been shown.
  void TestSmsFinished();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct SmsState;

  void BuildGeneralPage(QWidget* page);
  void BuildRouterPage(QWidget* page);
  void BuildDynDNSPage(QWidget* page);
  void BuildSmsPage(QWidget* page);
  void RunEnablingRules();
  void FitSize();
  void TestSmsDone(const std::string& answer);
  void BrowseFile(QLineEdit* edit);
  QLabel* MakeLabel(QWidget* parent, const char* name, const std::string& text,
                    QWidget* buddy = nullptr);
  QLabel* MakeLink(QWidget* parent, const char* name, const std::string& text);

  TCfgDlgContext context_;
  TLinkKeeperCfg base_;  // fields without a control pass through unchanged

  QTabWidget* pager_;
  // Allgemein
  QCheckBox* win_start_up_chk_box_;
  QCheckBox* trace_mod_chk_box_;
  QComboBox* lang_cb_;
  QLineEdit* online_sound_edit_;
  QToolButton* online_sound_play_btn_;
  QLineEdit* offline_sound_edit_;
  QToolButton* offline_sound_play_btn_;
  QLineEdit* program_edit_;
  QPushButton* online_update_btn_;
  QLabel* http_label1_;
  // Router
  QRadioButton* rb1_;
  QRadioButton* rb2_;
  QLabel* routers_label_;
  QComboBox* routers_cb_;
  QToolButton* info_btn_;
  QLabel* ip_label_;
  QLineEdit* ip_edit_;
  QLabel* username_label_;
  QLineEdit* username_edit_;
  QLabel* password_label_;
  QLineEdit* password_edit_;
  QCheckBox* server_chk_box_;
  QLabel* pcip_label_;
  QLineEdit* pcip_edit_;
  QSpinBox* refresh_int_edit_;
  // DynDNS.org Update
  QCheckBox* dyndns_chk_box_;
  QLabel* account_type_label_;
  QComboBox* account_type_cb_;
  QCheckBox* wildcards_chk_box_;
  QLabel* dyndns_user_label_;
  QLineEdit* dyndns_user_edit_;
  QLabel* dyndns_password_label_;
  QLineEdit* dyndns_password_edit_;
  QLabel* domain_label_;
  QListWidget* domain_lb_;
  QWidget* domain_tool_bar_;
  QToolButton* add_domain_btn_;
  QToolButton* remove_domain_btn_;
  QLabel* mx_label_;
  QLineEdit* mx_edit_;
  QLabel* update_url_label_;
  QLineEdit* update_url_edit_;
  // SMS versenden
  QCheckBox* send_sms_chk_box_;
  QLabel* sms_to_label_;
  QLineEdit* sms_to_edit_;
  QLabel* sms_user_label_;
  QLineEdit* sms_user_edit_;
  QLabel* sms_password_label_;
  QLineEdit* sms_password_edit_;
  QLabel* sms_text_label_;
  QPlainTextEdit* sms_text_edit_;
  QLabel* sms_placeholder_label_;
  QPushButton* send_test_sms_btn_;
  QLabel* sms_sign_up_label_;
  QLabel* sms_web_label_;

  QPushButton* ok_btn_;
  QPushButton* cancel_btn_;

  std::shared_ptr<SmsState> sms_state_;
  bool sms_busy_ = false;
};

}  // namespace lk
