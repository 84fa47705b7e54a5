#pragma once
// The debug trace window: a topmost tool window listing one trace text per line, with
// save and clear. While the trace is switched on the user cannot close it.
#include <QWidget>
#include <deque>
#include <functional>
#include <optional>
#include <string>

class QCloseEvent;
class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace lk {

class TTraceWindow : public QWidget {
  Q_OBJECT
 public:
  // Linux counts as the NT family, which keeps 5000 lines.
  static constexpr size_t kLineLimit = 5000;

  // Returns the file to save to (UTF-8 file name), or nothing when the user cancelled.
  using FileChooser = std::function<std::optional<QString>()>;

  // Created hidden; parent is the owner (the main window), the window stays top-level.
  explicit TTraceWindow(QWidget* parent = nullptr);

  // Appends one line (Windows-1252) with its CR and LF characters removed; beyond the
  // limit the oldest lines go.
  void AddLine(const std::string& text);
  void AddTraceLine(const std::string& text) { AddLine(text); }
  size_t LineCount() const { return lines_.size(); }
  const std::deque<std::string>& Lines() const { return lines_; }

  // Whether a close of the visible window is granted.
  void SetCloseAllowed(bool allowed) { close_allowed_ = allowed; }
  bool CloseAllowed() const { return close_allowed_; }

  // Shows the window and brings it to the front.
  void ShowWindow();
  bool IsShown() const { return isVisible(); }

  // Replaces the save dialog (tests).
  void SetFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }

  QPlainTextEdit* DebugMemo() const { return memo_; }

 public slots:
  // Saves the lines as Windows-1252 text with CR LF line ends.
  void Button1Click();
  // Removes all lines.
  void Button2Click();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::optional<QString> ChooseFile();

  QPlainTextEdit* memo_ = nullptr;
  QFrame* panel_ = nullptr;
  QPushButton* button1_ = nullptr;
  QPushButton* button2_ = nullptr;
  std::deque<std::string> lines_;
  bool close_allowed_ = false;
  FileChooser chooser_;
};

}  // namespace lk
