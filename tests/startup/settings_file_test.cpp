// The branch settings file's rules: schema, station entries, the download's reply rules and
// the upload's lines, query and reply test.
#include <gtest/gtest.h>

#include <QSet>

#include "platform/http.h"
#include "startup/branch_settings.h"
#include "support/qt_print.h"

namespace {

using namespace startup;

// Two rows clash when they share a store and a name that differs at most in case, so "HSEC" and
// "Hsec" may not both be listed. The counts per group add up to 86 rows, so adding or removing a
// key means changing the sum here too.
TEST(BranchSettingsSchema, HoldsEveryKeyOnceWithItsDefaults) {
  QSet<QString> seen;
  for (const SettingKey& row : branchSettingsSchema()) {
    // A row marked notRead gets the suffix "/copy", which lets it stand beside the row of the same
    // name that is read without counting as a duplicate.
    const QString id = QString::number(int(row.store)) + row.qualified().toLower() +
                       (row.notRead ? QStringLiteral("/copy") : QString());
    EXPECT_FALSE(seen.contains(id)) << id;
    seen.insert(id);
    EXPECT_TRUE(row.formName() == "Settings" || row.formName() == "cMain") << row.control;
  }
  // PCount, cl.ini, clients, the single settings keys (the OASIS copy included), G0-G5,
  // HS/HT/HIP, Hsec and S12T, GS0-GS3, FPaktiv.
  EXPECT_EQ(branchSettingsSchema().size(), 4 + 2 + 18 + 31 + 6 + 18 + 2 + 4 + 1);

  // The lookup needs section and key together: "OASIS" stands under "settings" and under
  // "clients", and each has its own default.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } defaults[] = {
      {"settings", "FoPath", "c:\\quendal"},
      {"settings", "FPpath", "c:\\ProgramData\\Qor\\quendal"},
      {"settings", "GpicP", "c:\\ProgramData\\Qor\\quendal\\pics"},
      {"settings", "DE", "4"},
      {"settings", "HSEC", "30"},  // saved as "Hsec": one key
      {"clients", "L5", "1"},
      {"clients", "OASISUserNr", "001"},
      {"PCount", "IP", "192.168.x.xxx"},
      {"PCount", "QNoIP", "-"},
      {"PCount", "QNoIP2", "-"},
      {"settings", "SKP1", "80"},
      {"settings", "SKP2", "4550"},
      {"settings", "SKP3", "5550"},
      {"settings", "SKCam", "1"},
      {"settings", "RIP", "2"},
      {"settings", "RIP0", "192"},
      {"settings", "RIP1", "168"},
      {"settings", "RP", "85"},
      {"settings", "R1S", "3"},
      {"settings", "G3", "--------"},
      {"settings", "OASIS", "0"},
      {"clients", "OASIS", "0"},
      // Credentials never have a built-in value.
      {"clients", "OASISUser", ""},
      {"clients", "OASISpwd", ""},
      {"clients", "pass", ""},
      {"settings", "SKUser", ""},
      {"settings", "SKpwd", ""},
      {"settings", "wait", "0"},
  };
  for (const auto& d : defaults)
    EXPECT_EQ(settingDefault(QString::fromLatin1(d.section), QString::fromLatin1(d.key)),
              QString::fromUtf8(d.value))
        << d.section << "." << d.key;

  // The keys only the head office sets are never saved.
  for (const char* key : {"OASIS", "OASISUser", "OASISpwd", "OASISUserNr", "OASISSite", "pass"})
    EXPECT_TRUE(findSettingKey(u"clients", QString::fromLatin1(key))->loadOnly) << key;
  EXPECT_TRUE(findSettingKey(u"settings", u"FPaktiv")->loadOnly);
  // DC differs from the load-only keys above: it does get saved, but its stored form is
  // AlwaysZero.
  EXPECT_FALSE(findSettingKey(u"settings", u"DC")->loadOnly);
  EXPECT_EQ(findSettingKey(u"settings", u"DC")->form, StoredForm::AlwaysZero);
}

TEST(BranchSettingsFiles, NamesFollowTheBranch) {
  // The settings file and its backup differ in folder and in the "c" after the branch number. The
  // download path is relative with forward slashes and puts an "x" before the number; an empty
  // branch still gives a name, "x.ini".
  EXPECT_EQ(branchSettingsPath("10001"), "c:\\ProgramData\\Qor\\quendal\\10001.ini");
  EXPECT_EQ(branchSettingsBackupPath("10001"), "c:\\ProgramData\\Qor\\quendal\\data\\10001c.ini");
  EXPECT_EQ(branchSettingsDownloadPath("demo", "10001"), "DATA/demo/x10001.ini");
  EXPECT_EQ(branchSettingsDownloadPath("demo", ""), "DATA/demo/x.ini");
}

// A dash separates the elements, so a dash inside one is stored as "%2D": "AB-CD" becomes
// "AB%2DCD" and splits back whole. Blanks, "#", "&" and a lone "%" stay as they are. Empty
// elements keep their separators, also at the end, as in "0--kein Scanner-0-0-".
TEST(StationEntry, ElementsWithDashesKeepTheirPlace) {
  const struct {
    QStringList elements;
    QString stored;
  } cases[] = {
      {{"1", "12", "A1B2C3", "1", "1", "2"}, "1-12-A1B2C3-1-1-2"},
      {{"0", "", "kein Scanner", "0", "0", ""}, "0--kein Scanner-0-0-"},
      {{"1", "1-2", "AB-CD", "0", "1", "3-4"}, "1-1%2D2-AB%2DCD-0-1-3%2D4"},
      {{"0", "a b#&%", "", "0", "0", "7"}, "0-a b#&%--0-0-7"},
  };
  // Each case runs in both directions, so joining and splitting have to stay exact inverses for
  // these elements.
  for (const auto& c : cases) {
    EXPECT_EQ(joinStationEntry(c.elements), c.stored);
    EXPECT_EQ(splitStationEntry(c.stored), c.elements) << c.stored;
  }
  // Entries as they were always stored read as before.
  EXPECT_EQ(splitStationEntry("--------").size(), 9);
  // A short entry is not padded to six elements, so code that reads it has to check the size
  // before it takes a later one.
  EXPECT_EQ(splitStationEntry("1-12"), QStringList({"1", "12"}));
  // The scanner name loses its "%20" altogether; it does not become a blank.
  EXPECT_EQ(stationScannerName("kein%20Scanner"), "keinScanner");
}

TEST(BranchSettingsLoad, TextsAndCountdown) {
  // Every "%20" becomes a blank, while a "%" without a code behind it stays.
  EXPECT_EQ(loadedText("c:\\Form%20ulare%20x"), "c:\\Form ulare x");
  EXPECT_EQ(loadedText("50%"), "50%");
  // The argument is a position in the list of waiting times, not a number of seconds: position 3
  // gives 15. Positions outside 0 to 5 give 0, so no countdown.
  const int seconds[] = {0, 5, 10, 15, 20, 30};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(countdownSeconds(i), seconds[i]);
  EXPECT_EQ(countdownSeconds(-1), 0);
  EXPECT_EQ(countdownSeconds(6), 0);
  EXPECT_EQ(startCountdownText(30), "Start in 30 Sekunden");
}

TEST(BranchSettingsDownload, OnlyASettingsTextReplacesTheStoredFile) {
  // The reply separates its lines with commas. They are stored with "\r\r" between them and one
  // "\r\n" at the end.
  EXPECT_EQ(storedSettingsFromReply(QString("[settings],HV=1,DE=2")),
            QByteArray("[settings]\r\rHV=1\r\rDE=2\r\n"));
  // "%20" stays encoded in the stored file, because loadedText turns it into a blank when the
  // value is read.
  EXPECT_EQ(storedSettingsFromReply(QString("[settings],SKpwd=a%20b#")),
            QByteArray("[settings]\r\rSKpwd=a%20b#\r\n"));
  const std::optional<QString> keep[] = {
      std::nullopt, QString(), QString(" \r\n"), QString("<HTML><BODY>500</BODY></HTML>"),
      QString("<html><body>503 Service Unavailable</body></html>"),
      QString("<!DOCTYPE html>\n<Html lang=de>"),
      // Error texts of the server or on the way: they would wipe the panel password.
      QString("File Not Found"), QString("ERROR unknown login ID"), QString("OK\r\n"),
      QString("12345678901"), QString("[settings],File Not Found"),
      QString("HV=1,DE=2"),  // no section
  };
  // An empty result means there is nothing to store, which is different from storing an empty
  // text.
  for (const auto& reply : keep)
    EXPECT_FALSE(storedSettingsFromReply(reply).has_value()) << reply.value_or("<no reply>");
}

TEST(BranchSettingsDownload, ACommaInAValueComesBackWhole) {
  // The upload sends it as "%2C"; a file the server stored before keeps its commas too.
  EXPECT_EQ(uploadLines("[settings]\r\nNP=Meier, Hans\r\n"),
            QStringList({"[settings]", "NP=Meier%2C Hans"}));
  // Both replies have to give the same file: in the second, " Hans" belongs to the value before it
  // and must not become a line of its own.
  for (const QString& reply :
       {QString("[settings],NP=Meier%2C Hans,HV=1"), QString("[settings],NP=Meier, Hans,HV=1")})
    EXPECT_EQ(storedSettingsFromReply(reply),
              QByteArray("[settings]\r\rNP=Meier, Hans\r\rHV=1\r\n"))
        << reply.toStdString();
}

TEST(BranchSettingsUpload, SendsTheLongerLinesAsTheyAreInTheFile) {
  // The line ends are mixed on purpose: "\r\r", "\r\n", "\n" and a single "\r" each end a line.
  // "DE=" and "abc" have three characters and are dropped, while "HV=1" with four is sent. The
  // byte FC is read as one character, U+00FC.
  const QByteArray file =
      "[settings]\r\rHV=1\r\r\r\rDE=\r\nabc\nSKpwd=p#ss &w%rd+?\r\nG1=1-a%2Db\r"
      "FoPath=c:\\my%20dir, [alt]\tB\xfcro\r\n";
  EXPECT_EQ(uploadLines(file),
            QStringList({"[settings]", "HV=1", "SKpwd=p#ss &w%rd+?", "G1=1-a%2Db",
                         "FoPath=c:\\my%20dir%2C [alt]\tB\u00fcro"}));

  // Semicolons separate the first two parts and the lines, and commas join the lines. That is why
  // a comma inside a value has to be "%2C" before this step.
  const QString query = uploadQuery("demo", "10001", uploadLines(file));
  EXPECT_EQ(query,
            "demo;10001;[settings],HV=1,SKpwd=p#ss &w%rd+?,G1=1-a%2Db,"
            "FoPath=c:\\my%20dir%2C [alt]\tB\u00fcro");
  // On the wire a blank is "%20"; only what a URL cannot carry is escaped besides.
  EXPECT_EQ(platform::wireUrl("x?" + query),
            "x?demo;10001;[settings],HV=1,SKpwd=p%23ss%20&w%rd+%3F,G1=1-a%2Db,"
            "FoPath=c:\\my%20dir%2C%20[alt]%09B%FCro");
  // Without lines the second semicolon is left out too, whether the list is missing or empty.
  EXPECT_EQ(uploadQuery("demo", "10001", std::nullopt), "demo;10001");
  EXPECT_EQ(uploadQuery("demo", "10001", QStringList()), "demo;10001");
}

TEST(BranchSettingsDownload, TakesBackWhatTheUploadSentAsTheServerKeptIt) {
  // The server copy holds the query's lines as they came over the wire.
  const QString copy = QString::fromLatin1(
      "[settings],SKpwd=p%23ss%20&w%rd+%3F,G1=1-a%2Db,FoPath=c:\\my%20dir%2C%20[alt]%09B%FCro");
  // The codes for "#", "?", comma, tab and FC are turned back into single bytes. "%20" and "%2D"
  // stay, since loadedText and splitStationEntry need them later, and "%rd" stays because it is no
  // hex code.
  EXPECT_EQ(storedSettingsFromReply(copy),
            QByteArray("[settings]\r\rSKpwd=p#ss%20&w%rd+?\r\rG1=1-a%2Db\r\r"
                       "FoPath=c:\\my%20dir,%20[alt]\tB\xfcro\r\n"));
}

// The comparison neither trims nor ignores case, so a line end after "OK" is already a failure, as
// is a missing reply.
TEST(BranchSettingsUpload, OnlyTheExactOkCounts) {
  EXPECT_TRUE(uploadAccepted(QString("OK")));
  EXPECT_FALSE(uploadAccepted(QString("OK\r\n")));
  for (const std::optional<QString>& reply :
       {std::optional<QString>(), std::optional<QString>(QString()), std::optional<QString>("ok"),
        std::optional<QString>(" OK"), std::optional<QString>("OK "),
        std::optional<QString>("<HTML>OK</HTML>")})
    EXPECT_FALSE(uploadAccepted(reply)) << reply.value_or("<no reply>");
}

}  // namespace
