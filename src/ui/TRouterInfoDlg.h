#pragma once
// Shows what the router database says about one model: maker, maker's address, notes.
#include <QDialog>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace lk {

struct TRouterEntry;

class TRouterInfoDlg : public QDialog {
  Q_OBJECT

 public:
  // language_file: the current language's window texts (nullopt: keep the built-in ones).
  explicit TRouterInfoDlg(QWidget* parent = nullptr,
                          std::optional<std::string> language_file = std::nullopt);

  void SetRouter(const TRouterEntry& entry);

 private:
  QLineEdit* vendor_edit_;
  QLineEdit* vendor_url_edit_;
  QPlainTextEdit* comments_edit_;
};

}  // namespace lk
