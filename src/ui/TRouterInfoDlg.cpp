/*
 * Read-only dialog that shows a router entry's name, vendor address and comments. The constructor
 * builds the three fields with their captions, SetRouter fills them from a TRouterEntry, and
 * Close, like Escape, rejects the dialog.
 */
#include "ui/TRouterInfoDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "types/TRouterEntry.h"
#include "ui/TranslateForm.h"

namespace lk {
namespace {

// Adds the caption and then its buddy field to the vertical layout, so each field sits directly
// below its caption. The buddy link is also what an EditLabel.Caption translation uses to find the
// caption.
QLabel* AddLabel(QWidget* parent, QVBoxLayout* layout, const char* name, const std::string& text,
                 QWidget* buddy) {
  auto* label = new QLabel(AnsiToQt(text), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setBuddy(buddy);
  layout->addWidget(label);
  layout->addWidget(buddy);
  return label;
}

}  // namespace

TRouterInfoDlg::TRouterInfoDlg(QWidget* parent, std::optional<std::string> language_file)
    : QDialog(parent) {
  setObjectName(QStringLiteral("RouterInfoDlg"));
  setWindowTitle(AnsiToQt("Infos zum Router"));
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  // The window keeps 562 by 274 pixels and cannot be resized; the layout arranges the fields
  // inside that size.
  setFixedSize(562, 274);

  vendor_edit_ = new QLineEdit(this);
  vendor_edit_->setObjectName(QStringLiteral("RouterVendorEdit"));
  // Read-only fields still let the user select and copy the text.
  vendor_edit_->setReadOnly(true);
  vendor_url_edit_ = new QLineEdit(this);
  vendor_url_edit_->setObjectName(QStringLiteral("RouterVendorURLEdit"));
  vendor_url_edit_->setReadOnly(true);
  comments_edit_ = new QPlainTextEdit(this);
  comments_edit_->setObjectName(QStringLiteral("CommentsEdit"));
  comments_edit_->setReadOnly(true);
  auto* close_btn = new QPushButton(AnsiToQt("Schlie\xDF"
                                             "en"),
                                    this);
  close_btn->setObjectName(QStringLiteral("CloseBtn"));
  close_btn->setAutoDefault(false);

  auto* layout = new QVBoxLayout(this);
  AddLabel(this, layout, "RouterVendorLabel", "Name oder Hersteller des Routers:", vendor_edit_);
  AddLabel(this, layout, "RouterVendorURLLabel", "URL des Router-Herstellers:", vendor_url_edit_);
  AddLabel(this, layout, "CommentsLabel",
           "Sonstige Kommentare (z.B. zur Firmware):", comments_edit_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(close_btn);
  layout->addLayout(buttons);

  // Escape rejects as well (QDialog's own handling).
  connect(close_btn, &QPushButton::clicked, this, &QDialog::reject);
  // The language file is used only here and is not stored.
  if (language_file) TranslateForm(this, *language_file);
}

// Each call replaces all three texts, converted with AnsiToQt.
void TRouterInfoDlg::SetRouter(const TRouterEntry& entry) {
  vendor_edit_->setText(AnsiToQt(entry.Name));
  vendor_url_edit_->setText(AnsiToQt(entry.VendorURL));
  comments_edit_->setPlainText(AnsiToQt(entry.Comments));
}

}  // namespace lk
