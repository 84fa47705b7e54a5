// linkkeeper: the desktop tray program.
#include <QApplication>

#include "ui/QtDispatcher.h"
#include "ui/QtMessagePresenter.h"
#include "ui/QuitSignalWatcher.h"
#include "ui/TDesktopApp.h"
#include "ui/TMainRouterForm.h"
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
  int exit_code = 0;
  {
    lk::TDesktopApp desktop(ui);
    lk::QuitSignalWatcher stop_signals([&desktop](int) { desktop.Terminate(); });
    desktop.Start();
    if (!desktop.Terminated()) exit_code = QApplication::exec();
    // Workers waiting on the UI thread are let go before the controller joins them.
    ui.shutdown();
  }
  return exit_code;
}
