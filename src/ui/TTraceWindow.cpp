/*
 * Tool window that collects trace lines. Each line's raw bytes go into lines_ and the same line
 * becomes one block of the read-only text view, so the two always hold the same lines in the same
 * order. AddLine appends to both and drops the oldest from both beyond kLineLimit, Button2Click
 * empties both, and Button1Click writes lines_ to a file chosen through ChooseFile or the test
 * chooser. closeEvent refuses to close the visible window until SetCloseAllowed(true) is called.
 */
#include "ui/TTraceWindow.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>
#include <filesystem>

#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "platform/Ansi.h"
#include "shell/GridExport.h"
#include "ui/AnsiQt.h"

namespace lk {

// The tool and stay-on-top flags keep it a floating window above its owner; the constructor does
// not show it.
TTraceWindow::TTraceWindow(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("TraceWindow"));
  setWindowTitle(QStringLiteral("Debug-Fenster"));
  resize(455, 357);

  memo_ = new QPlainTextEdit(this);
  memo_->setObjectName(QStringLiteral("DebugMemo"));
  memo_->setReadOnly(true);
  memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo_->setUndoRedoEnabled(false);

  panel_ = new QFrame(this);
  panel_->setObjectName(QStringLiteral("Panel1"));
  panel_->setFrameShape(QFrame::NoFrame);
  panel_->setFixedHeight(41);
  button1_ = new QPushButton(QStringLiteral("Speichern unter..."), panel_);
  button1_->setObjectName(QStringLiteral("Button1"));
  button2_ = new QPushButton(QStringLiteral("Fenster l\u00f6schen"), panel_);
  button2_->setObjectName(QStringLiteral("Button2"));
  auto* buttons = new QHBoxLayout(panel_);
  buttons->setContentsMargins(8, 0, 8, 0);
  buttons->addWidget(button1_);
  buttons->addWidget(button2_);
  buttons->addStretch();

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(memo_);
  layout->addWidget(panel_);

  connect(button1_, &QPushButton::clicked, this, &TTraceWindow::Button1Click);
  connect(button2_, &QPushButton::clicked, this, &TTraceWindow::Button2Click);
}

// CR and LF are removed so each call yields exactly one block: "a\r\nb" is stored and shown as
// "ab".
void TTraceWindow::AddLine(const std::string& text) {
  std::string line;
  line.reserve(text.size());
  for (char c : text) {
    if (c != '\n' && c != '\r') line += c;
  }
  QScrollBar* bar = memo_->verticalScrollBar();
  // Read before inserting: the view follows new lines only when it was scrolled to the end, and
  // otherwise stays where the user left it.
  const bool at_end = bar->value() == bar->maximum();

  QTextCursor cursor(memo_->document());
  cursor.movePosition(QTextCursor::End);
  // The document always has one block; a new line needs a new block unless it is the first.
  if (!lines_.empty()) cursor.insertBlock();
  cursor.insertText(AnsiToQt(line));
  lines_.push_back(std::move(line));

  // Removing the first block means selecting from its start to the start of the next block. After
  // 5001 calls, lines_ holds the lines from calls 2 to 5001.
  while (lines_.size() > kLineLimit) {
    lines_.pop_front();
    QTextCursor first(memo_->document()->firstBlock());
    first.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
    first.removeSelectedText();
  }
  if (at_end) bar->setValue(bar->maximum());
}

void TTraceWindow::Button2Click() {
  lines_.clear();
  memo_->clear();
}

void TTraceWindow::ShowWindow() {
  show();
  raise();
  activateWindow();
}

std::optional<QString> TTraceWindow::ChooseFile() {
  if (chooser_) return chooser_();
  QFileDialog dialog(this);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  dialog.setNameFilter(QStringLiteral("*.txt (*.txt)"));
  dialog.setDefaultSuffix(QStringLiteral("txt"));
  // The file is replaced without a further question.
  dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  return dialog.selectedFiles().first();
}

void TTraceWindow::Button1Click() {
  const std::optional<QString> file = ChooseFile();
  if (!file || file->isEmpty()) return;
  std::string bytes;
  // Written from the stored bytes, each line followed by CR LF, the last one included: lines "a"
  // and "b" give "a\r\nb\r\n", and no lines give an empty file.
  for (const std::string& line : lines_) {
    bytes += line;
    bytes += "\r\n";
  }
  const std::string name = file->toStdString();
  std::string error;
  if (!WriteBytesToFile(std::filesystem::path(name), bytes, &error)) {
    MsgBox("Die Datei \"" + ansi::FromUtf8(name) +
               "\" kann nicht geschrieben werden: " + ansi::FromUtf8(error),
           std::string(), TMsgKind::mkError, mbOK);
  }
}

void TTraceWindow::closeEvent(QCloseEvent* event) {
  // A hidden window, or one whose close was allowed, closes; otherwise the close is ignored and an
  // error message is shown.
  if (!isVisible() || close_allowed_) {
    event->accept();
    return;
  }
  event->ignore();
  MsgBox(Messages().rsCantCloseDebugWindow, std::string(), TMsgKind::mkError, mbOK);
}

}  // namespace lk
