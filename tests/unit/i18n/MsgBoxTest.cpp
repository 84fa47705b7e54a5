/*
 * Checks MsgBox and PlainMessage against a RecordingPresenter, which records every box and every
 * plain report. An empty caption is looked up in the program-wide catalogue by message kind when
 * MsgBox is called. A given caption, the buttons and the presenter's answer pass through
 * unchanged. Before each test the fixture writes a message file, points the catalogue at it and
 * loads it. Afterwards it empties the texts and the file name, so no caption from here is left
 * behind.
 */
#include <gtest/gtest.h>

#include "i18n/MessageCatalogue.h"
#include "i18n/MsgBox.h"
#include "support/RecordingPresenter.h"
#include "support/TempDir.h"

namespace lk {
namespace {

// MsgBox takes its default captions from the program-wide catalogue; the fixture loads
// it from a temp file and empties it again afterwards.
class MsgBoxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The captions are single bytes with CRLF line ends; the \xE4 byte must come back unchanged in
    // the Confirmation case's caption.
    const auto file = dir_.write("captions.msg",
                                 "rsError=Fehler\r\n"
                                 "rsInformation=Information\r\n"
                                 "rsQuestion=Frage\r\n"
                                 "rsWarning=Warnung\r\n"
                                 "rsConfirmation=Best\xE4tigung\r\n");
    // The file name is set first because LoadMessages reads whatever file is current at that
    // moment.
    SetMessageFile(file.string());
    LoadMessages();
    presenter_.plain.clear();  // the names this file leaves out were reported
  }
  void TearDown() override {
    Catalogue().ClearTexts();
    SetMessageFile("");
  }

  test::TempDir dir_;
  test::RecordingPresenter presenter_;
};

// Pairs a kind with the caption that the fixture's file gives for it.
struct KindCase {
  TMsgKind kind;
  const char* caption;
};
// Prints the kind as its integer value in test names and failure messages, so gtest does not dump
// the struct's raw bytes.
void PrintTo(const KindCase& c, std::ostream* os) { *os << "kind " << static_cast<int>(c.kind); }

class MsgBoxKindTest : public MsgBoxTest, public ::testing::WithParamInterface<KindCase> {};

TEST_P(MsgBoxKindTest, EmptyCaptionTakesTheKindsCatalogueText) {
  MsgBox("Text", "", GetParam().kind, mbOK);
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].caption, GetParam().caption);
  EXPECT_EQ(presenter_.boxes[0].kind, GetParam().kind);
  EXPECT_EQ(presenter_.boxes[0].text, "Text");
  // Nothing is reported because every kind's caption name is in the file and SetUp cleared the
  // earlier reports.
  EXPECT_TRUE(presenter_.plain.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, MsgBoxKindTest,
                         ::testing::Values(KindCase{TMsgKind::mkError, "Fehler"},
                                           KindCase{TMsgKind::mkInformation, "Information"},
                                           KindCase{TMsgKind::mkQuestion, "Frage"},
                                           KindCase{TMsgKind::mkWarning, "Warnung"},
                                           KindCase{TMsgKind::mkConfirmation, "Best\xE4tigung"}));

TEST_F(MsgBoxTest, GivenCaptionButtonsAndAnswerPassThrough) {
  // MsgBox must return whatever the presenter answers, here idNo.
  presenter_.answer = idNo;
  EXPECT_EQ(MsgBox("Jetzt?", "LinkKeeper", TMsgKind::mkConfirmation, mbYesNo), idNo);
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].caption, "LinkKeeper");
  EXPECT_EQ(presenter_.boxes[0].buttons, static_cast<unsigned>(mbYesNo));
}

// Loading a second file changes the caption of the next box, so the caption is looked up on each
// call and not kept from the first one.
TEST_F(MsgBoxTest, CaptionFollowsTheCatalogueAfterALanguageChange) {
  const auto english = dir_.write("en.msg", "rsError=Error\r\n");
  SetMessageFile(english.string());
  LoadMessages();
  MsgBox("x", "", TMsgKind::mkError, mbOK);
  ASSERT_EQ(presenter_.boxes.size(), 1u);
  EXPECT_EQ(presenter_.boxes[0].caption, "Error");
}

TEST_F(MsgBoxTest, PlainMessageGoesToThePlainReport) {
  PlainMessage("Can't find form: CfgDlg");
  EXPECT_EQ(presenter_.plain, std::vector<std::string>{"Can't find form: CfgDlg"});
  EXPECT_TRUE(presenter_.boxes.empty());
}

}  // namespace
}  // namespace lk
