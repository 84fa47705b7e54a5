// linkkeeper: the desktop tray program.
#include <QApplication>

#include "desktop/TCommandLineOptions.h"
#include "desktop/TSingleInstance.h"
#include "ui/QtDispatcher.h"
#include "ui/QtMessagePresenter.h"
#include "ui/QuitSignalWatcher.h"
#include "ui/TDesktopApp.h"
#include "ui/UiResources.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("LinkKeeper"));
  QApplication::setApplicationDisplayName(QStringLiteral("LinkKeeper"));
  // The window hides into the tray; closing a dialog while it is hidden must not end us.
  QApplication::setQuitOnLastWindowClosed(false);
  lk::InitUiResources();
  QApplication::setWindowIcon(lk::SvgIcon(QStringLiteral("linkkeeper")));

  lk::QtDispatcher ui;
  lk::QtMessagePresenter presenter;
  // After QApplication, which has taken its own options out of argv.
  const lk::TCommandLineOptions options = lk::TCommandLineOptions::Parse(argc, argv);
  lk::TSingleInstance instance;
  lk::TDesktopApp::LoadStartupMessages();
  // A second start ends before the window exists: making it would load the settings,
  // start polling or open the first-start dialog in a program that is about to end.
  if (instance.CheckSecondStart(options)) return 0;

  int exit_code = 0;
  {
    lk::TDesktopApp desktop(ui, options);
    lk::QuitSignalWatcher stop_signals([&desktop](int) { desktop.Terminate(); });
    desktop.Start();
    if (!desktop.Terminated()) {
      instance.StartListening(ui, [&desktop] { desktop.RestoreWindow(); });
      exit_code = QApplication::exec();
    }
    // Workers waiting on the UI thread are let go before the controller joins them;
    // a restore request that comes in now is dropped.
    ui.shutdown();
  }
  return exit_code;
}
