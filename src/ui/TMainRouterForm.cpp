/*
 * Builds and runs the main window. The constructor assembles the tool bar with its state panels,
 * the central panel holding the status grid and server label, and the tray icon with its popup
 * menu. User actions from buttons and menu items leave through Hooks, the command ones by way of
 * RunCommand, while the controller drives the display through the IMainView setters. Close,
 * minimise, show and hide events send the window into the tray and keep the Show and Minimise tray
 * items in step with IsShown. The quitting_ flag, set only by Quit, is what lets a close event
 * really close the window.
 */
#include "ui/TMainRouterForm.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "platform/Ansi.h"
#include "platform/IProgramLauncher.h"
#include "platform/ISoundPlayer.h"
#include "platform/Paths.h"
#include "ui/AnsiQt.h"
#include "ui/ColorSchemes.h"
#include "ui/TStringAlignGrid.h"
#include "ui/TTraceWindow.h"
#include "ui/TranslateForm.h"
#include "ui/TrayIconControl.h"
#include "ui/UiResources.h"

namespace lk {
namespace {

// Shown in the state and IP panels until SetStateText or SetIPText first replaces it.
const QString kUnknown = QStringLiteral("????");

// BuildTray reads kCommands[2 + i] for the user-defined menu items, so the three UserDef entries
// must stay at positions 2 to 4 in this order.
constexpr TMainCommand kCommands[] = {TMainCommand::Connect, TMainCommand::Disconnect,
                                      TMainCommand::UserDef1, TMainCommand::UserDef2,
                                      TMainCommand::UserDef3};

// Each panel is a fixed width by 16 pixel label, centred, starting with kUnknown.
QLabel* TextPanel(QWidget* parent, const char* name, int width) {
  auto* label = new QLabel(kUnknown, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setFixedSize(width, 16);
  label->setAlignment(Qt::AlignCenter);
  // Opaque, whatever the style paints behind it.
  label->setAutoFillBackground(true);
  // This white-on-black sheet holds only until ApplyStyle clears it and lets the window's scheme
  // style the panel.
  label->setStyleSheet(QStringLiteral("background: black; color: white;"));
  return label;
}

}  // namespace

// The flags give a title bar with system menu, minimise and close buttons but no maximise button.
// An empty tray_available makes TrayAvailable fall back to Qt's own check.
TMainRouterForm::TMainRouterForm(std::function<bool()> tray_available, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                              Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                              Qt::WindowCloseButtonHint),
      tray_available_(std::move(tray_available)) {
  // Runs before the first SvgIcon lookup below.
  InitUiResources();
  setObjectName(QStringLiteral("MainRouterForm"));
  setWindowTitle(QStringLiteral("LinkKeeper"));
  setWindowIcon(SvgIcon("linkkeeper"));
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);

  // Order matters: UpdateTrayMenu at the end dereferences PopupShowit and PopupMinimize, which
  // only BuildTray creates.
  BuildToolBar();
  BuildPanels();
  BuildTray();

  // Client area 490 x 347; the frame makes the outer minimum 506 x 381.
  setMinimumSize(ClientWidth, ClientHeight);
  // The window is still hidden; the grid and server label get their places from FormResize once
  // Panel2 is resized or the window is shown.
  resize(ClientWidth, ClientHeight);
  // With the window hidden this leaves Show enabled and Minimise disabled.
  UpdateTrayMenu();
}

TMainRouterForm::~TMainRouterForm() {
  // Takes the icon out of the notification area before the window and its children go.
  if (TrayIcon) TrayIcon->hide();
}

// The object name set here is the name the program's language files use for the control; the
// button stays flat until the pointer is over it.
QToolButton* TMainRouterForm::AddButton(const char* name, const char* icon, const QString& hint) {
  auto* button = new QToolButton(ToolBar);
  button->setObjectName(QString::fromLatin1(name));
  button->setIcon(SvgIcon(QString::fromLatin1(icon)));
  button->setToolTip(hint);
  button->setAutoRaise(true);
  ToolBar->addWidget(button);
  return button;
}

void TMainRouterForm::BuildToolBar() {
  ToolBar = new QToolBar(this);
  ToolBar->setObjectName(QStringLiteral("ToolBar"));
  ToolBar->setMovable(false);
  ToolBar->setFloatable(false);
  ToolBar->setFixedHeight(ToolBarHeight);
  ToolBar->setIconSize(QSize(16, 16));
  ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
  addToolBar(Qt::TopToolBarArea, ToolBar);

  ExitBtn = AddButton("ExitBtn", "exit", QStringLiteral("LinkKeeper beenden."));
  CfgBtn = AddButton("CfgBtn", "config", QStringLiteral("Konfiguration öffnen."));

  // Panel3 sits in the tool bar between the configuration button and the command buttons and
  // carries the router state and IP panels.
  Panel3 = new QWidget(ToolBar);
  Panel3->setObjectName(QStringLiteral("Panel3"));
  auto* row = new QHBoxLayout(Panel3);
  row->setContentsMargins(6, 0, 6, 0);
  row->setSpacing(4);
  QFont bold = font();
  bold.setBold(true);
  RouterCaption = new QLabel(QStringLiteral("Router:"), Panel3);
  RouterCaption->setObjectName(QStringLiteral("RouterCaption"));
  RouterCaption->setFont(bold);
  OnOfflineLabel = TextPanel(Panel3, "OnOfflineLabel", 49);
  IPCaption = new QLabel(QStringLiteral("IP:"), Panel3);
  IPCaption->setObjectName(QStringLiteral("IPCaption"));
  IPCaption->setFont(bold);
  CurrIPLabel = TextPanel(Panel3, "CurrIPLabel", 90);
  CurrIPLabel->setToolTip(QStringLiteral("Rechte Maustaste um die IP-Adresse zu kopieren."));
  // Routes mouse presses on the IP panel to eventFilter, where a right click copies its text.
  CurrIPLabel->installEventFilter(this);
  row->addWidget(RouterCaption);
  row->addWidget(OnOfflineLabel);
  row->addSpacing(4);
  row->addWidget(IPCaption);
  row->addWidget(CurrIPLabel);
  ToolBar->addWidget(Panel3);

  // The "\r\n" in the tooltip splits it over two lines.
  ConnectBtn = AddButton("ConnectBtn", "connect",
                         QStringLiteral("Durch Router Verbindung \r\naufbauen lassen."));
  DisconnectBtn = AddButton("DisconnectBtn", "disconnect",
                            QStringLiteral("Durch Router Verbindung \r\ntrennen lassen."));
  // i = 0 gives UserDefBtn1 with icon userdef1 and hint number 1, up to UserDefBtn3.
  for (int i = 0; i < 3; ++i) {
    const std::string name = "UserDefBtn" + std::to_string(i + 1);
    const std::string icon = "userdef" + std::to_string(i + 1);
    UserDefBtn[i] = AddButton(name.c_str(), icon.c_str(),
                              QStringLiteral("Benutzerdefinierte Aktion %1").arg(i + 1));
  }
  ToolBar->addSeparator();
  HelpBtn = AddButton("HelpBtn", "help", QStringLiteral("Hilfe"));
  AboutBtn = AddButton("AboutBtn", "about", QStringLiteral("Über LinkKeeper..."));

  // The commands stay disabled until the first report says what the router offers.
  for (TMainCommand command : kCommands) {
    QToolButton* button = ButtonOf(command);
    button->setEnabled(false);
    // The command is captured by value, so each button reports its own command through
    // Hooks.Command.
    connect(button, &QToolButton::clicked, this, [this, command] { RunCommand(command); });
  }

  // Exit and Config go straight to their hooks; with a hook unset the click does nothing.
  connect(ExitBtn, &QToolButton::clicked, this, [this] {
    if (Hooks.Exit) Hooks.Exit();
  });
  connect(CfgBtn, &QToolButton::clicked, this, [this] {
    if (Hooks.Config) Hooks.Config();
  });
  connect(HelpBtn, &QToolButton::clicked, this, [this] { HelpBtnClick(); });
  connect(AboutBtn, &QToolButton::clicked, this, [this] { AboutBtnClick(); });
}

void TMainRouterForm::BuildPanels() {
  // As central widget, Panel2 takes the client area below the tool bar, and its resize events
  // drive FormResize.
  Panel2 = new QWidget(this);
  Panel2->setObjectName(QStringLiteral("Panel2"));
  Panel2->setAutoFillBackground(true);
  setCentralWidget(Panel2);

  Grid = new TStringAlignGrid(Panel2);
  Grid->setObjectName(QStringLiteral("Grid"));
  // Only the grid's top-left corner is fixed here; its size comes from FormResize.
  Grid->move(GridLeft, GridTop);

  ServerLabel = new QLabel(Panel2);
  ServerLabel->setObjectName(QStringLiteral("ServerLabel"));
  ServerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // Stays hidden until SetServerLabel is called with visible true.
  ServerLabel->setVisible(false);

  // Layout follows Panel2's size, which the main window sets.
  Panel2->installEventFilter(this);

  // Made here so AddTraceLine and SetTraceWindow always have a window to work on, shown or not.
  TraceWindow = new TTraceWindow(this);
}

void TMainRouterForm::BuildTray() {
  TrayPopupMenu = new QMenu(this);
  TrayPopupMenu->setObjectName(QStringLiteral("TrayPopupMenu"));
  // Adds an action with the given object name, wires its triggered signal to the slot and returns
  // it for storing in a member.
  const auto item = [this](const char* name, const QString& text, auto&& slot) {
    QAction* action = TrayPopupMenu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, slot);
    return action;
  };
  // Disabled like their buttons until the first report.
  const auto command_item = [this, &item](const char* name, const QString& text,
                                          TMainCommand command) {
    QAction* action = item(name, text, [this, command] { RunCommand(command); });
    action->setEnabled(false);
    return action;
  };
  // "Anzeigen" behaves like a tray click; "Minimieren" goes the same way as the close box.
  PopupShowit = item("PopupShowit", QStringLiteral("Anzeigen"), [this] { PopupShowitClick(); });
  PopupMinimize =
      item("PopupMinimize", QStringLiteral("Minimieren"), [this] { PopupMinimizeClick(); });
  Konfiguration1 = item("Konfiguration1", QStringLiteral("Konfiguration..."), [this] {
    if (Hooks.Config) Hooks.Config();
  });
  TrayPopupMenu->addSeparator();
  mnuConnect = command_item("mnuConnect", QStringLiteral("Durch Router Verbindung aufbauen lassen"),
                            TMainCommand::Connect);
  mnuDisconnect =
      command_item("mnuDisconnect", QStringLiteral("Durch Router Verbindung trennen lassen"),
                   TMainCommand::Disconnect);
  for (int i = 0; i < 3; ++i) {
    // For i = 0 this picks kCommands[2], UserDef1; i = 2 picks kCommands[4], UserDef3.
    mnuUserDef[i] = command_item(("mnuUserDef" + std::to_string(i + 1)).c_str(),
                                 QStringLiteral("Benutzerdefinierte Aktion %1").arg(i + 1),
                                 kCommands[2 + i]);  // after Connect and Disconnect
  }
  TrayPopupMenu->addSeparator();
  // Starts enabled; SetManualUpdateEnabled switches it later.
  DynDNSorgUpdatemanuelldurchfhren1 =
      item("DynDNSorgUpdatemanuelldurchfhren1",
           QStringLiteral("DynDNS.org Update manuell durchführen"), [this] {
             if (Hooks.ManualUpdate) Hooks.ManualUpdate();
           });
  TrayPopupMenu->addSeparator();
  ber1 = item("ber1", QStringLiteral("Über..."), [this] { AboutBtnClick(); });
  Beenden1 = item("Beenden1", QStringLiteral("Beenden"), [this] {
    if (Hooks.Exit) Hooks.Exit();
  });
  // Gives the controller a chance to update the menu before it appears.
  connect(TrayPopupMenu, &QMenu::aboutToShow, this, [this] {
    if (Hooks.TrayMenuPopup) Hooks.TrayMenuPopup();
  });

  TrayIcon = new TrayIconControl(this);
  TrayIcon->setObjectName(QStringLiteral("TrayIcon"));
  TrayIcon->setToolTip(QStringLiteral("Router ist offline"));
  TrayIcon->setContextMenu(TrayPopupMenu);
  // Only a Trigger activation opens the window; the context menu is opened by the tray icon itself
  // through setContextMenu.
  connect(TrayIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
    if (r == QSystemTrayIcon::Trigger) TrayIconClick();
  });
}

void TMainRouterForm::Activate() {
  TrayIcon->show();
  if (!TrayAvailable()) RestoreWindow();
}

bool TMainRouterForm::TrayAvailable() const {
  // With no function given, Qt is asked on every call, so a notification area appearing or
  // vanishing later is noticed.
  return tray_available_ ? tray_available_() : QSystemTrayIcon::isSystemTrayAvailable();
}

// The scheme is applied to both the window and the tray menu, which is a separate top-level
// widget.
void TMainRouterForm::ApplyStyle(int program_style) {
  program_style_ = program_style;
  const TColorScheme scheme = ColorSchemes::ApplyStyle(program_style, {this, TrayPopupMenu});
  // The text panels take the grid's text colour (the window's sheet styles them; their own
  // sheet would win, so it goes).
  OnOfflineLabel->setStyleSheet({});
  CurrIPLabel->setStyleSheet({});
  Grid->SetTextColor(scheme.GridTextColor);
}

// --- IMainView -----------------------------------------------------------------------

void TMainRouterForm::SetStateText(const std::string& text) {
  // The controller's texts are narrow strings and are converted for display here.
  OnOfflineLabel->setText(AnsiToQt(text));
}

void TMainRouterForm::SetIPText(const std::string& text) { CurrIPLabel->setText(AnsiToQt(text)); }

QToolButton* TMainRouterForm::ButtonOf(TMainCommand command) const {
  switch (command) {
    case TMainCommand::Connect:
      return ConnectBtn;
    case TMainCommand::Disconnect:
      return DisconnectBtn;
    case TMainCommand::UserDef1:
      return UserDefBtn[0];
    case TMainCommand::UserDef2:
      return UserDefBtn[1];
    case TMainCommand::UserDef3:
      return UserDefBtn[2];
  }
  // A value outside the listed commands falls back to ConnectBtn, so callers never get a null
  // button.
  return ConnectBtn;
}

QAction* TMainRouterForm::MenuItemOf(TMainCommand command) const {
  switch (command) {
    case TMainCommand::Connect:
      return mnuConnect;
    case TMainCommand::Disconnect:
      return mnuDisconnect;
    case TMainCommand::UserDef1:
      return mnuUserDef[0];
    case TMainCommand::UserDef2:
      return mnuUserDef[1];
    case TMainCommand::UserDef3:
      return mnuUserDef[2];
  }
  return mnuConnect;
}

// Keeps the tool-bar button and its tray menu item in the same state.
void TMainRouterForm::SetCommandEnabled(TMainCommand command, bool enabled) {
  ButtonOf(command)->setEnabled(enabled);
  MenuItemOf(command)->setEnabled(enabled);
}

// Reads only the button, which SetCommandEnabled always sets together with its menu item.
bool TMainRouterForm::CommandEnabled(TMainCommand command) const {
  // The button's own state, whether or not the window around it is enabled.
  return ButtonOf(command)->isEnabledTo(ToolBar);
}

void TMainRouterForm::RunCommand(TMainCommand command) {
  if (Hooks.Command) Hooks.Command(command);
}

void TMainRouterForm::SetTrayToolTip(const std::string& text) {
  TrayIcon->setToolTip(AnsiToQt(text));
}

void TMainRouterForm::SetTrayAnimation(bool on) { TrayIcon->SetAnimation(on); }

// The label's visibility changes the grid's height, so the layout is redone at once.
void TMainRouterForm::SetServerLabel(bool visible, const std::string& text) {
  ServerLabel->setText(AnsiToQt(text));
  ServerLabel->setVisible(visible);
  FormResize();
}

void TMainRouterForm::SetManualUpdateEnabled(bool enabled) {
  DynDNSorgUpdatemanuelldurchfhren1->setEnabled(enabled);
}

// Column 1 is refitted to the new rows' contents after each update.
void TMainRouterForm::ShowGrid(const std::vector<TGridRow>& rows) {
  Grid->SetRows(rows);
  Grid->AutoSizeCol(1);
}

void TMainRouterForm::FitGridColumn() { Grid->AutoSizeCol(1); }

void TMainRouterForm::AddTraceLine(const std::string& line) { TraceWindow->AddLine(line); }

// The close rule is set before showing, so it is already in force when the trace window appears.
void TMainRouterForm::SetTraceWindow(bool shown, bool closable) {
  TraceWindow->SetCloseAllowed(closable);
  if (shown) {
    TraceWindow->ShowWindow();
  } else {
    TraceWindow->hide();
  }
}

bool TMainRouterForm::TraceWindowVisible() const { return TraceWindow->IsShown(); }

void TMainRouterForm::ApplyLanguage() {
  if (localization_) {
    TranslateForm(this, *localization_);
    TranslateForm(TraceWindow, *localization_);
  }
  // Set after translating, so the title stays "LinkKeeper" whatever the language files hold.
  setWindowTitle(QStringLiteral("LinkKeeper"));
}

void TMainRouterForm::Quit() {
  // Set first: from here closeEvent accepts and changeEvent no longer plays the sound or hides to
  // the tray.
  quitting_ = true;
  TrayIcon->SetAnimation(false);
  TrayIcon->hide();
  // Queued, so a quit asked for before the event loop runs is not lost.
  QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

// --- the window's own behaviour --------------------------------------------------------

void TMainRouterForm::FormResize() {
  // FormResize can be reached through events and setters; it does nothing while any of the three
  // is missing.
  if (!Panel2 || !Grid || !ServerLabel) return;
  const int panel_top = Panel2->y();
  const int panel_height = Panel2->height();
  // Example: with Panel2 at y 30, 490 wide and 317 high, label_top is 317 - 30 + 10 = 297; a
  // visible label gives the grid 297 - 14 = 283 pixels, a hidden one 317 - 2 * 8 = 301, and the
  // width is 490 - 16 = 474.
  const int label_top = panel_height - panel_top + 10;
  ServerLabel->setGeometry(GridLeft, label_top, std::max(0, Panel2->width() - 2 * GridLeft),
                           ServerLabel->sizeHint().height());
  const int grid_height =
      ServerLabel->isVisibleTo(Panel2) ? label_top - 14 : panel_height - 2 * Grid->y();
  const int grid_width = Panel2->width() - 2 * Grid->x();
  // The max(0, ...) guards keep a very small window from producing negative sizes.
  Grid->setGeometry(Grid->x(), Grid->y(), std::max(0, grid_width), std::max(0, grid_height));
  Grid->AutoSizeCol(1);
}

bool TMainRouterForm::IsShown() const { return isVisible() && !isMinimized(); }

// An already visible window is only brought to the front; a hidden or minimised one is restored.
void TMainRouterForm::TrayIconClick() {
  if (IsShown()) {
    raise();
    activateWindow();
    return;
  }
  RestoreWindow();
}

// showNormal undoes a minimise as well as a hide; UpdateTrayMenu then sets both tray items from
// the new state.
void TMainRouterForm::RestoreWindow() {
  PopupShowit->setEnabled(false);
  showNormal();
  raise();
  activateWindow();
  UpdateTrayMenu();
}

void TMainRouterForm::HideToTray() {
  // The sound plays whether the window is hidden or only minimised.
  PlayMinimizeSound();
  if (TrayAvailable()) {
    hide();
  } else {
    // Without a notification area the window is minimised instead of hidden, so it can still be
    // reached.
    showMinimized();
  }
  UpdateTrayMenu();
}

void TMainRouterForm::PlayMinimizeSound() {
  // With no player set, minimising stays silent.
  if (sound_) sound_->PlayEvent("Minimize");
}

void TMainRouterForm::HelpBtnClick() {
  // A missing file or opener fails silently.
  if (launcher_) launcher_->Open(ansi::FromPath(paths::AppDir() / "manual.htm"));
}

void TMainRouterForm::AboutBtnClick() {
  if (Hooks.About) Hooks.About();
}

// Exactly one of Show and Minimise is enabled: Show while the window is hidden or minimised,
// Minimise while it is shown.
void TMainRouterForm::UpdateTrayMenu() {
  const bool shown = IsShown();
  PopupShowit->setEnabled(!shown);
  PopupMinimize->setEnabled(shown);
}

void TMainRouterForm::closeEvent(QCloseEvent* event) {
  // Only during Quit is the close let through to the base window.
  if (quitting_) {
    event->accept();
    return;
  }
  // The close box only hides the window; the program goes on polling.
  event->ignore();
  HideToTray();
}

void TMainRouterForm::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  // Skipped during Quit, so shutting down neither plays the sound nor hides the window.
  if (isMinimized() && !quitting_) {
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // Only the step into the minimised state counts; another state change while already minimised
    // plays nothing.
    if (!(change->oldState() & Qt::WindowMinimized)) {
      PlayMinimizeSound();
      // Hiding inside the state change confuses some window managers: do it right after.
      if (TrayAvailable())
        QTimer::singleShot(0, this, [this] {
          // Checked again because the window may have been restored before the timer fired.
          if (isMinimized()) hide();
        });
    }
  }
  // Runs on every state change, restores included, so the tray items follow the window.
  UpdateTrayMenu();
}

void TMainRouterForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  UpdateTrayMenu();
  FormResize();
  // first_show_done_ makes Hooks.FirstShow fire once for the form's lifetime, not on every show
  // from the tray.
  if (!first_show_done_) {
    first_show_done_ = true;
    // After the window is on the screen: the first show may ask a question.
    QTimer::singleShot(0, this, [this] {
      if (Hooks.FirstShow) Hooks.FirstShow();
    });
  }
}

// A hide from any source, also from outside this class, updates the tray items.
void TMainRouterForm::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  UpdateTrayMenu();
}

bool TMainRouterForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == Panel2 && event->type() == QEvent::Resize) {
    FormResize();
  } else if (watched == CurrIPLabel && event->type() == QEvent::MouseButtonPress) {
    // CurrIPLabelMouseDown: the right button copies the IP panel's text.
    if (static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
      QGuiApplication::clipboard()->setText(CurrIPLabel->text());
      // The beep confirms the copy; returning true keeps the press from reaching the label.
      QApplication::beep();
      return true;
    }
  }
  // All other events and watched objects go on to the base handling.
  return QMainWindow::eventFilter(watched, event);
}

}  // namespace lk
