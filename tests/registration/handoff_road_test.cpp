// The document reader's hand-off files on their way through the console's housekeeping
// tick and the new-guest form, in a data root with the loopback central server: documents
// of the three MRZ layouts, files of another form, files still being written, the VIZ
// hand-off of a guest the console finds and of one it does not, the document-text
// conversion in the form's fields, and the document photo that no VIZ hand-off brings.
#include <gtest/gtest.h>

#include <QDir>

#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "registration/document_handoff.h"
#include "registration/gastneu.h"
#include "registration/mrz_samples.h"
#include "registration/registration_fixture.h"
#include "support/data_root.h"

namespace {

namespace ho = registration::handoff;
using namespace testsupport::mrz;
using testsupport::putFile;

// A guest list line in the stored (token) form.
QString listLine(guest::GuestFields fields) {
  guest::EncodeDatensatz(fields);
  QString line;
  for (const QString& f : fields) line += f + QStringLiteral("---");
  return line;
}

class DocumentHandOff : public testsupport::RegistrationFixture {
 protected:
  void tick(int count = 1) {
    for (int i = 0; i < count; ++i) console().TimerRestart_Timer();
  }
  static bool formOpen() { return forms::exists<GastNeu>() && GastNeu::instance().isLoadDone(); }
  static QString field(int i) { return GastNeu::instance().datarecord[i]->text(); }
  static QStringList listLines() {
    QStringList lines;
    for (int i = 0; i < GastNeu::instance().List1->count(); ++i)
      lines << GastNeu::instance().List1->item(i)->text();
    return lines;
  }
  // The document photos in the guest picture folder.
  static QStringList documentPhotos() {
    return platform::listFiles(Settings::instance().GuestPictureFolder())
        .filter(QStringLiteral("VIZ.jpg"));
  }
  void addGuest(const QString& key, const QString& family, const QString& first,
                const QString& birth) {
    console().spielerdata[0].append(
        listLine({key, family, first, "xy", "xy", birth, "Berlin", "10115", "Berlin", "Allee",
                  "030123", "1", "Personalausweis", "", "", "0-01.01.2020"}));
  }
};

TEST_F(DocumentHandOff, DocumentsOfTheThreeLayoutsFillTheNewGuestFormWithinOneTick) {
  struct Case {
    const char* name;
    QStringList lines;
    QString family, first, birth;
  };
  const Case cases[] = {
      {"passport (TD3)", {Td3Name, Td3Data}, "ABCDE", "FGH IJK", "02.01.1980"},
      {"identity card (TD1)", {Td1Top, Td1Data, Td1Name}, "ABCDE", "FGH IJK", "01.02.1960"},
      {"document of 36 characters (TD2)",
       {Td2Name, Td2Data},
       "MUSTERMANN",
       "ERIKA ANNA",
       "12.08.2004"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putFile(ho::MrzFile, mrzFile(c.lines));

    tick();

    ASSERT_TRUE(formOpen());
    EXPECT_TRUE(GastNeu::instance().isVisible());
    EXPECT_EQ(listLines(), c.lines);
    EXPECT_EQ(field(1), c.family);
    EXPECT_EQ(field(2), c.first);
    EXPECT_EQ(field(5), c.birth);
    for (int i : {0, 3, 4, 6, 7, 8, 9, 10, 11}) EXPECT_EQ(field(i), QString()) << i;
    EXPECT_FALSE(platform::pathExists(ho::MrzFile));
    forms::Unload<GastNeu>();
  }
}

TEST_F(DocumentHandOff, OtherTextAnEmptyFileAndAWrongLineCountFillNothingAndAreDeleted) {
  struct Case {
    const char* name;
    QByteArray content;
  };
  const Case cases[] = {
      {"text of another kind", "Hallo, das ist kein Ausweis.\r\nNur eine Notiz.\r\n"},
      {"empty file", ""},
      {"one MRZ line", mrzFile({Td3Name})},
      {"four MRZ lines", mrzFile({Td3Name, Td3Data, Td3Name, Td3Data})},
      {"bytes of no text", QByteArray("\x00\xff\x81\x9d<<<<\r\r\n\x00", 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    putFile(ho::MrzFile, c.content);
    // The reader program might still be writing it: it waits while it does not change.
    tick(ho::HandOffWatch::QuietTicks);
    EXPECT_FALSE(forms::exists<GastNeu>());
    EXPECT_EQ(platform::readFileBytes(ho::MrzFile), c.content);

    tick();

    ASSERT_TRUE(formOpen());
    for (int i : {1, 2, 5}) EXPECT_EQ(field(i), QString()) << i;
    EXPECT_FALSE(platform::pathExists(ho::MrzFile));
    EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
    forms::Unload<GastNeu>();
  }
}

TEST_F(DocumentHandOff, AFileWrittenInTwoHalvesIsReadWholeAndOnce) {
  const QByteArray whole = mrzFile({Td3Name, Td3Data});
  // The first half ends inside the second line, before the birth date.
  putFile(ho::MrzFile, whole.left(whole.indexOf("D<<80")));
  tick(3);
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_TRUE(platform::pathExists(ho::MrzFile));

  putFile(ho::MrzFile, whole);
  tick();

  ASSERT_TRUE(formOpen());
  EXPECT_EQ(listLines(), (QStringList{Td3Name, Td3Data}));
  EXPECT_EQ(field(1), "ABCDE");
  EXPECT_EQ(field(2), "FGH IJK");
  EXPECT_EQ(field(5), "02.01.1980");
  EXPECT_FALSE(platform::pathExists(ho::MrzFile));
  // Read once: what the staff change stays.
  GastNeu::instance().datarecord[1]->setText(QStringLiteral("Abcde"));
  tick(ho::HandOffWatch::QuietTicks + 1);
  EXPECT_EQ(field(1), "Abcde");

  // The same with the VIZ file: no search on the half, one on the whole.
  addGuest("FA01021960", "ABCDE", "FGHIJ", "01.02.1960");
  forms::Unload<GastNeu>();
  const QByteArray viz = "ABCDE<<FGHIJ<<xy<<BERLIN<<01.02.1960\r\n";
  putFile(ho::VizFile, viz.left(24));
  console().Meldung->setText(QStringLiteral("vor dem Dokument"));
  tick(3);
  EXPECT_EQ(console().Meldung->text(), "vor dem Dokument");
  EXPECT_EQ(console().datarecord[1]->text(), QString());
  putFile(ho::VizFile, viz);
  tick();
  EXPECT_EQ(console().datarecord[0]->text(), "FA01021960");
  EXPECT_FALSE(platform::pathExists(ho::VizFile));
  EXPECT_FALSE(forms::exists<GastNeu>());
}

TEST_F(DocumentHandOff, AFileThatCannotBeReadWaitsWithoutHarm) {
  ASSERT_TRUE(QDir().mkpath(testsupport::nativePath(ho::MrzFile) + QStringLiteral("/inhalt")));
  tick(ho::HandOffWatch::QuietTicks + 2);
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_TRUE(platform::pathExists(ho::MrzFile));
  EXPECT_EQ(console().LabelRestart->text(), QString::number(ho::HandOffWatch::QuietTicks + 2));
}

TEST_F(DocumentHandOff, AFoundGuestTakesTheVizFileAndThePhotoBesideIt) {
  addGuest("FA01021960", "ABCDE", "FGHIJ", "01.02.1960");
  putFile(ho::VizFile, "ABCDE<<FGHIJ<<xy<<BERLIN<<01.02.1960");
  putFile(ho::VizImage, "jpeg of an earlier document");

  tick();

  // The console searched with "FA 01.02.1960 FGH ABC" and shows the guest.
  EXPECT_EQ(console().datarecord[0]->text(), "FA01021960");
  EXPECT_EQ(console().datarecord[1]->text(), "ABCDE");
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_FALSE(platform::pathExists(ho::VizFile));
  EXPECT_FALSE(platform::pathExists(ho::VizImage));
}

// A guest the console does not find goes to the new-guest form, converted as if typed; the
// photo lying beside the file is not the document's and is never stored with the guest.
TEST_F(DocumentHandOff, AnUnknownGuestGoesToTheFormConvertedAndIsStoredWithoutAPhoto) {
  putFile(ho::VizFile, "Mvizqu1LLER<<JOSvizqe1<MARIA<<xy<<SEVILLA<<01.02.1960\r\n");
  putFile(ho::VizImage, "jpeg of an earlier document");

  tick();

  ASSERT_TRUE(formOpen());
  EXPECT_EQ(field(1), QStringLiteral(u"M\u00FAller"));
  EXPECT_EQ(field(2), QStringLiteral(u"Jos\u00E9 Maria"));
  EXPECT_EQ(field(3), QString());
  EXPECT_EQ(field(6), "Sevilla");
  EXPECT_EQ(field(5), "01.02.1960");
  EXPECT_FALSE(platform::pathExists(ho::VizFile));
  EXPECT_FALSE(platform::pathExists(ho::VizImage));
  for (int i : {1, 2, 3, 5, 6}) EXPECT_EQ(console().datarecord[i]->text(), QString()) << i;
  // The form is complete: its field checks showed the save button.
  EXPECT_TRUE(shown(GastNeu::instance().SaveDatensatz));

  GastNeu::instance().Dokument->setCurrentIndex(2);
  GastNeu::instance().SaveDatensatz_Click();

  ASSERT_EQ(serverGuests().size(), 1u);
  EXPECT_EQ(serverGuests().front()[5], "01.02.1960");
  EXPECT_FALSE(forms::exists<GastNeu>());
  EXPECT_EQ(documentPhotos(), QStringList());
}

TEST_F(DocumentHandOff, TheConversionWorksOnTheFieldsAsTheyStand) {
  console().GastNew_Click();
  GastNeu& form = GastNeu::instance();
  form.datarecord[4]->setText(QStringLiteral("ALIvizqa1S   MAX"));
  form.datarecord[9]->setText(QStringLiteral("Hauptstr."));
  putFile(ho::VizFile, "ABC<<DEF<GHI<<XY<<xy<<1980");

  form.Read_VIZ();

  EXPECT_EQ(field(1), "Abc");
  EXPECT_EQ(field(2), "Def Ghi");
  EXPECT_EQ(field(3), "Xy");  // not the placeholder: lower case, then formatted
  EXPECT_EQ(field(6), QString());
  EXPECT_EQ(field(5), "1980");  // a year alone passes the field check
  // The alias is decoded and set in lower case, but no field check formats it; the street
  // is tidied by every check.
  EXPECT_EQ(field(4), QStringLiteral(u"ali\u00E1s   max"));
  EXPECT_EQ(field(9), "Hauptstr");
  EXPECT_FALSE(platform::pathExists(ho::VizFile));

  // Without a file only the conversion runs. (A field check that rewrites a field after
  // the birth date's would empty the message line, as any change does.)
  form.datarecord[1]->setText(QStringLiteral("DUPONT xy"));
  form.datarecord[3]->clear();
  form.datarecord[5]->setText(QStringLiteral("31.02.1980"));
  form.Read_VIZ();
  EXPECT_EQ(field(1), "Dupont Xy");
  EXPECT_EQ(field(2), "Def Ghi");
  EXPECT_EQ(form.Meldung->text(),
            "Bitte Geburtsdatum überprüfen. Format DD.MM.YYYY  oder nur Jahreszahl wenn so im "
            "Ausweis - Beispiel - 01.06.1980");
}

TEST_F(DocumentHandOff, TheLoadLeavesAFileStillBeingWrittenToTheTick) {
  const QByteArray whole = mrzFile({Td1Top, Td1Data, Td1Name});
  putFile(ho::MrzFile, whole.left(whole.indexOf(Td1Name.toLatin1()) + 5));
  console().GastNew_Click();
  ASSERT_TRUE(formOpen());
  EXPECT_EQ(field(1), QString());
  EXPECT_TRUE(platform::pathExists(ho::MrzFile));

  putFile(ho::MrzFile, whole);
  tick();
  EXPECT_EQ(field(1), "ABCDE");
  EXPECT_EQ(field(5), "01.02.1960");
  EXPECT_FALSE(platform::pathExists(ho::MrzFile));
}

// A VIZ file that lacks elements searches with what it gives, not with the name or birth
// date of the guest who was on the console before.
TEST_F(DocumentHandOff, AVizFileWithoutItsBirthDateSearchesWithoutTheGuestOnScreen) {
  addGuest("FA01021960", "ABCDE", "FGHIJ", "01.02.1960");
  addGuest("FA03031970", "ABCDE", "FGHIJ", "03.03.1970");
  console().datarecord[1]->setText(QStringLiteral("ABCDE"));
  console().datarecord[2]->setText(QStringLiteral("FGHIJ"));
  console().datarecord[5]->setText(QStringLiteral("01.02.1960"));
  putFile(ho::VizFile, "ABCDE<<FGHIJ");

  tick(ho::HandOffWatch::QuietTicks + 1);

  // Both guests of that name are offered; neither is taken for the document.
  EXPECT_FALSE(platform::pathExists(ho::VizFile));
  ASSERT_NE(console().Ergebnisse, nullptr);
  EXPECT_EQ(console().Ergebnisse->count(), 2);
  EXPECT_EQ(console().datarecord[0]->text(), QString());
}

}  // namespace
