// "/s": the window exists but never appears, no message box, and the exit code tells.
#include <QtCore/QEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <fstream>
#include <iterator>

#include "app/DialogTemplates.h"
#include "qt/GuiFixture.h"

namespace flox::testing {
namespace {

// Counts every window that is shown while it lives.
class ShownWindows final : public QObject {
 public:
  ShownWindows() { qApp->installEventFilter(this); }
  ~ShownWindows() override { qApp->removeEventFilter(this); }
  int count = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::Show && widget != nullptr && widget->isWindow()) ++count;
    return false;
  }
};

class DesktopSilentRun : public GuiTest {};

TEST_F(DesktopSilentRun, ASilentRunUpdatesEverySupportedDriveWithoutShowingAnyWindow) {
  ShownWindows shown;
  EXPECT_EQ(Run({L"/s"}), 3000);  // four drives updated, one refused
  EXPECT_EQ(shown.count, 0);
  EXPECT_EQ(user.agreementsShown, 0);
  EXPECT_EQ(user.mainWindowsShown, 0);
  EXPECT_TRUE(user.messages.empty());
  EXPECT_EQ(Machine().Drive(0)->firmwareRevision(), "N1550X08");
  EXPECT_EQ(Machine().Drive(5)->firmwareRevision(), "N1550X07");
}

TEST_F(DesktopSilentRun, TheReportOfTheDesktopProgramGivesItsExitCode) {
  const std::filesystem::path report = log.path().parent_path() / "report.json";
  EXPECT_EQ(Run({L"/s", L"/report=" + report.wstring()}), 3000);
  std::ifstream in(report);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\"exit_code\": 3000"), std::string::npos) << text;
}

}  // namespace
}  // namespace flox::testing
