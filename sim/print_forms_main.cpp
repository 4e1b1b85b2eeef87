// quendal-print-forms: the five paper forms of a demo guest as PDF files, for review.
//
//   quendal-print-forms FOLDER [--dpi N]
//
// Writes into FOLDER, through the console's own form procedures and page printers:
// 1-einlassbestaetigung.pdf (admission confirmation), 2-versicherung.pdf (player-protection
// declaration), 3-spielersperre.pdf (ban application), 4-hausverbot.pdf (house-ban form) and
// 5-datenblatt.pdf (data-capture sheet of the new-guest form). --dpi gives the printer's
// resolution (default 600); the pages look the same at every resolution. Runs on a
// temporary data root and never reaches a printer.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>

#include "platform/fingerprint.h"
#include "registration/gastneu.h"
#include "startup/cmain.h"
#include "startup/forms.h"

namespace {

int usage(const char* why) {
  std::fprintf(stderr, "quendal-print-forms: %s\nusage: quendal-print-forms FOLDER [--dpi N]\n",
               why);
  return 2;
}

// The demo guest, as the console shows a found guest (GuestRecord indexes).
guest::GuestFields demoGuest() {
  guest::GuestFields g;
  g[1] = QStringLiteral("Müller-Lüdenscheidt");
  g[2] = QStringLiteral("Hans Jürgen");
  g[3] = QStringLiteral("Weiß");
  g[4] = QStringLiteral("Hansi");
  g[5] = QStringLiteral("07.03.1961");
  g[6] = QStringLiteral("Gießen");
  g[7] = QStringLiteral("35390");
  g[8] = QStringLiteral("Gießen");
  g[9] = QStringLiteral("Seltersweg");
  g[10] = QStringLiteral("0641 123456");
  g[11] = QStringLiteral("12a");
  return g;
}

}  // namespace

int main(int argc, char** argv) {
  // The console it fills may start the fingerprint readers.
  platform::fingerprint::prepareEventLoop();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QUENDAL_LOOPBACK_ONLY", "1");
  QApplication app(argc, argv);

  QString folder;
  const QStringList args = QCoreApplication::arguments().mid(1);
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--dpi") && i + 1 < args.size())
      qputenv("QUENDAL_PRINT_DPI", args[++i].toLatin1());
    else if (folder.isEmpty() && !args[i].startsWith(QLatin1String("--")))
      folder = args[i];
    else
      return usage("unknown argument");
  }
  if (folder.isEmpty()) return usage("no folder given");
  const QDir out(folder);
  if (!out.mkpath(QStringLiteral("."))) return usage("cannot create the folder");
  QTemporaryDir root;
  if (!root.isValid()) return usage("no temporary data root");
  qputenv("QUENDAL_ROOT", root.path().toLocal8Bit());
  const auto into = [&](const char* file) {
    qputenv("QUENDAL_PRINT_PDF", out.absoluteFilePath(QLatin1String(file)).toLocal8Bit());
  };

  cMain& console = cMain::instance();
  console.NP->setText(QStringLiteral("Anna Berger"));
  console.HalleName->setText(QStringLiteral("Spielhalle Am Seltersweg"));
  const guest::GuestFields guest = demoGuest();
  console.setRecordFields(guest);

  into("1-einlassbestaetigung.pdf");
  console.FormCorona();
  console.PrintFormCorona();
  into("2-versicherung.pdf");
  console.PrintOASIS_Click();
  into("3-spielersperre.pdf");
  console.FormSpielersperre();
  console.PrintFormText();
  into("4-hausverbot.pdf");
  console.PrintHausverbot();

  into("5-datenblatt.pdf");
  GastNeu& form = GastNeu::instance();
  form.Load();
  for (std::size_t i = 1; i < form.datarecord.size(); ++i) form.datarecord[i]->setText(guest[i]);
  form.Dokument->setCurrentIndex(2);  // "Reisepass"
  form.Print1_Click();

  forms::unloadAll();
  for (const QString& pdf : out.entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name))
    std::printf("%s\n", qPrintable(out.filePath(pdf)));
  return 0;
}
