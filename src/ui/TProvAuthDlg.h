#pragma once
// Asks for the internet provider's (PPPoE) login when a router request needs it.
#include <QDialog>
#include <optional>
#include <string>

#include "engine/IProviderLoginPrompt.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lk {

class TProvAuthDlg : public QDialog, public IProviderLoginPrompt {
  Q_OBJECT

 public:
  // language_file: the current language's window texts (nullopt: keep the built-in ones).
  explicit TProvAuthDlg(QWidget* parent = nullptr,
                        std::optional<std::string> language_file = std::nullopt);

  // Shows the dialog modally with the values given; true on OK, then the three hold
  // the answers.
  bool Ask(std::string& user, std::string& password, bool& remember) override;

  // The dialog's fields without running it (Ask fills and reads them).
  void SetValues(const std::string& user, const std::string& password, bool remember);
  std::string UserName() const;
  std::string Password() const;
  bool Remember() const;
  bool OkEnabled() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void UpdateOkBtn();

  QLineEdit* user_name_edit_;
  QLineEdit* password_edit_;
  QCheckBox* save_chk_box_;
  QPushButton* ok_btn_;
  QPushButton* cancel_btn_;
  std::optional<std::string> language_file_;
};

}  // namespace lk
