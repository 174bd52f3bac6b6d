// "/parallel" reaches the shared application from the desktop program as well.
#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>

namespace {

// Starts the real program on a machine file with two drives and judges it from outside, by its
// exit code and its log.
TEST(DesktopParallelRun, ASilentRunUpdatesBothDrivesAndLogsThemNumberedOneAndTwo) {
  QTemporaryDir directory;
  ASSERT_TRUE(directory.isValid());
  const QString machine = directory.filePath(QStringLiteral("two.json"));
  QFile file(machine);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"drives": [
    {"number": 0, "model": "Varnex QX211 SATA 256GB", "serial": "SN0", "firmware": "N1550X07", "sectors": 500118192,
     "form_factor": 3, "scsi": {"port": 0, "bus": 0}},
    {"number": 1, "model": "Varnex QX211 SATA 256GB", "serial": "SN1", "firmware": "N1550X07", "sectors": 500118192,
     "form_factor": 3, "scsi": {"port": 0, "bus": 1}}]})");
  // Closing writes out what is still buffered, so the program started below finds the complete
  // file.
  file.close();
  const QString log = directory.filePath(QStringLiteral("VARNEX.txt"));

  QProcess process;
  process.start(QStringLiteral(FLOX_GUI_BINARY),
                {QStringLiteral("--simulate=") + machine, QStringLiteral("/log=") + log, QStringLiteral("/parallel"),
                 QStringLiteral("/s")});
  // Minus one waits without a time limit.
  ASSERT_TRUE(process.waitForFinished(-1));
  EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();

  QFile written(log);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  const QByteArray text = written.readAll();
  // Drives updated in parallel may finish in either order, so the numbers are matched only up to
  // SN and the two serials are looked for separately. Log numbers start at 1 although the drives
  // are 0 and 1.
  EXPECT_TRUE(text.contains(" #1, SN")) << text.toStdString();
  EXPECT_TRUE(text.contains(" #2, SN")) << text.toStdString();
  EXPECT_TRUE(text.contains(", SN0, ") && text.contains(", SN1, ")) << text.toStdString();
}

}  // namespace
