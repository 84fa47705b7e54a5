/*
 * Tests TTraceWindow, a hidden, always-on-top tool window that keeps a bounded list of trace lines
 * and mirrors it in the read-only DebugMemo. Each test checks that Lines() and the memo's document
 * agree after adding lines, trimming them, stripping line breaks and clearing. Saving goes through
 * an injected file chooser, and failures appear in the RecordingPresenter's boxes. A visible
 * window refuses to close until SetCloseAllowed(true), and its refusal text comes from the global
 * message catalogue, which the last test loads and then clears.
 */
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <filesystem>

#include "i18n/MessageCatalogue.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"
#include "ui/TTraceWindow.h"

namespace lk {
namespace {

class TraceWindowTest : public ::testing::Test {
 protected:
  static std::string MemoText(const TTraceWindow& w) {
    return w.DebugMemo()->toPlainText().toStdString();
  }
  test::TempDir dir_;
  test::RecordingPresenter presenter_;
  TTraceWindow window_;
};

TEST_F(TraceWindowTest, StartsHiddenAsATopmostToolWindowWithItsControls) {
  EXPECT_FALSE(window_.isVisible());
  EXPECT_FALSE(window_.CloseAllowed());
  EXPECT_TRUE(window_.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(window_.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
  EXPECT_EQ(window_.windowTitle(), "Debug-Fenster");
  EXPECT_EQ(window_.size(), QSize(455, 357));
  auto* memo = window_.findChild<QPlainTextEdit*>("DebugMemo");
  ASSERT_NE(memo, nullptr);
  EXPECT_TRUE(memo->isReadOnly());
  ASSERT_NE(window_.findChild<QWidget*>("Panel1"), nullptr);
  EXPECT_EQ(window_.findChild<QWidget*>("Panel1")->height(), 41);
  auto* b1 = window_.findChild<QPushButton*>("Button1");
  auto* b2 = window_.findChild<QPushButton*>("Button2");
  ASSERT_TRUE(b1 && b2);
  EXPECT_EQ(b1->text(), "Speichern unter...");
  EXPECT_EQ(b2->text(), QString::fromUtf8("Fenster l\u00f6schen"));
}

TEST_F(TraceWindowTest, KeepsTheNewest5000Lines) {
  for (int i = 1; i <= 5000; ++i) window_.AddLine("line " + std::to_string(i));
  EXPECT_EQ(window_.LineCount(), 5000u);
  window_.AddLine("line 5001");
  ASSERT_EQ(window_.LineCount(), 5000u);
  EXPECT_EQ(window_.Lines().front(), "line 2");
  EXPECT_EQ(window_.Lines().back(), "line 5001");
  const QTextDocument* doc = window_.DebugMemo()->document();
  EXPECT_EQ(doc->blockCount(), 5000);
  EXPECT_EQ(doc->firstBlock().text(), "line 2");
  EXPECT_EQ(doc->lastBlock().text(), "line 5001");
}

TEST_F(TraceWindowTest, LineBreaksAreRemovedAndEmptyTextsAreLines) {
  window_.AddLine("");
  // CR and LF are removed, not replaced: "\r\n " leaves only the following space, and "a\nb\rc"
  // becomes "abc". The empty text still counts as a line, so the memo starts with an empty block.
  window_.AddLine("GET /status.htm\r\n HTTP/1.1");
  window_.AddLine("a\nb\rc");
  ASSERT_EQ(window_.LineCount(), 3u);
  EXPECT_EQ(window_.Lines()[0], "");
  EXPECT_EQ(window_.Lines()[1], "GET /status.htm HTTP/1.1");
  EXPECT_EQ(window_.Lines()[2], "abc");
  EXPECT_EQ(MemoText(window_), "\nGET /status.htm HTTP/1.1\nabc");
}

TEST_F(TraceWindowTest, SavesWindows1252WithCrLfAndClears) {
  std::optional<QString> choice;
  int asked = 0;
  window_.SetFileChooser([&] {
    ++asked;
    return choice;
  });
  // The existing file is longer than the new content, so the exact read-back shows it was replaced
  // and not just overwritten from the start.
  const auto file = dir_.write("trace.txt", "an older, longer file that gets replaced");
  // The literal is split after \xDF because a following "e" would be read as part of that hex
  // escape.
  window_.AddLine(
      "Gr\xFC\xDF"
      "e");
  window_.AddLine("");
  window_.AddLine("\x80 5");
  choice = QString::fromStdString(file.string());
  QTest::mouseClick(window_.findChild<QPushButton*>("Button1"), Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  // The stored bytes are written as they are, and every line ends in CRLF, including the empty
  // line and the last one.
  EXPECT_EQ(test::TempDir::read(file),
            "Gr\xFC\xDF"
            "e\r\n\r\n\x80 5\r\n");

  QTest::mouseClick(window_.findChild<QPushButton*>("Button2"), Qt::LeftButton);
  EXPECT_EQ(window_.LineCount(), 0u);
  EXPECT_EQ(MemoText(window_), "");
  // After Button2 clears the window, saving still writes, and the result is a zero-byte file.
  window_.Button1Click();  // an empty window saves an empty file
  EXPECT_EQ(std::filesystem::file_size(file), 0u);

  choice.reset();  // cancelled: nothing is written
  window_.AddLine("x");
  window_.Button1Click();
  EXPECT_EQ(std::filesystem::file_size(file), 0u);
  EXPECT_TRUE(presenter_.boxes.empty());

  // The missing parent folder makes the write fail, which shows as one error box.
  choice = QString::fromStdString((dir_ / "missing" / "trace.txt").string());
  window_.Button1Click();
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
}

TEST_F(TraceWindowTest, CloseIsRefusedWithAMessageWhileForbidden) {
  std::string messages;
  // The message file maps every known name to "text of <name>", with lines ending in CRLF, so the
  // refusal text can be checked exactly.
  for (const std::string& name : MessageNames()) messages += name + "=text of " + name + "\r\n";
  SetMessageFile(dir_.write("Deutsch.msg", messages).string());
  LoadMessages();
  ASSERT_EQ(Messages().rsCantCloseDebugWindow, "text of rsCantCloseDebugWindow");

  // Hidden: a close is granted whatever the switch says.
  EXPECT_TRUE(window_.close());
  EXPECT_TRUE(presenter_.boxes.empty());

  window_.ShowWindow();
  ASSERT_TRUE(window_.isVisible());
  EXPECT_FALSE(window_.close());
  EXPECT_TRUE(window_.isVisible());
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].text, "text of rsCantCloseDebugWindow");
  EXPECT_EQ(presenter_.boxes[0].kind, TMsgKind::mkError);
  EXPECT_EQ(presenter_.boxes[0].buttons, static_cast<unsigned>(mbOK));

  // Once closing is allowed, close succeeds without a new box. The lines are kept because closing
  // only hides the window.
  window_.SetCloseAllowed(true);
  window_.AddLine("kept while hidden");
  EXPECT_TRUE(window_.close());
  EXPECT_FALSE(window_.isVisible());
  EXPECT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(window_.LineCount(), 1u);  // closing only hides

  // This resets the global catalogue so later tests do not see the made-up texts.
  Catalogue().ClearTexts();
}

}  // namespace
}  // namespace lk
