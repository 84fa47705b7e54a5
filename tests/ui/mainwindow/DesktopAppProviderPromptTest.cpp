// The provider's login prompt of the desktop program speaks the language of the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTimer>
#include <string>

#include "DesktopAppFixture.h"
#include "engine/IProviderLoginPrompt.h"
#include "shell/TMainController.h"
#include "ui/QtDispatcher.h"
#include "ui/TDesktopApp.h"
#include "ui/TProvAuthDlg.h"

namespace lk::test {
namespace {

class DesktopAppProviderPrompt : public DesktopAppFixture {};

// The settings name English as the language, so the prompt must show English texts.
TEST_F(DesktopAppProviderPrompt, AsksInTheLanguageOfTheSettings) {
  {
    Registry registry(Registry::DefaultFile());
    TTheRegIniFile store(registry);
    TLinkKeeperCfg cfg = DefaultConfig(NowAsDayNumber());
    cfg.RouterName = "LinkKeeper Demo Router";
    cfg.RouterIP = router_.Address();
    cfg.Language = "English";
    SaveConfig(store, SecretKeys::Load(), cfg);
    // 0 confirms the settings were saved before the app starts.
    ASSERT_EQ(store.ErrorCode(), 0);
  }
  QtDispatcher ui;
  {
    TDesktopApp app(ui, {}, bin_dir_);
    app.Start();
    ASSERT_NE(app.Controller().ProviderPrompt, nullptr);

    QString title, user_label;
    // Ask shows a modal dialog; this zero-delay timer runs inside its event loop, reads the texts
    // and rejects it. An ASSERT failing here only leaves the lambda.
    QTimer::singleShot(0, [&] {
      auto* dialog = qobject_cast<TProvAuthDlg*>(QApplication::activeModalWidget());
      ASSERT_NE(dialog, nullptr);
      title = dialog->windowTitle();
      if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("UserNameLabel"))) {
        user_label = label->text();
      }
      dialog->reject();
    });
    std::string user = "u", password = "p";
    bool remember = true;
    // A rejected prompt makes Ask return false and leaves the user text unchanged.
    EXPECT_FALSE(app.Controller().ProviderPrompt->Ask(user, password, remember));
    EXPECT_EQ(title.toStdString(), "Authentication required");
    EXPECT_EQ(user_label.toStdString(), "User name:");
    EXPECT_EQ(user, "u");
    EXPECT_TRUE(boxes_.boxes.empty());
    ui.shutdown();
  }
}

}  // namespace
}  // namespace lk::test
