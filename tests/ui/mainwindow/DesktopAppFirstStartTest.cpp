// The desktop program's first start: no settings file yet, so Start opens the
// configuration dialog with the first router model chosen; after OK that router is polled.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>
#include <vector>

#include "DesktopAppFixture.h"
#include "engine/TLinkKeeper.h"
#include "platform/Registry.h"
#include "shell/TMainController.h"
#include "ui/QtDispatcher.h"
#include "ui/TCfgDlg.h"
#include "ui/TDesktopApp.h"
#include "ui/TMainRouterForm.h"

namespace lk::test {
namespace {

struct DialogSeen {
  bool found = false;
  QString router;
  int router_count = 0;
};

// Waits (bounded) for the modal configuration dialog, notes its router choice, points it
// at address and presses OK.
void AnswerConfigDialog(DialogSeen& seen, const QString& address) {
  auto* timer = new QTimer;
  auto* tries = new int(0);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, tries, &seen, address] {
    auto* dialog = qobject_cast<TCfgDlg*>(QApplication::activeModalWidget());
    if (dialog == nullptr && ++*tries < 1000) return;
    timer->stop();
    timer->deleteLater();
    delete tries;
    if (dialog == nullptr) return;  // Start then runs on; the test reports it
    seen.found = true;
    auto* routers = dialog->findChild<QComboBox*>(QStringLiteral("RoutersCB"));
    if (routers != nullptr) {
      seen.router = routers->currentText();
      seen.router_count = routers->count();
    }
    // The test's router instead of the model's default address.
    if (auto* ip = dialog->findChild<QLineEdit*>(QStringLiteral("IPEdit"))) ip->setText(address);
    if (auto* user = dialog->findChild<QLineEdit*>(QStringLiteral("UsernameEdit"))) {
      user->setText(QStringLiteral("admin"));
    }
    if (auto* ok = dialog->findChild<QPushButton*>(QStringLiteral("OKBtn"))) {
      ok->click();
    } else {
      dialog->reject();
    }
  });
  timer->start();
}

class DesktopAppFirstStart : public DesktopAppFixture {};

TEST_F(DesktopAppFirstStart, OpensTheDialogWithTheFirstRouterAndPollsItAfterOk) {
  ASSERT_TRUE(std::filesystem::exists(std::filesystem::path(bin_dir_) / "Routers.dat"));
  ASSERT_FALSE(std::filesystem::exists(Registry::DefaultFile()));

  QtDispatcher ui;
  {
    TDesktopApp app(ui, {}, bin_dir_);
    DialogSeen seen;
    AnswerConfigDialog(seen, QString::fromStdString(router_.Address()));
    app.Start();

    ASSERT_TRUE(seen.found) << "Start did not open the configuration dialog";
    TLinkKeeper* engine = app.Controller().Engine();
    ASSERT_NE(engine, nullptr);
    const std::vector<std::string> names = engine->Routers().Names();
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(seen.router_count, static_cast<int>(names.size()));
    EXPECT_EQ(seen.router.toStdString(), names.front());

    EXPECT_EQ(app.Controller().Config().RouterName, names.front());
    EXPECT_EQ(engine->RouterIndex(), 0);
    EXPECT_TRUE(engine->Active());
    EXPECT_TRUE(boxes_.boxes.empty());
    // The choice is stored, and the router is asked for its status.
    EXPECT_TRUE(std::filesystem::exists(Registry::DefaultFile()));
    EXPECT_TRUE(router_.WaitForRequests(1));
    ui.shutdown();
  }
}

}  // namespace
}  // namespace lk::test
