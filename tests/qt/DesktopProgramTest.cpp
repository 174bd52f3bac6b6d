// The flox-gui program itself, started as a script would start it.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

#include <filesystem>

namespace {

// The environment of a remote shell: no display, no platform chosen.
QProcessEnvironment WithoutDisplay() {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    environment.remove(QString::fromLatin1(name));
  }
  return environment;
}

struct Finished {
  int exitCode = -1;
  QByteArray output;
  QByteArray errors;
};

Finished RunGui(const QStringList& arguments) {
  QProcess process;
  process.setProcessEnvironment(WithoutDisplay());
  process.start(QStringLiteral(FLOX_GUI_BINARY), arguments);
  process.waitForFinished(-1);
  return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, process.readAllStandardOutput(),
          process.readAllStandardError()};
}

TEST(DesktopProgram, ASilentRunNeedsNoDisplayAndEndsWith3000WhenOneDriveFails) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString machine = directory.filePath(QStringLiteral("demo.json"));
  std::filesystem::copy_file(FLOX_DEMO_MACHINE, machine.toStdString());
  const Finished run = RunGui({QStringLiteral("--simulate=") + machine, QStringLiteral("--fast"),
                               QStringLiteral("/log=") + directory.filePath("VARNEX.txt"), QStringLiteral("/s")});
  EXPECT_EQ(run.exitCode, 3000 % 256);
  EXPECT_TRUE(run.output.isEmpty());
}

// Qt would abort the process; the program says why in one line and ends before it sets up
// any machine.
TEST(DesktopProgram, AnInteractiveRunWithoutADisplaySaysSoAndEndsWithOne) {
  const Finished run = RunGui({});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.isEmpty());
  EXPECT_TRUE(run.errors.startsWith("flox-gui: no display")) << run.errors.toStdString();
  EXPECT_TRUE(run.errors.contains("/s"));
  EXPECT_EQ(run.errors.count('\n'), 1);
}

TEST(DesktopProgram, HelpNeedsNoDisplayAndNamesTheScreenshotOption) {
  const Finished run = RunGui({QStringLiteral("--help")});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.output.contains("--screenshots=DIR"));
  EXPECT_TRUE(run.output.contains("/s"));
}

// A silent run shows nothing: a machine "file" that is a folder or an endless device ends
// it with 1 and the reason in the log; a log it cannot write is said on the error stream,
// and a run that recorded nothing ends with 4.
TEST(DesktopProgram, ASilentRunRefusesAFolderOrDeviceAsItsMachineAndReportsALostLog) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString log = directory.filePath(QStringLiteral("VARNEX.txt"));
  for (const QString& input : {directory.path(), QStringLiteral("/dev/zero")}) {
    const Finished run =
        RunGui({QStringLiteral("--simulate=") + input, QStringLiteral("/log=") + log, QStringLiteral("/s")});
    EXPECT_EQ(run.exitCode, 1) << input.toStdString();
    // Qt may speak for itself on the error stream; the program says nothing.
    EXPECT_FALSE(run.errors.contains("regular file")) << run.errors.toStdString();
    QFile file(log);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains((input + QStringLiteral(": is not a regular file")).toUtf8()));
  }

  const QString machine = directory.filePath(QStringLiteral("demo.json"));
  std::filesystem::copy_file(FLOX_DEMO_MACHINE, machine.toStdString());
  const QString nowhere = directory.filePath(QStringLiteral("missing/VARNEX.txt"));
  const Finished lost = RunGui({QStringLiteral("--simulate=") + machine, QStringLiteral("--fast"),
                                QStringLiteral("/log=") + nowhere, QStringLiteral("/s")});
  EXPECT_EQ(lost.exitCode, 4);
  EXPECT_TRUE(lost.errors.contains(("the log file " + nowhere + " could not be written").toUtf8()))
      << lost.errors.toStdString();
}

// A silent check needs no display and says it only through the exit code: a history
// without any update of this computer's drives leaves nothing to verify (7).
TEST(DesktopProgram, ASilentVerifyPrintsNothingAndEndsWithItsCode) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString machine = directory.filePath(QStringLiteral("demo.json"));
  std::filesystem::copy_file(FLOX_DEMO_MACHINE, machine.toStdString());
  const Finished run =
      RunGui({QStringLiteral("/s"), QStringLiteral("--verify"), QStringLiteral("--simulate=") + machine,
              QStringLiteral("/log=") + directory.filePath("VARNEX.txt"),
              QStringLiteral("--history-file=") + directory.filePath("history.jsonl")});
  EXPECT_EQ(run.exitCode, 7);
  EXPECT_TRUE(run.output.isEmpty());
  // Qt may speak for itself on the error stream; the program says nothing.
  EXPECT_FALSE(run.errors.contains("flox-gui")) << run.errors.toStdString();
}

}  // namespace
