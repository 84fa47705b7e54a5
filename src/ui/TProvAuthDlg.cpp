/*
 * Modal dialog that asks for the provider's PPPoE user name and password and whether to remember
 * them, serving as the IProviderLoginPrompt. Ask fills the fields through SetValues, runs the
 * dialog and copies the answers back only when it was accepted. The OK button is enabled only
 * while both fields hold text, and this is rechecked on each edit and after SetValues. An event
 * filter on the two edits and the checkbox turns Return and Enter into a move to the next field,
 * so the dialog is accepted only through the OK button.
 */
#include "ui/TProvAuthDlg.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "ui/TranslateForm.h"

namespace lk {

TProvAuthDlg::TProvAuthDlg(QWidget* parent, std::optional<std::string> language_file)
    : QDialog(parent), language_file_(std::move(language_file)) {
  // The object names set here are what TranslateForm matches. The dialog's name selects the form
  // section of the language file, and the child names select its components, compared without
  // letter case.
  setObjectName(QStringLiteral("ProvAuthDlg"));
  setWindowTitle(AnsiToQt("Authentifizierung erforderlich"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

  auto* icon = new QLabel(this);
  icon->setObjectName(QStringLiteral("Image1"));
  icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
  auto* info = new QLabel(AnsiToQt("F\xFCr diese Funktion ist Benutzername und Passwort des "
                                   "Providers f\xFCr den Aufbau der PPPoE Verbindung notwendig."),
                          this);
  info->setObjectName(QStringLiteral("InfoLabel"));
  info->setWordWrap(true);

  auto* user_label = new QLabel(AnsiToQt("Benutzername:"), this);
  user_label->setObjectName(QStringLiteral("UserNameLabel"));
  user_name_edit_ = new QLineEdit(this);
  user_name_edit_->setObjectName(QStringLiteral("UserNameEdit"));
  // The buddy lets the label's mnemonic focus the edit, and lets an EditLabel.Caption translation
  // find this label.
  user_label->setBuddy(user_name_edit_);
  auto* password_label = new QLabel(AnsiToQt("Passwort:"), this);
  password_label->setObjectName(QStringLiteral("PasswordLabel"));
  password_edit_ = new QLineEdit(this);
  password_edit_->setObjectName(QStringLiteral("PasswordEdit"));
  password_edit_->setEchoMode(QLineEdit::Password);
  password_label->setBuddy(password_edit_);
  save_chk_box_ = new QCheckBox(AnsiToQt(" In Zukunft verschl\xFCsselt merken."), this);
  save_chk_box_->setObjectName(QStringLiteral("SaveChkBox"));
  save_chk_box_->setChecked(true);

  ok_btn_ = new QPushButton(QStringLiteral("OK"), this);
  ok_btn_->setObjectName(QStringLiteral("OKBtn"));
  cancel_btn_ = new QPushButton(QStringLiteral("Abbrechen"), this);
  cancel_btn_->setObjectName(QStringLiteral("CancelBtn"));
  // No default button: Enter moves on instead of closing.
  for (QPushButton* button : {ok_btn_, cancel_btn_}) {
    // Auto-default is cleared as well, because an auto-default button becomes the default while it
    // has focus and Enter would then press it.
    button->setAutoDefault(false);
    button->setDefault(false);
  }

  auto* top = new QHBoxLayout;
  top->addWidget(icon, 0, Qt::AlignTop);
  top->addWidget(info, 1);
  auto* fields = new QGridLayout;
  fields->addWidget(user_label, 0, 0);
  fields->addWidget(user_name_edit_, 0, 1);
  fields->addWidget(password_label, 1, 0);
  fields->addWidget(password_edit_, 1, 1);
  fields->addWidget(save_chk_box_, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok_btn_);
  buttons->addWidget(cancel_btn_);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(fields);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  setMinimumWidth(360);

  connect(ok_btn_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel_btn_, &QPushButton::clicked, this, &QDialog::reject);
  connect(user_name_edit_, &QLineEdit::textChanged, this, &TProvAuthDlg::UpdateOkBtn);
  connect(password_edit_, &QLineEdit::textChanged, this, &TProvAuthDlg::UpdateOkBtn);
  for (QWidget* widget :
       {static_cast<QWidget*>(user_name_edit_), static_cast<QWidget*>(password_edit_),
        static_cast<QWidget*>(save_chk_box_)}) {
    widget->installEventFilter(this);
  }
  // Both edits start empty, so OK starts disabled.
  UpdateOkBtn();
  // Runs last so that translated texts replace the built-in ones set above.
  if (language_file_) TranslateForm(this, *language_file_);
}

void TProvAuthDlg::SetValues(const std::string& user, const std::string& password, bool remember) {
  user_name_edit_->setText(AnsiToQt(user));
  password_edit_->setText(AnsiToQt(password));
  save_chk_box_->setChecked(remember);
  UpdateOkBtn();
}

std::string TProvAuthDlg::UserName() const { return QtToAnsi(user_name_edit_->text()); }
std::string TProvAuthDlg::Password() const { return QtToAnsi(password_edit_->text()); }
bool TProvAuthDlg::Remember() const { return save_chk_box_->isChecked(); }
bool TProvAuthDlg::OkEnabled() const { return ok_btn_->isEnabled(); }

// The three arguments are in-out: on Cancel, Escape or closing the window they are left as given
// and false is returned. Example: called with user "abc" and an empty password, the dialog opens
// with OK disabled until a password is typed.
bool TProvAuthDlg::Ask(std::string& user, std::string& password, bool& remember) {
  SetValues(user, password, remember);
  user_name_edit_->setFocus();
  if (exec() != QDialog::Accepted) return false;
  user = UserName();
  password = Password();
  remember = Remember();
  return true;
}

void TProvAuthDlg::UpdateOkBtn() {
  ok_btn_->setEnabled(!user_name_edit_->text().isEmpty() && !password_edit_->text().isEmpty());
}

// Only the three widgets the constructor registered send events here. Return and keypad Enter both
// move focus to the next child in tab order and are consumed, so the dialog never sees them; for
// example, Enter in the user name edit goes to the password edit. Everything else goes on to
// QDialog's own filter.
bool TProvAuthDlg::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      focusNextChild();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

}  // namespace lk
