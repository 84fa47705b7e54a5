// The main window's placement: taken from the settings at start-up, saved at the end.
#include <gtest/gtest.h>

#include <ostream>

#include "DesktopAppFixture.h"
#include "platform/Registry.h"
#include "shell/LinkKeeperConfig.h"
#include "shell/TTheRegIniFile.h"
#include "ui/QtDispatcher.h"
#include "ui/TDesktopApp.h"
#include "ui/TMainRouterForm.h"

namespace lk::test {
namespace {

// Fields in the order ReadPlacement reads them; the defaulted == lets EXPECT_EQ compare whole
// placements.
struct Placement {
  int ShowCmd, Left, Top, Width, Height, Monitor;
  bool operator==(const Placement&) const = default;
};

// Prints a placement readably when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Placement& p) {
  return os << "ShowCmd " << p.ShowCmd << " at " << p.Left << "," << p.Top << " size " << p.Width
            << "x" << p.Height << " monitor " << p.Monitor;
}

// Writer and reader must select the same area and section to meet in the settings file.
void PointAtPlacement(TTheRegIniFile& store) {
  store.Area = kSettingsPath;
  store.Section = "WindowPosition";
}

Placement ReadPlacement() {
  Registry registry(Registry::DefaultFile());
  TTheRegIniFile store(registry);
  PointAtPlacement(store);
  // -1 marks a key that was not found.
  return {store.ReadInteger("ShowCmd", -1), store.ReadInteger("Left", -1),
          store.ReadInteger("Top", -1),     store.ReadInteger("Width", -1),
          store.ReadInteger("Height", -1),  store.ReadInteger("Monitor", -1)};
}

class DesktopAppPlacement : public DesktopAppFixture {};

TEST_F(DesktopAppPlacement, WindowStartsWhereItWasAndIsSavedAtTheEnd) {
  WriteRouterSettings();
  {
    Registry registry(Registry::DefaultFile());
    TTheRegIniFile store(registry);
    PointAtPlacement(store);
    store.WriteInteger("ShowCmd", 0);
    store.WriteInteger("Left", 30);
    store.WriteInteger("Top", 40);
    store.WriteInteger("Width", 600);
    store.WriteInteger("Height", 400);
    store.WriteInteger("Monitor", 0);
  }

  QtDispatcher ui;
  {
    TDesktopApp app(ui, {}, bin_dir_);
    app.Start();
    TMainRouterForm& form = app.Form();
    EXPECT_EQ(form.pos(), QPoint(30, 40));
    EXPECT_EQ(form.size(), QSize(600, 400));
    // The new place differs from the stored one, so the check after the block shows it was saved.
    form.move(50, 60);
    form.resize(520, 380);
    ui.shutdown();
  }
  // Read once the app has been destroyed at the end of the block.
  EXPECT_EQ(ReadPlacement(), (Placement{0, 50, 60, 520, 380, 0}));
  EXPECT_TRUE(boxes_.boxes.empty());
}

}  // namespace
}  // namespace lk::test
