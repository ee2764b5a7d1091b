// The terrain programs as they start: an exception escaping a handler of the main form (a queued
// call connected without the guard) becomes the program's error box, and the program goes on.
// Each program is started with the probe of platform/ui/testing/escape_probe.cpp loaded into it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <filesystem>
#include <fstream>

#include "platform/base/testing/tempdir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(TerrainPrograms, AnExceptionEscapingAFormHandlerBecomesTheErrorBoxAndTheProgramGoesOn) {
  testsupport::TempDir temp{"terrain_programs_"};
  const fs::path settings = temp.path() / "gis.ini";
  std::ofstream(settings) << "workdir=" << temp.folder() << "\n";
  const struct {
    const char* program;
    const char* form;
  } programs[] = {
      {"solarrad", "terrain::TfrmSol"},         {"topocorr", "terrain::TfrmTpg"},
      {"radarrain", "terrain::TfrmRdr"},        {"channeldeepen", "terrain::TfrmAltPrf"},
      {"pointshift", "terrain::TfrmPntRps"},    {"mainstream", "terrain::TFrmRvrPrc"},
      {"stationprep", "hydrocycle::TfrmClSPrp"},
  };
  for (const auto& p : programs) {
    SCOPED_TRACE(p.program);
    const fs::path program = fs::path(SUITE_BINARY_DIR) / "bin" / p.program;
    ASSERT_TRUE(fs::exists(program)) << program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LD_PRELOAD", ESCAPE_PROBE);
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HYDRO_GIS_SETTINGS", QString::fromStdString(settings.string()));
    env.insert("HOME", QString::fromStdString(temp.path().string()));
    QProcess run;
    run.setProcessEnvironment(env);
    run.setProcessChannelMode(QProcess::SeparateChannels);
    run.start(QString::fromStdString(program.string()), {});
    ASSERT_TRUE(run.waitForStarted());
    // A program that lets the exception through ends at once; one that shows it ends when the
    // probe has seen a later call run.
    if (!run.waitForFinished(120000)) {
      run.kill();
      run.waitForFinished();
      ADD_FAILURE() << "the program did not end";
      continue;
    }
    const QString out = QString::fromUtf8(run.readAllStandardOutput());
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_TRUE(lines.contains(QStringLiteral("FORM ") + QLatin1String(p.form))) << out.toStdString();
    const auto box = lines.indexOf(QStringLiteral("BOX Falla de prueba fuera de un manejador protegido."));
    EXPECT_GE(box, 0) << out.toStdString() << QString::fromUtf8(run.readAllStandardError()).toStdString();
    EXPECT_GT(lines.indexOf(QStringLiteral("AFTER")), box) << out.toStdString();
    EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(run.exitCode(), 42);
  }
}

}  // namespace
