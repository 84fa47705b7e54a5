// The main window offscreen: its controls and texts, the tray menu, hiding to and
// restoring from the tray, the layout rule, and the small window-only commands.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "platform/Paths.h"
#include "ui/TMainRouterForm.h"
#include "ui/TStringAlignGrid.h"
#include "ui/TrayIconControl.h"

namespace lk {
namespace {

// Keeps every sound request so tests can check which events played.
struct RecordingSound final : ISoundPlayer {
  void PlayFile(const std::string& file) override { files.push_back(file); }
  void PlayEvent(const std::string& id) override { events.push_back(id); }
  std::vector<std::string> files, events;
};

// Keeps every target it is asked to open and reports success.
struct RecordingLauncher final : IProgramLauncher {
  bool Open(const std::string& target) override {
    opened.push_back(target);
    return true;
  }
  std::vector<std::string> opened;
};

class MainRouterFormTest : public ::testing::Test {
 protected:
  // The callable reads tray_ each time it is called, so the value set below is the one the form
  // sees; tray_ is declared before form_, so it is initialised first.
  explicit MainRouterFormTest(bool tray = true)
      : form_([this] { return tray_; }) {
    tray_ = tray;
    form_.SetSoundPlayer(&sound_);
    form_.SetProgramLauncher(&launcher_);
    // These hooks count first shows, record commands and count exit requests for the checks.
    form_.Hooks.FirstShow = [this] { ++first_shows_; };
    form_.Hooks.Command = [this](TMainCommand c) { commands_.push_back(c); };
    form_.Hooks.Exit = [this] { ++exits_; };
  }
  // Runs what the window posted to itself.
  static void Settle() { QCoreApplication::processEvents(); }

  bool tray_ = true;
  RecordingSound sound_;
  RecordingLauncher launcher_;
  TMainRouterForm form_;
  int first_shows_ = 0;
  int exits_ = 0;
  std::vector<TMainCommand> commands_;
};

TEST_F(MainRouterFormTest, ControlsCarryTheirNamesTextsAndHints) {
  EXPECT_EQ(form_.windowTitle(), "LinkKeeper");
  EXPECT_FALSE(form_.isVisible());  // lives in the tray until opened
  struct Hint {
    const char* name;
    const char* hint;
  };
  const std::vector<Hint> buttons = {
      {"ExitBtn", "LinkKeeper beenden."},
      {"CfgBtn", "Konfiguration öffnen."},
      {"ConnectBtn", "Durch Router Verbindung \r\naufbauen lassen."},
      {"DisconnectBtn", "Durch Router Verbindung \r\ntrennen lassen."},
      {"UserDefBtn1", "Benutzerdefinierte Aktion 1"},
      {"UserDefBtn2", "Benutzerdefinierte Aktion 2"},
      {"UserDefBtn3", "Benutzerdefinierte Aktion 3"},
      {"HelpBtn", "Hilfe"},
      {"AboutBtn", "Über LinkKeeper..."},
  };
  // Each button must exist by name and carry its hint (with CR LF breaks) and an icon.
  for (const Hint& b : buttons) {
    auto* button = form_.findChild<QToolButton*>(b.name);
    ASSERT_NE(button, nullptr) << b.name;
    EXPECT_EQ(button->toolTip(), QString::fromUtf8(b.hint)) << b.name;
    EXPECT_FALSE(button->icon().isNull()) << b.name;
  }
  for (const char* name : {"OnOfflineLabel", "CurrIPLabel"}) {
    auto* panel = form_.findChild<QLabel*>(name);
    ASSERT_NE(panel, nullptr) << name;
    EXPECT_EQ(panel->text(), "????");
  }
  EXPECT_EQ(form_.OnOfflineLabel->size(), QSize(49, 16));
  EXPECT_EQ(form_.CurrIPLabel->size(), QSize(90, 16));
  EXPECT_EQ(form_.CurrIPLabel->toolTip(), "Rechte Maustaste um die IP-Adresse zu kopieren.");
  EXPECT_EQ(form_.RouterCaption->text(), "Router:");
  EXPECT_EQ(form_.IPCaption->text(), "IP:");
  EXPECT_TRUE(form_.RouterCaption->font().bold());
  for (const char* name : {"Panel2", "Panel3", "Grid", "ServerLabel"})
    EXPECT_NE(form_.findChild<QWidget*>(name), nullptr) << name;
  // The server label stays hidden until SetServerLabel turns it on.
  EXPECT_FALSE(form_.ServerLabel->isVisibleTo(&form_));
  EXPECT_EQ(form_.TrayIcon->objectName(), "TrayIcon");
  EXPECT_EQ(form_.TrayIcon->toolTip(), "Router ist offline");
  // The start size is also the minimum size.
  EXPECT_EQ(form_.size(), QSize(490, 347));
  EXPECT_EQ(form_.minimumSize(), QSize(490, 347));
}

TEST_F(MainRouterFormTest, ToolBarHoldsTheControlsLeftToRight) {
  std::vector<QString> order;
  // Separators are written as "|", the others as their widget's object name, so Panel3 shows up
  // between the buttons.
  for (QAction* action : form_.ToolBar->actions()) {
    QWidget* w = form_.ToolBar->widgetForAction(action);
    order.push_back(action->isSeparator() ? QStringLiteral("|") : w->objectName());
  }
  const std::vector<QString> expected = {"ExitBtn",     "CfgBtn",      "Panel3",      "ConnectBtn",
                                         "DisconnectBtn", "UserDefBtn1", "UserDefBtn2",
                                         "UserDefBtn3", "|",           "HelpBtn",     "AboutBtn"};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(form_.ToolBar->height(), TMainRouterForm::ToolBarHeight);
}

TEST_F(MainRouterFormTest, TrayMenuHoldsTheItemsInOrder) {
  struct Item {
    const char* name;  // "" for a separator
    const char* text;
    bool enabled;
  };
  // An empty name marks a separator; at start only showing, configuration, manual update, about
  // and exit are enabled.
  const std::vector<Item> expected = {
      {"PopupShowit", "Anzeigen", true},
      {"PopupMinimize", "Minimieren", false},
      {"Konfiguration1", "Konfiguration...", true},
      {"", "", false},
      {"mnuConnect", "Durch Router Verbindung aufbauen lassen", false},
      {"mnuDisconnect", "Durch Router Verbindung trennen lassen", false},
      {"mnuUserDef1", "Benutzerdefinierte Aktion 1", false},
      {"mnuUserDef2", "Benutzerdefinierte Aktion 2", false},
      {"mnuUserDef3", "Benutzerdefinierte Aktion 3", false},
      {"", "", false},
      {"DynDNSorgUpdatemanuelldurchfhren1", "DynDNS.org Update manuell durchführen", true},
      {"", "", false},
      {"ber1", "Über...", true},
      {"Beenden1", "Beenden", true},
  };
  ASSERT_EQ(form_.TrayPopupMenu->objectName(), "TrayPopupMenu");
  EXPECT_EQ(form_.TrayIcon->contextMenu(), form_.TrayPopupMenu);
  const QList<QAction*> actions = form_.TrayPopupMenu->actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(i);
    const Item& e = expected[i];
    // Separators are only checked for being separators.
    if (*e.name == '\0') {
      EXPECT_TRUE(actions[i]->isSeparator());
      continue;
    }
    EXPECT_EQ(actions[i]->objectName(), e.name);
    EXPECT_EQ(actions[i]->text(), QString::fromUtf8(e.text));
    EXPECT_EQ(actions[i]->isEnabled(), e.enabled);
  }
}

// Each command starts disabled; enabling it enables its button and menu item together, and both
// send the same command through Hooks.Command.
TEST_F(MainRouterFormTest, ACommandAndItsMenuItemShareTheEnabledStateAndTheAction) {
  struct Pair {
    TMainCommand command;
    QToolButton* button;
    QAction* item;
  };
  const std::vector<Pair> pairs = {
      {TMainCommand::Connect, form_.ConnectBtn, form_.mnuConnect},
      {TMainCommand::Disconnect, form_.DisconnectBtn, form_.mnuDisconnect},
      {TMainCommand::UserDef1, form_.UserDefBtn[0], form_.mnuUserDef[0]},
      {TMainCommand::UserDef2, form_.UserDefBtn[1], form_.mnuUserDef[1]},
      {TMainCommand::UserDef3, form_.UserDefBtn[2], form_.mnuUserDef[2]},
  };
  for (const Pair& p : pairs) {
    EXPECT_FALSE(form_.CommandEnabled(p.command));
    form_.SetCommandEnabled(p.command, true);
    EXPECT_TRUE(form_.CommandEnabled(p.command));
    // The form is hidden, so enabled state is checked up to the form only.
    EXPECT_TRUE(p.button->isEnabledTo(&form_));
    EXPECT_TRUE(p.item->isEnabled());
    commands_.clear();
    p.button->click();
    p.item->trigger();
    EXPECT_EQ(commands_, (std::vector<TMainCommand>{p.command, p.command}));
    form_.SetCommandEnabled(p.command, false);
    EXPECT_FALSE(p.item->isEnabled());
    EXPECT_FALSE(form_.CommandEnabled(p.command));
  }
  // The exit button and the "Beenden" item both reach Hooks.Exit.
  form_.ExitBtn->click();
  form_.Beenden1->trigger();
  EXPECT_EQ(exits_, 2);
}

TEST_F(MainRouterFormTest, ShowAndHideRulesOfTheTrayMenu) {
  // Hidden at start: only "Anzeigen" is offered.
  EXPECT_TRUE(form_.PopupShowit->isEnabled());
  EXPECT_FALSE(form_.PopupMinimize->isEnabled());

  // The show is posted, so Settle must run before checking.
  form_.TrayIconClick();
  Settle();
  EXPECT_TRUE(form_.isVisible());
  EXPECT_FALSE(form_.PopupShowit->isEnabled());
  EXPECT_TRUE(form_.PopupMinimize->isEnabled());
  EXPECT_EQ(first_shows_, 1);

  // A click while shown only brings it to the front.
  form_.TrayIconClick();
  Settle();
  EXPECT_TRUE(form_.isVisible());

  // Minimising from the menu hides at once and plays the "Minimize" event.
  form_.PopupMinimize->trigger();
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(form_.PopupShowit->isEnabled());
  EXPECT_FALSE(form_.PopupMinimize->isEnabled());
  EXPECT_EQ(sound_.events, std::vector<std::string>{"Minimize"});

  form_.PopupShowit->trigger();
  Settle();
  EXPECT_TRUE(form_.isVisible());
  EXPECT_FALSE(form_.PopupShowit->isEnabled());

  // The close box hides into the tray; nothing ends.
  EXPECT_FALSE(form_.close());
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(form_.PopupShowit->isEnabled());
  // The close played the second sound.
  EXPECT_EQ(sound_.events.size(), 2u);
  EXPECT_EQ(exits_, 0);

  form_.TrayIconClick();
  Settle();
  EXPECT_EQ(first_shows_, 1);  // the first show only once
}

TEST_F(MainRouterFormTest, MinimisingHidesIntoTheTray) {
  form_.TrayIconClick();
  Settle();
  // Once the window is shown, minimising hides it into the tray instead.
  form_.showMinimized();
  Settle();
  EXPECT_FALSE(form_.isVisible());
  EXPECT_TRUE(form_.PopupShowit->isEnabled());
  EXPECT_FALSE(form_.PopupMinimize->isEnabled());
  EXPECT_EQ(sound_.events, std::vector<std::string>{"Minimize"});
  form_.TrayIconClick();
  Settle();
  EXPECT_TRUE(form_.IsShown());
}

// The callable now returns false, so the form behaves as if there were no notification area.
class MainRouterFormWithoutTray : public MainRouterFormTest {
 protected:
  MainRouterFormWithoutTray() : MainRouterFormTest(false) {}
};

// Without a tray, Activate shows the window, and closing it minimises instead of hiding or
// exiting.
TEST_F(MainRouterFormWithoutTray, ShowsAtStartAndClosingMinimises) {
  form_.Activate();
  Settle();
  EXPECT_TRUE(form_.isVisible());
  EXPECT_EQ(first_shows_, 1);
  EXPECT_FALSE(form_.close());
  Settle();
  EXPECT_TRUE(form_.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(form_.PopupShowit->isEnabled());
  EXPECT_FALSE(form_.PopupMinimize->isEnabled());
  EXPECT_EQ(exits_, 0);
}

// The name becomes the test name; server_label says whether the label below the grid is shown.
struct LayoutCase {
  const char* name;
  QSize size;
  bool server_label;
};

class MainRouterFormLayout : public MainRouterFormTest,
                             public ::testing::WithParamInterface<LayoutCase> {};

// Geometry follows Panel2: the label's top is panel height minus panel y plus 10; the grid keeps
// GridLeft on both sides and, with the label, ends 14 above it, otherwise GridTop from the panel's
// bottom.
TEST_P(MainRouterFormLayout, GridAndServerLabelFollowThePanel) {
  const LayoutCase& c = GetParam();
  form_.SetServerLabel(c.server_label, "Verbundene Clients: 0");
  form_.TrayIconClick();
  form_.resize(c.size);
  // Settle lets the layout after the resize run before measuring.
  Settle();
  QWidget* panel = form_.Panel2;
  const int label_top = panel->height() - panel->y() + 10;
  EXPECT_EQ(panel->y(), TMainRouterForm::ToolBarHeight);
  EXPECT_EQ(form_.ServerLabel->y(), label_top);
  const QRect grid = form_.Grid->geometry();
  EXPECT_EQ(grid.left(), TMainRouterForm::GridLeft);
  EXPECT_EQ(grid.top(), TMainRouterForm::GridTop);
  EXPECT_EQ(grid.width(), panel->width() - 2 * TMainRouterForm::GridLeft);
  EXPECT_EQ(grid.height(),
            c.server_label ? label_top - 14 : panel->height() - 2 * TMainRouterForm::GridTop);
  EXPECT_EQ(form_.ServerLabel->isVisible(), c.server_label);
}

// Start and a larger size, each with and without the server label.
INSTANTIATE_TEST_SUITE_P(Sizes, MainRouterFormLayout,
                         ::testing::Values(LayoutCase{"Start", {490, 347}, false},
                                           LayoutCase{"StartServing", {490, 347}, true},
                                           LayoutCase{"Wide", {800, 600}, false},
                                           LayoutCase{"WideServing", {800, 600}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainRouterFormTest, RightClickOnTheIPPanelCopiesItsText) {
  form_.SetIPText("---.---.---.---");
  QGuiApplication::clipboard()->setText("before");
  // A left click leaves the clipboard alone; only a right click copies the panel text.
  QTest::mouseClick(form_.CurrIPLabel, Qt::LeftButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");
  QTest::mouseClick(form_.CurrIPLabel, Qt::RightButton);
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "---.---.---.---");
}

// Each setter reaches its panel or the tray icon, and the tray animation toggles both ways.
TEST_F(MainRouterFormTest, ReportsReachThePanelsAndTheTray) {
  form_.SetStateText("Online");
  form_.SetIPText("203.0.113.7");
  form_.SetTrayToolTip("Router ist online: 203.0.113.7");
  form_.SetTrayAnimation(true);
  EXPECT_EQ(form_.OnOfflineLabel->text(), "Online");
  EXPECT_EQ(form_.CurrIPLabel->text(), "203.0.113.7");
  EXPECT_EQ(form_.TrayIcon->toolTip(), "Router ist online: 203.0.113.7");
  EXPECT_TRUE(form_.TrayIcon->Animation());
  form_.SetTrayAnimation(false);
  EXPECT_FALSE(form_.TrayIcon->Animation());
  // Windows-1252 texts arrive as Unicode.
  form_.SetStateText("M\xfc\x64");
  EXPECT_EQ(form_.OnOfflineLabel->text(), QString::fromUtf8("Müd"));
  // The manual update item follows SetManualUpdateEnabled.
  form_.SetManualUpdateEnabled(false);
  EXPECT_FALSE(form_.DynDNSorgUpdatemanuelldurchfhren1->isEnabled());
}

TEST_F(MainRouterFormTest, HelpOpensTheManualBesideTheProgram) {
  // Help opens manual.htm in the program's folder through the launcher.
  form_.HelpBtn->click();
  ASSERT_EQ(launcher_.opened.size(), 1u);
  EXPECT_EQ(launcher_.opened[0], (paths::AppDir() / "manual.htm").string());
  int abouts = 0;
  // The hook is set after construction and is still called, so it is looked up at click time; the
  // button and the "ber1" item each call it once.
  form_.Hooks.About = [&] { ++abouts; };
  form_.AboutBtn->click();
  form_.ber1->trigger();
  EXPECT_EQ(abouts, 2);
}

// A style number and the grid text colour it should produce.
struct StyleCase {
  int style;
  QColor text;
};

class MainRouterFormStyle : public MainRouterFormTest,
                            public ::testing::WithParamInterface<StyleCase> {};

TEST_P(MainRouterFormStyle, TextPanelsTakeTheGridTextColour) {
  // The style is applied before the window is first shown.
  form_.ApplyStyle(GetParam().style);
  form_.TrayIconClick();
  Settle();
  EXPECT_EQ(form_.Grid->TextColor(), GetParam().text);
  for (QLabel* panel : {form_.OnOfflineLabel, form_.CurrIPLabel}) {
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), GetParam().text);
    // Drawn opaque black behind the text, as the window shows it.
    const QImage image = form_.grab().toImage();
    // The grabbed image is in form coordinates, so the panel's inner point is mapped to the form.
    const QPoint corner = panel->mapTo(&form_, QPoint(1, 1));
    EXPECT_EQ(QColor(image.pixel(corner)), QColor(Qt::black)) << panel->objectName().toStdString();
  }
}

// Two styles of each colour, one blue and one green per look family.
INSTANTIATE_TEST_SUITE_P(Styles, MainRouterFormStyle,
                         ::testing::Values(StyleCase{0, QColor(166, 202, 240)},
                                           StyleCase{2, QColor(0, 255, 0)},
                                           StyleCase{3, QColor(166, 202, 240)},
                                           StyleCase{4, QColor(0, 255, 0)}));

}  // namespace
}  // namespace lk
