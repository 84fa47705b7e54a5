#pragma once
// The About box: product, version, build date and web link on one page, live figures of
// the PC on the other.
#include <QDialog>
#include <optional>
#include <string>

#include "desktop/TSystemInfo.h"

class QLabel;
class QStackedWidget;
class QTabBar;
class QTimer;

namespace lk {

class IProgramLauncher;

class TAboutDlg : public QDialog {
  Q_OBJECT

 public:
  // language_file: the current language's window texts (nullopt: keep the built-in ones).
  // launcher opens the web link (none: the link does nothing). sampler replaces the
  // reading of the running system (tests).
  explicit TAboutDlg(QWidget* parent = nullptr,
                     std::optional<std::string> language_file = std::nullopt,
                     IProgramLauncher* launcher = nullptr, TSystemInfo::Sampler sampler = {});

  TSystemInfo& SystemInformation() { return system_info_; }
  // The address the link opens (the catalogue's rsHomepageURL when shown).
  const std::string& HomepageURL() const { return homepage_url_; }

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void CollectTick();
  void ShowSystemValues();
  void OpenHomepage();

  TSystemInfo system_info_;
  IProgramLauncher* launcher_;
  QTimer* timer_;
  QStackedWidget* notebook_;
  QTabBar* tab_set_;
  QLabel* version_;
  QLabel* compile_date_;
  QLabel* link_;
  QLabel* win_version_;
  QLabel* computer_name_;
  QLabel* user_name_;
  QLabel* screen_resolution_;
  QLabel* cpu_;
  QLabel* num_of_proc_;
  QLabel* phys_mem_total_;
  QLabel* phys_mem_free_;
  QLabel* memory_perc_;
  QLabel* virtual_mem_total_;
  QLabel* virtual_mem_free_;
  QLabel* page_file_total_;
  QLabel* page_file_free_;
  std::string homepage_url_;
  std::string clock_text_;  // the processor clock, taken at most once per dialog
  bool centred_ = false;
};

}  // namespace lk
