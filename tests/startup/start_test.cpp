#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWindow>
#include <functional>
#include <iostream>
#include <map>
#include <memory>

#include "admission/oasis_login.h"
#include "guest/field_scramble.h"
#include "guest/hall_station.h"
#include "hall_start_fixture.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/network.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "platform/singleinstance.h"
#include "startup/branch_stamps.h"
#include "startup/cmain.h"
#include "startup/start.h"
#include "startup/station_marks.h"
#include "startup/system_log.h"
#include "support/central_server_fixture.h"
#include "support/data_root.h"
#include "support/full_disk.h"
#include "support/message_centre.h"
#include "support/paced_peer.h"
#include "support/qt_print.h"

using iniDateien::GetINISetting;
using iniDateien::SaveINISetting;

namespace {

const QString kStopText = QStringLiteral(
    "Fehler - keine Internetverbindung oder Server nicht erreichbar. Bitte in wenigen Minuten "
    "erneut versuchen. ");
using testsupport::kGuestLine;
// The station's own copy of a branch file from an earlier download.
const QByteArray kOldCopy = kGuestLine + "-1\r\n";

class StartTest : public testsupport::HallStart {
 protected:
  void SetUp() override {
    HallStart::SetUp();
    cl_ = startup::clIni();
    SaveINISetting(cl_, "start", "Server", QStringLiteral("127.0.0.1:%1").arg(server().port()));
    SaveINISetting(cl_, "start", "FL", "10002");
  }

  void autoLogin(const QString& id) {
    SaveINISetting(cl_, "start", "log", "1");
    SaveINISetting(cl_, "start", "ID", id);
  }
  QByteArray stationFile(const QString& id) {
    return platform::readFileBytes(DataFolder::Data + id + ".ini").value_or("<missing>");
  }

  QString cl_;
};

TEST_F(StartTest, SecondInstanceEndsAtOnce) {
  platform::SingleInstance first(QStringLiteral("quendal_cl"));
  ASSERT_FALSE(first.isAnotherRunning());
  start::instance().Load();
  ASSERT_EQ(platform::ProcessRecorder::exits().size(), 1);
  EXPECT_EQ(platform::ProcessRecorder::exits()[0].kind, platform::ExitKind::End);
  EXPECT_TRUE(server().requests().empty());
  EXPECT_TRUE(first.holds());
}

TEST_F(StartTest, UpdateCheckJudgesTheReply) {
  struct Case {
    QByteArray reply;
    bool stops;
    bool notice;
  } cases[] = {
      {"V 4.1.1", false, false},
      {"V 4.2.0", false, true},
      {"V 4.1.1\r\n", false, true},       // a line break makes it differ
      {"V 12345.1234567", false, true},   // 15 characters: a version text
      {"V 12345.12345678", true, false},  // 16: no usable answer
      {"<HTML><BODY>Fehler</BODY></HTML>", true, false},
      // A short error text or a bare number is no version either.
      {"OK\r\n", true, false},
      {"123456789012345", true, false},
      {"V 4.1.1\n\n", true, false},  // one line end after the version, not two
      {"File Not Found", true, false},
  };
  for (const auto& c : cases) {
    server().writeFile("update/filial400.ini", c.reply);
    server().clearRequests();
    start& s = start::instance();
    s.Load();
    EXPECT_EQ(s.Meldung->isVisibleTo(&s), c.stops) << c.reply.constData();
    if (c.stops) {
      EXPECT_EQ(s.Meldung->text(), kStopText);
      EXPECT_TRUE(s.vers->text().isEmpty());
      EXPECT_EQ(server().requestPaths(), QStringList{"update/filial400.ini"});
    } else {
      EXPECT_EQ(s.vers->text(), QString::fromLatin1(c.reply));
      EXPECT_EQ(s.vers->isVisibleTo(s.Picture1), c.notice) << c.reply.constData();
      EXPECT_TRUE(s.Picture1->isVisibleTo(&s));  // waits for the log-in
    }
    forms::unloadAll();
  }
}

TEST_F(StartTest, NoServerTriesSixtyTimesThenStops) {
  server().setFailure("update/filial400.ini", sim::Failure::refuse());
  start& s = start::instance();
  s.Load();
  EXPECT_EQ(server().requests().size(), 60u);
  EXPECT_EQ(clock_.totalSleptMs(), 60 * 500);
  EXPECT_EQ(s.balkWidthTwips(), 15 + 60 * 50);
  EXPECT_EQ(s.Meldung->text(), kStopText);
  EXPECT_TRUE(s.RX->isVisibleTo(&s));
  EXPECT_FALSE(s.Picture1->isVisibleTo(&s));
  s.Timer1_Timer();
  EXPECT_EQ(s.Meldung->text(), kStopText + ".");
}

TEST_F(StartTest, AutomaticLogInOpensTheConsoleAndLoadsTheBranches) {
  autoLogin("hall7");
  // Branch 10001 is current on the station, 10003 was taken at another stamp than the
  // server's. The station's own download times tell nothing: 10001's lies before the
  // server's stamp, 10003's after it (another station's clock stood behind).
  platform::writeFileAtomic(DataFolder::Data + "10001.ini", kOldCopy);
  SaveINISetting(cl_, "temp", "timestamp10001", "09.01.2026 09:00:00");
  SaveINISetting(startup::StationMarksFile(), "temp", "seenstamp10001", "10.01.2026%2008:00:00");
  platform::writeFileAtomic(DataFolder::Data + "10003.ini", kOldCopy);
  SaveINISetting(cl_, "temp", "timestamp10003", "12.01.2026 07:59:59");
  SaveINISetting(startup::StationMarksFile(), "temp", "seenstamp10003", "09.01.2026%2008:00:00");

  start& s = runStart();

  EXPECT_EQ(s.quendalID, "hall7");
  EXPECT_EQ(s.quendalverz, "kunde7");
  EXPECT_EQ(s.HalleName->text(), "Halle Mitte");
  EXPECT_EQ(s.Kunde, "Spielhallen Nord GmbH");
  EXPECT_EQ(s.flicsall, (QStringList{"10001", "10002", "10003"}));
  // 10002 is missing on the station and has no stamp: it is queued once for both reasons.
  EXPECT_EQ(s.flicsalltoload, (QStringList{"10002", "10003"}));
  EXPECT_EQ(s.flicstoload, (QStringList{"Sued---10003", "Mitte---10002", "Nord---10001"}));
  EXPECT_TRUE(s.flics.isEmpty());
  EXPECT_FALSE(s.Timer1->isActive());

  EXPECT_EQ(stationFile("10001"), kOldCopy);
  EXPECT_EQ(stationFile("10002"), kGuestLine + "-10002\r\n");
  EXPECT_EQ(stationFile("10003"), kGuestLine + "-10003\r\n");
  EXPECT_EQ(*platform::readFileBytes(DataFolder::file("clientdata.ini")),
            kGuestLine + "-10003\r\n");
  EXPECT_EQ(GetINISetting(cl_, "temp", "timestamp10003", ""), "15.01.2026 10:00:00");
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "seenstamp10003", ""),
            "10.01.2026%2008:00:00");
  EXPECT_EQ(GetINISetting(cl_, "temp", "nr", "-"), "");

  cMain& console = cMain::instance();
  EXPECT_TRUE(console.isVisible());
  EXPECT_EQ(console.HalleName->text(), "Halle Mitte");
  EXPECT_FALSE(s.isVisible());
  EXPECT_EQ(*platform::readFileBytes(startup::systemLogFile(QDate(2026, 1, 15), "10002")),
            "15.01.2026_10:00:00_Programmstart\r\n");
  EXPECT_EQ(Registry::ReadRegValue(Registry::Root::HKEY_CURRENT_USER,
                                   "Software\\Microsoft\\Windows\\CurrentVersion\\Internet "
                                   "Settings\\Zones\\4",
                                   "1A04"),
            QVariant(quint32(0)));

  // The next start finds every stamp current: nothing is downloaded again.
  forms::unloadAll();
  server().clearRequests();
  runStart();
  for (const QString& path : server().requestPaths()) EXPECT_FALSE(path.contains("/data/")) << path;
}

TEST_F(StartTest, AFirstStartDownloadsEveryBranchFileOnce) {
  // No file on the station, and an older stamp for one branch besides: every reason to
  // download a branch queues it once.
  autoLogin("hall7");
  SaveINISetting(cl_, "temp", "timestamp10002", "01.01.2026 00:00:00");
  server().clearRequests();
  start& s = runStart();
  EXPECT_EQ(s.flicsalltoload, (QStringList{"10001", "10002", "10003"}));
  for (const char* id : {"10001", "10002", "10003"}) {
    EXPECT_EQ(server().requestPaths().count(QString("DATA/kunde7/data/%1.ini").arg(id)), 1) << id;
    EXPECT_EQ(stationFile(id), kGuestLine + "-" + id + "\r\n");
  }
}

TEST_F(StartTest, ABranchWhoseChangeStampIsStillOwedIsDownloaded) {
  // The station stored a guest into 10003 and the server never confirmed the change stamp:
  // the server's stamp is older than the station's copy, which lacks that guest all the same.
  // So also where an earlier version kept the stamps owed and seen in cl.ini: the start moves
  // them beside it and takes them out of cl.ini, and nothing of them is lost. And so where a
  // power cut took the mark (written for a kill only) but the files of what the station owes
  // name the branch: a record request to settle, or a store's look after its stamp.
  autoLogin("hall7");
  const QString seen = "10.01.2026%2008:00:00";
  const QByteArray stored = kGuestLine + "-10003";
  struct Case {
    const char* how;
    QString marks;  // where StampPending=10003 stands; empty: nowhere
    QString owedFile;
    QByteArray owedLine;
  };
  const Case cases[] = {
      {"kept beside cl.ini", startup::StationMarksFile(), {}, {}},
      {"kept in cl.ini", cl_, {}, {}},
      {"a record to settle", {}, guest::UnsettledRecordsPath(), "10003;0;0;" + stored + "\r\n"},
      {"a look owed", {}, guest::OwedLooksPath(), "10003;" + stored + "\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    platform::deleteFile(startup::StationMarksFile());
    const QString marks = c.marks.isEmpty() ? startup::StationMarksFile() : c.marks;
    for (const char* id : {"10001", "10002", "10003"}) {
      platform::writeFileAtomic(DataFolder::Data + id + ".ini", kOldCopy);
      SaveINISetting(cl_, "temp", QString("timestamp") + id, "15.01.2026 09:59:00");
      SaveINISetting(marks, "temp", QString("seenstamp") + id, seen);
    }
    if (!c.marks.isEmpty()) SaveINISetting(c.marks, "temp", "StampPending", "10003");
    if (!c.owedFile.isEmpty()) ASSERT_TRUE(platform::writeFileAtomic(c.owedFile, c.owedLine));
    start& s = runStart();
    EXPECT_EQ(s.flicsalltoload, QStringList{"10003"});
    EXPECT_EQ(stationFile("10001"), kOldCopy);
    EXPECT_EQ(stationFile("10003"), kGuestLine + "-10003\r\n");
    for (const char* key : {"StampPending", "seenstamp10001", "seenstamp10003"})
      EXPECT_EQ(GetINISetting(cl_, "temp", key, "none"), "none") << key;
    EXPECT_EQ(GetINISetting(cl_, "temp", "timestamp10001", ""), "15.01.2026 09:59:00");
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "seenstamp10001", ""), seen);
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "seenstamp10003", ""),
              "10.01.2026%2008:00:00");
    // Still owed: the console sends it, and owes nothing once the server took it.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
          return server().readFile("DATA/kunde7/timestamp/10003.ini") != seen.toLatin1() &&
                 GetINISetting(startup::StationMarksFile(), "temp", "StampPending", "-").isEmpty();
        },
        30000));
    forms::unloadAll();
    for (const QString& owed : {guest::UnsettledRecordsPath(), guest::OwedLooksPath()})
      platform::deleteFile(owed);
    server().writeFile("DATA/kunde7/timestamp/10003.ini", seen.toLatin1());
  }
}

// A station updated from a version that kept its marks in cl.ini [temp]: the start moves
// them beside it, joined with those the file beside holds already, and cl.ini keeps
// everything else. Nothing owed is lost: a file beside that cannot be read leaves cl.ini
// as it is.
TEST_F(StartTest, AnUpdateMovesTheMarksOutOfClIniAndLosesNothingOwed) {
  const QString marks = startup::StationMarksFile();
  const QByteArray cl =
      "[start]\r\nFL=10002\r\n[temp]\r\ntimestamp10001=15.01.2026 09:59:00\r\n"
      "RelayOffPending=1,3\r\nStampPending=10001\r\nseenstamp10001=S1\r\n"
      "seenstamp10002=S3\r\nseenstamp10003=\r\n";
  const QByteArray clAfter =
      "[start]\r\nFL=10002\r\n[temp]\r\ntimestamp10001=15.01.2026 09:59:00\r\n";
  const struct {
    const char* what;
    std::optional<QByteArray> beside;  // nullopt: a folder stands in the file's place
    QByteArray cl;
    std::map<QString, QString> after;  // the marks then; "-" for none
    QByteArray clAfter;
  } cases[] = {
      {"nothing beside",
       QByteArray(),
       cl,
       {{"RelayOffPending", "1,3"},
        {"StampPending", "10001"},
        {"seenstamp10001", "S1"},
        {"seenstamp10002", "S3"},
        {"seenstamp10003", ""}},
       clAfter},
      {"marks beside already: the owed joined, a stamp told differently forgotten",
       "[temp]\r\nRelayOffPending=3,5\r\nStampPending=10002\r\nseenstamp10001=S1\r\n"
       "seenstamp10002=S2\r\nseenstamp10004=S4\r\n",
       cl,
       {{"RelayOffPending", "3,5,1"},
        {"StampPending", "10002,10001"},
        {"seenstamp10001", "S1"},
        {"seenstamp10002", ""},
        {"seenstamp10003", ""},
        {"seenstamp10004", "S4"}},
       clAfter},
      {"cl.ini without marks",
       "[temp]\r\nStampPending=10002\r\n",
       clAfter,
       {{"StampPending", "10002"}, {"RelayOffPending", "-"}},
       clAfter},
      {"the file beside cannot be read", std::nullopt, cl, {{"StampPending", "-"}}, cl},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    platform::deleteFile(marks);
    QDir(platform::mapPath(marks)).removeRecursively();
    if (!k.beside)
      ASSERT_TRUE(QDir().mkpath(platform::mapPath(marks)));
    else if (!k.beside->isEmpty())
      ASSERT_TRUE(platform::writeFileAtomic(marks, *k.beside));
    ASSERT_TRUE(platform::writeFileAtomic(cl_, k.cl));
    startup::MoveStationMarksFromClIni();
    EXPECT_EQ(platform::readFileBytes(cl_), k.clAfter);
    for (const auto& [key, value] : k.after)
      EXPECT_EQ(GetINISetting(marks, "temp", key, "-"), value) << key.toStdString();
  }
  QDir(platform::mapPath(marks)).removeRecursively();
}

TEST_F(StartTest, AStampThatCannotBeReadDownloadsTheBranch) {
  autoLogin("hall7");
  for (const char* id : {"10001", "10002", "10003"}) {
    platform::writeFileAtomic(DataFolder::Data + id + ".ini", kOldCopy);
    SaveINISetting(cl_, "temp", QString("timestamp") + id, "01.01.2020 00:00:00");
    SaveINISetting(startup::StationMarksFile(), "temp", QString("seenstamp") + id,
                   "01.01.2020%2000:00:00");
  }
  server().failNext("DATA/kunde7/timestamp/10001.ini", sim::Failure::htmlErrorLower());
  server().failNext("DATA/kunde7/timestamp/10002.ini", sim::Failure::empty());
  server().failNext("DATA/kunde7/timestamp/10003.ini", sim::Failure::refuse());
  start& s = runStart();
  // An error page, an empty reply and a failed request tell nothing of a ban stored since:
  // each branch is downloaded.
  EXPECT_EQ(s.flicsalltoload, (QStringList{"10001", "10002", "10003"}));
  for (const char* id : {"10001", "10002", "10003"})
    EXPECT_EQ(stationFile(id), kGuestLine + "-" + id + "\r\n");
}

TEST(BranchStamps, AStampCallsForADownloadWhenItIsNotTheOneLastSeen) {
  const QString seen = QStringLiteral("15.01.2026%2010:00:00");
  const struct {
    std::optional<QString> reply;
    QString seen;
    bool download;
  } cases[] = {
      {"15.01.2026%2010:00:00", seen, false},
      {"15.01.2026%2010:00:00\r\n", seen, false},
      // Older by this station's clock, but another text: another station stored.
      {"15.01.2026%2009:56:02", seen, true},
      {"15.01.2026%2010:04:00", seen, true},
      {std::nullopt, seen, true},  // no reply at all: counted as changed
      // A stamp that cannot be read tells nothing of a change: downloaded all the same.
      {"<html>500</html>", seen, true},
      {"", seen, true},
      {"gestern", seen, true},
      // A line break or another control character inside: no stamp, though a lenient
      // date-time reading passes it (and a setting keeps only its first line).
      {"14.12.2026\r\n10:00:00", "14.12.2026", true},
      {"14.12.2026\n10:00:00", "14.12.2026", true},
      {"14.12.2026\t10:00:00", seen, true},
      // Nothing seen yet, or a download owed by a request of the station's own.
      {"15.01.2026%2010:00:00", "", true},
      {"<html>500</html>", "", true},
      {"", "", true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE((k.reply.value_or("(none)") + " / " + k.seen).toStdString());
    EXPECT_EQ(startup::StampCallsForDownload(k.reply, k.seen), k.download);
  }
  EXPECT_EQ(startup::StampOfReply(QString(" 15.01.2026%2010:00:00\r\n")),
            QString("15.01.2026%2010:00:00"));
  EXPECT_EQ(startup::StampOfReply(QString("14.12.2026\r\n10:00:00")), std::nullopt);
}

// Two stations whose clocks stand hours apart may stamp the same text: the station's stamp is
// never the text it last saw on the server, or a station whose copy was taken at that text
// would keep it.
TEST(BranchStamps, AStampNeverRepeatsATextSeenOnTheServer) {
  const QStringList sameSecond{"15.01.2026%2011:00:00"};
  const struct {
    QString now;
    QStringList seen;
    QString sent;
  } cases[] = {
      {"15.01.2026 11:00:00", sameSecond, "15.01.2026 11:00:01"},
      {"15.01.2026 11:00:00", {"15.01.2026 11:00:00"}, "15.01.2026 11:00:01"},
      {"31.12.2026 23:59:59", {"31.12.2026%2023:59:59"}, "01.01.2027 00:00:00"},
      // Its own stamp of a second later confirmed meanwhile: neither text again.
      {"15.01.2026 11:00:00",
       {"15.01.2026%2011:00:00", "15.01.2026%2011:00:01"},
       "15.01.2026 11:00:02"},
      // Another text, earlier or later by this clock: sent as it is.
      {"15.01.2026 11:00:00", {"15.01.2026%2013:04:00"}, "15.01.2026 11:00:00"},
      {"15.01.2026 11:00:00", {"15.01.2026%2010:59:59"}, "15.01.2026 11:00:00"},
      {"15.01.2026 11:00:00", {}, "15.01.2026 11:00:00"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE((k.now + " / " + k.seen.join(",")).toStdString());
    EXPECT_EQ(startup::NextStampText(k.now, k.seen), k.sent);
  }
}

// Two stations of one hall, their clocks minutes apart: a ban another station stored while
// its clock stood behind this one's is downloaded at this station's next start.
TEST_F(StartTest, AStampIsJudgedAsTheServerShowedItNeverByTheStationsClock) {
  autoLogin("hall7");
  runStart();
  EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "seenstamp10002", ""),
            "10.01.2026%2008:00:00");
  forms::unloadAll();
  server().writeFile("DATA/kunde7/data/10002.ini", kGuestLine + "-77");
  server().writeFile("DATA/kunde7/timestamp/10002.ini", "15.01.2026%2009:56:02");
  clock_.setNow(QDateTime(QDate(2026, 1, 15), QTime(10, 30, 0)));
  server().clearRequests();
  start& s = runStart();
  EXPECT_EQ(s.flicsalltoload, QStringList{"10002"});
  EXPECT_EQ(stationFile("10002"), kGuestLine + "-77\r\n");
  // The same stamp at the start after: nothing is downloaded again.
  forms::unloadAll();
  server().clearRequests();
  runStart();
  for (const QString& path : server().requestPaths()) EXPECT_FALSE(path.contains("/data/")) << path;
}

TEST_F(StartTest, FailingGuestFileDownloadsKeepTheStationCopyAndStamp) {
  autoLogin("hall7");
  // A whole copy of an earlier download.
  const QByteArray good = kGuestLine + "-1234\r\n";
  // (An empty reply read twice is the branch as the server holds it: see below.)
  const sim::Failure failures[] = {sim::Failure::htmlErrorUpper(), sim::Failure::htmlErrorLower(),
                                   sim::Failure::refuse(), sim::Failure::replyWith("kaputt")};
  for (const auto& failure : failures) {
    for (const char* id : {"10001", "10002", "10003"}) {
      platform::writeFileAtomic(DataFolder::Data + id + ".ini", good);
      SaveINISetting(cl_, "temp", QString("timestamp") + id, "01.01.2020 00:00:00");
    }
    server().setFailure(sim::AnyPath, sim::Failure::none());
    for (const char* id : {"10001", "10002", "10003"})
      server().setFailure(QString("DATA/kunde7/data/") + id + ".ini", failure);
    platform::MsgBoxScript::clear();
    runStart();
    for (const char* id : {"10001", "10002", "10003"}) {
      EXPECT_EQ(stationFile(id), good) << id;
      EXPECT_EQ(GetINISetting(cl_, "temp", QString("timestamp") + id, ""), "01.01.2020 00:00:00");
    }
    // A reply that came is the server's word; only files that did not come are said, once.
    if (failure.kind == sim::Failure::Kind::Refuse) {
      ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
      EXPECT_TRUE(platform::MsgBoxScript::last().text.startsWith(
          "Die Gästedateien " + DataFolder::Data + "10001.ini, " + DataFolder::Data +
          "10002.ini, " + DataFolder::Data + "10003.ini konnten nicht vollständig"))
          << platform::MsgBoxScript::last().text.toStdString();
    } else {
      EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty())
          << platform::MsgBoxScript::last().text.toStdString();
    }
    EXPECT_TRUE(cMain::instance().isVisible());
    forms::unloadAll();
    server().clearFailures();
  }
}

// A branch whose last guest went (deleted, or moved to another branch) is an empty file on
// the server. One empty reply keeps the copy, as a reply lost on the way would; the second
// read tells them apart.
TEST_F(StartTest, ABranchFileReadEmptyTwiceEmptiesTheCopy) {
  autoLogin("hall7");
  const auto oldCopies = [&] {
    for (const char* id : {"10001", "10002"}) {
      platform::writeFileAtomic(DataFolder::Data + id + ".ini", kOldCopy);
      SaveINISetting(cl_, "temp", QString("seenstamp") + id, "01.01.2020%2000:00:00");
    }
  };
  oldCopies();
  // 10001: one empty reply on the way, the file itself holds its guest.
  server().failNext("DATA/kunde7/data/10001.ini", sim::Failure::empty());
  ASSERT_TRUE(server().writeFile("DATA/kunde7/data/10002.ini", "\r\n"));
  runStart();
  EXPECT_EQ(stationFile("10001"), kGuestLine + "-10001\r\n");
  EXPECT_EQ(stationFile("10002"), "\r\n\r\n");
  EXPECT_EQ(startup::SeenStamp("10002"),
            server().readFile("DATA/kunde7/timestamp/10002.ini").value_or("?"));
  forms::unloadAll();
  // Every read of the file empty, also of a branch whose file is gone from the server.
  oldCopies();
  ASSERT_TRUE(server().writeFile("DATA/kunde7/data/10001.ini", ""));
  runStart();
  EXPECT_EQ(stationFile("10001"), "\r\n");
}

TEST_F(StartTest, ACopyThatCouldNotBeWrittenIsDownloadedAtTheNextStart) {
  // Another station stored into 10002: the server shows a new stamp and a new guest. The
  // station's copy cannot take the download (a full disk, or the copy set read-only), so
  // the station still holds the old guests and must not take the server's stamp as seen.
  // The next start, the server's stamp unchanged and the copy writable again, downloads the
  // file, and the station works on the server's guests.
  autoLogin("hall7");
  const QString copy = DataFolder::Data + QStringLiteral("10002.ini");
  const QByteArray changed = kGuestLine + "-77";
  std::unique_ptr<testsupport::FullDisk> disk;
  const struct {
    const char* what;
    std::function<bool()> block;  // false: the case cannot be made here
    std::function<void()> free;
  } cases[] = {
      {"a full disk",
       [&] {
         disk = std::make_unique<testsupport::FullDisk>(QString(DataFolder::Data));
         return disk->mounted() && disk->fill();
       },
       [&] { disk.reset(); }},
      {"a read-only copy",
       [&] {
         return QFile::setPermissions(platform::mapPath(copy),
                                      QFileDevice::ReadOwner | QFileDevice::ReadGroup);
       },
       [&] {
         ASSERT_TRUE(QFile::setPermissions(platform::mapPath(copy),
                                           QFileDevice::ReadOwner | QFileDevice::WriteOwner));
       }},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (const char* id : {"10001", "10002", "10003"}) {
      ASSERT_TRUE(platform::writeFileAtomic(DataFolder::Data + id + ".ini", kOldCopy));
      SaveINISetting(cl_, "temp", QString("timestamp") + id, "12.01.2026 09:00:00");
      SaveINISetting(startup::StationMarksFile(), "temp", QString("seenstamp") + id,
                     "10.01.2026%2008:00:00");
    }
    server().writeFile("DATA/kunde7/data/10002.ini", changed);
    server().writeFile("DATA/kunde7/timestamp/10002.ini", "15.01.2026%2009:56:02");
    if (!k.block()) {
      std::cout << k.what << ": cannot be made here" << std::endl;
      disk.reset();
      continue;
    }
    server().clearRequests();
    start& s = runStart();
    EXPECT_EQ(s.flicsalltoload, QStringList{"10002"});
    EXPECT_EQ(server().requestPaths().count("DATA/kunde7/data/10002.ini"), 1);
    EXPECT_EQ(stationFile("10002"), kOldCopy);  // the download did not go in
    forms::unloadAll();

    k.free();
    server().clearRequests();
    runStart();
    EXPECT_EQ(server().requestPaths().count("DATA/kunde7/data/10002.ini"), 1);
    EXPECT_EQ(stationFile("10002"), changed + "\r\n");
    EXPECT_EQ(GetINISetting(startup::StationMarksFile(), "temp", "seenstamp10002", ""),
              "15.01.2026%2009:56:02");
    forms::unloadAll();
  }
}

// A branch file on a slow hall line: the start reaches the server through a peer that sends
// that file at a pace of its own and passes every other request on. The download's limit is
// one second here, so that a transfer of a few seconds spans several.
class SlowLineStart : public StartTest {
 protected:
  void SetUp() override {
    StartTest::SetUp();
    ASSERT_TRUE(peer_.start(server().port()));
    SaveINISetting(cl_, "start", "Server", QStringLiteral("127.0.0.1:%1").arg(peer_.port()));
    autoLogin("hall7");
    for (const char* id : {"10001", "10002", "10003"}) {
      platform::writeFileAtomic(DataFolder::Data + id + ".ini", kOldCopy);
      SaveINISetting(cl_, "temp", QString("timestamp") + id, "12.01.2026 09:00:00");
      SaveINISetting(startup::StationMarksFile(), "temp", QString("seenstamp") + id,
                     "10.01.2026%2008:00:00");
    }
    platform::MsgBoxScript::clear();
  }
  start& runSlowStart() {
    start::instance().DownloadTimeoutMs = 1000;
    return runStart();
  }
  // A branch file of about 320 KB of guest records.
  static QByteArray longFile() {
    QByteArray file;
    for (int i = 0; file.size() < 320 * 1024; ++i)
      file += kGuestLine + "-" + QByteArray::number(i) + "\r\n";
    return file;
  }
  static QString path(const char* id) { return QString("quendal/DATA/kunde7/data/%1.ini").arg(id); }
  testsupport::PacedPeer peer_;
};

TEST_F(SlowLineStart, ABranchFileThatFlowsOverSeveralTimeOutsIsTaken) {
  // Changed on the server since the station's download; it comes in 8 KB every 100 ms.
  SaveINISetting(cl_, "temp", "timestamp10001", "01.01.2026 00:00:00");
  SaveINISetting(startup::StationMarksFile(), "temp", "seenstamp10001", "01.01.2026%2000:00:00");
  const QByteArray file = longFile();
  peer_.pace(path("10001"), {file, 8 * 1024, 100});
  runSlowStart();
  ASSERT_TRUE(QTest::qWaitFor([this] { return peer_.ended(path("10001")); }, 60000));
  EXPECT_TRUE(peer_.outcome(path("10001")).complete);
  EXPECT_EQ(stationFile("10001"), file + "\r\n");
  EXPECT_EQ(GetINISetting(cl_, "temp", "timestamp10001", ""), "15.01.2026 10:00:00");
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
  EXPECT_TRUE(cMain::instance().isVisible());
}

TEST_F(SlowLineStart, ABranchFileThatStallsIsCutKeptAndSaidOnce) {
  // 10001 changed on the server; 10003 is missing on the station. Both stall halfway until
  // the station gives up.
  SaveINISetting(cl_, "temp", "timestamp10001", "01.01.2026 00:00:00");
  SaveINISetting(startup::StationMarksFile(), "temp", "seenstamp10001", "01.01.2026%2000:00:00");
  SaveINISetting(cl_, "temp", "timestamp10003", "01.01.2026 00:00:00");
  SaveINISetting(startup::StationMarksFile(), "temp", "seenstamp10003", "01.01.2026%2000:00:00");
  platform::deleteFile(DataFolder::Data + "10003.ini");
  const QByteArray file = longFile();
  for (const char* id : {"10001", "10003"})
    peer_.pace(path(id), {file, 8 * 1024, 100, file.size() / 2});
  start& s = runSlowStart();
  EXPECT_EQ(s.flicsalltoload, (QStringList{"10003", "10001"}));
  EXPECT_EQ(peer_.outcome(path("10001")).requests, 1);
  EXPECT_EQ(peer_.outcome(path("10003")).requests, 1);
  for (const char* id : {"10001", "10003"}) {
    ASSERT_TRUE(QTest::qWaitFor([&] { return peer_.ended(path(id)); }, 60000)) << id;
    EXPECT_TRUE(peer_.outcome(path(id)).clientClosed) << id;
    EXPECT_EQ(peer_.outcome(path(id)).bytesSent, file.size() / 2) << id;
    EXPECT_EQ(GetINISetting(cl_, "temp", QString("timestamp") + id, ""), "01.01.2026 00:00:00");
  }
  // The old copy stays; the branch without one still has none.
  EXPECT_EQ(stationFile("10001"), kOldCopy);
  EXPECT_EQ(stationFile("10003"), "<missing>");
  // Said once, naming both files and what it means for their guests.
  ASSERT_EQ(platform::MsgBoxScript::shown().size(), 1);
  const platform::ShownMsgBox box = platform::MsgBoxScript::last();
  EXPECT_EQ(box.title, "QUENDAL Hinweis");
  EXPECT_EQ(box.text, "Die Gästedateien " + DataFolder::Data + "10003.ini, " + DataFolder::Data +
                          "10001.ini konnten nicht vollständig vom Server geladen werden (die "
                          "Verbindung ist abgebrochen oder zu langsam). Die Gäste dieser "
                          "Filialen sind eventuell nicht auf dem neuesten Stand. Bitte "
                          "Internetverbindung prüfen und QUENDAL neu starten !");
  EXPECT_TRUE(cMain::instance().isVisible());
  // The next start asks again, and the file that flows now is taken without a word.
  forms::unloadAll();
  platform::MsgBoxScript::clear();
  peer_.pace(path("10001"), {file, 64 * 1024, 10});
  peer_.pace(path("10003"), {file, 64 * 1024, 10});
  runSlowStart();
  EXPECT_EQ(stationFile("10001"), file + "\r\n");
  EXPECT_EQ(stationFile("10003"), file + "\r\n");
  EXPECT_TRUE(platform::MsgBoxScript::shown().isEmpty());
}

TEST_F(StartTest, OfflineStartMakesNoRequest) {
  SaveINISetting(cl_, "OFFLINE", "A", "1");
  autoLogin("hall7");
  start& s = start::instance();
  s.Load();
  // The console's message centre asks beside the start: it has nothing waiting any more.
  ASSERT_TRUE(testsupport::messagesSettled());
  EXPECT_TRUE(server().requests().empty());
  EXPECT_EQ(startup::OfflineMode, 1);
  EXPECT_EQ(s.quendalverz, "OFFLINE");
  EXPECT_TRUE(cMain::instance().isVisible());
  EXPECT_EQ(cMain::instance().HalleName->text(), "OFFLINE");
  EXPECT_FALSE(s.isVisible());
  EXPECT_FALSE(platform::pathExists(startup::systemLogFile(QDate(2026, 1, 15), "10002")));
}

TEST_F(StartTest, LoadAllEmptiesTheDataFolderEvenOffline) {
  SaveINISetting(cl_, "OFFLINE", "A", "1");
  SaveINISetting(cl_, "temp", "LoadAll", "1");
  platform::writeFileAtomic(DataFolder::Data + "10001.ini", "x");
  platform::writeFileAtomic(DataFolder::Data + "10002c.ini", "x");
  start::instance().Load();
  EXPECT_FALSE(platform::pathExists(DataFolder::Data + "10001.ini"));
  EXPECT_FALSE(platform::pathExists(DataFolder::Data + "10002c.ini"));
  EXPECT_EQ(GetINISetting(cl_, "temp", "LoadAll", "-"), "0");
}

TEST_F(StartTest, EmptyLoginIdEndsTheProgram) {
  SaveINISetting(cl_, "start", "log", "1");
  start::instance().Load();
  ASSERT_EQ(platform::ProcessRecorder::exits().size(), 1);
  EXPECT_FALSE(cMain::instance().isVisible());
}

TEST_F(StartTest, UnknownLoginOffersOnlyTheClosePicture) {
  autoLogin("nobody");
  start& s = runStart();
  EXPECT_TRUE(s.RX->isVisibleTo(&s));
  EXPECT_FALSE(forms::IsFormLoaded("cMain"));
}

// A hall name and a customer name with markup in them are shown as the server wrote them:
// the header line and the hall name keep their one line of text, and the hall name lies
// over the header band, where staff read it.
TEST_F(StartTest, NamesFromTheServerAreShownAsWrittenInTheHeader) {
  autoLogin("hall7");
  const QString hall = QStringLiteral("<h1>Halle Mitte</h1>");
  const QString customer = QStringLiteral("<img src=\"x.png\" width=1500 height=900>Nord GmbH");
  server().failNext("DATA/login.cgi",
                    sim::Failure::replyWith("OK\r\nkunde7\r\n" + hall.toLatin1() + "\r\n" +
                                            customer.toLatin1() + "\r\nNord---x---10001\r\n"));
  runStart();
  cMain& console = cMain::instance();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&console));
  const std::pair<QLabel*, QString> shown[] = {{console.HalleName, hall},
                                               {console.Label1, customer}};
  for (const auto& [label, text] : shown) {
    const std::string name = label->objectName().toStdString();
    EXPECT_EQ(label->text(), text) << name;
    EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
    // One line of the label's font, as wide as the characters as written.
    EXPECT_LE(label->sizeHint().height(), 2 * label->fontMetrics().height()) << name;
    EXPECT_LE(label->sizeHint().width(), label->fontMetrics().horizontalAdvance(text) + 8) << name;
  }
  // Nothing lies over the hall name's text: a click on it (or a look) reaches the label.
  const QRect hallText(
      console.HalleName->pos(),
      QSize(console.HalleName->fontMetrics().horizontalAdvance(hall), console.HalleName->height()));
  EXPECT_TRUE(console.HalleName->isVisible());
  EXPECT_EQ(console.childAt(hallText.center()), console.HalleName);
  EXPECT_EQ(console.childAt(console.Label1->geometry().center()), console.Label1);
}

TEST_F(StartTest, ACustomerFolderThatIsNoPlainNameFailsTheLogIn) {
  // The folder goes into every later request path: one that would point elsewhere is
  // refused like an unknown log-in, and no request is built from it.
  autoLogin("hall7");
  for (const char* folder : {"../kunde7", "kunde7/../x", "kunde7#x", "kunde7?a=1", "kunde 7", ""}) {
    server().clearRequests();
    server().failNext("DATA/login.cgi",
                      sim::Failure::replyWith(QByteArray("OK\r\n") + folder +
                                              "\r\nHalle\r\nKunde\r\nNord---x---10001\r\n"));
    start& s = runStart();
    EXPECT_TRUE(s.RX->isVisibleTo(&s)) << folder;
    EXPECT_FALSE(forms::IsFormLoaded("cMain")) << folder;
    EXPECT_EQ(server().requestPaths(), QStringList({"update/filial400.ini", "DATA/login.cgi"}))
        << folder;
    forms::unloadAll();
  }
}

TEST_F(StartTest, NoAdapterRetriesEvery2501Ms) {
  platform::setNetworkAdaptersForTest(QStringList{});
  autoLogin("hall7");
  start& s = start::instance();
  s.Load();
  EXPECT_EQ(s.List1->count(), 1);
  EXPECT_EQ(s.List1->item(0)->text(), "No Network found");
  EXPECT_EQ(s.Timer2->interval(), 2501);
  s.Timer2_Timer();
  EXPECT_EQ(s.Timer2->interval(), 2501);
  platform::setNetworkAdaptersForTest(QStringList{"001B2C0A0FFF", "00AABBCCDDEE"});
  s.Timer2_Timer();
  EXPECT_EQ(s.List1->count(), 2);
  EXPECT_EQ(s.Timer2->interval(), 2502);
  s.Timer2_Timer();
  EXPECT_TRUE(cMain::instance().isVisible());
}

TEST_F(StartTest, ALoginIdWithAQuestionMarkArrivesWhole) {
  // The staff type a login ID with signs that end or split a query.
  ASSERT_TRUE(sim::addCustomer(
      serverDir(),
      {"Nord?7 #1&x", "kunde7", "Halle Nord", "Spielhallen Nord GmbH", {"Mitte---x---10002"}}));
  start& s = start::instance();
  s.Load();
  ASSERT_TRUE(s.Text1->isVisibleTo(&s));
  QTest::keyClicks(s.Text1, QStringLiteral("Nord?7 #1&x"));
  QTest::mouseClick(s.Command1, Qt::LeftButton);
  if (s.Timer2->isActive() && s.Timer2->interval() == 2502) s.Timer2_Timer();

  const auto requests = server().requests();
  const auto login = std::find_if(requests.begin(), requests.end(), [](const auto& r) {
    return r.path == QLatin1String("DATA/login.cgi");
  });
  ASSERT_NE(login, requests.end());
  EXPECT_EQ(login->rawQuery, "Nord%3F7%20%231%26x;10002");
  EXPECT_EQ(s.quendalverz, "kunde7");
  EXPECT_TRUE(cMain::instance().isVisible());
}

// What staff see of a place in a window: the picture the screen holds of the window there
// (nothing while the window has never been put on the screen), and the same place as the
// window draws itself now.
struct PlaceSeen {
  bool visible = false;
  bool onScreen = false;
  QImage screen;
  QImage drawn;
};

PlaceSeen seePlace(QWidget& window, const QRect& place) {
  PlaceSeen seen;
  seen.visible = window.isVisible();
  seen.onScreen = window.windowHandle() && window.windowHandle()->isExposed();
  const QImage shown = window.screen()->grabWindow(window.winId()).toImage();
  if (shown.rect().contains(place))
    seen.screen = shown.copy(place).convertToFormat(QImage::Format_RGB32);
  seen.drawn = window.grab(place).toImage().convertToFormat(QImage::Format_RGB32);
  return seen;
}

int inkPixels(const QImage& image) {
  int ink = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) ink += qGray(image.pixel(x, y)) < 128;
  return ink;
}

// The place is on the screen as the window draws it, and what it draws has ink.
void expectPaintedOnScreen(const PlaceSeen& at, const std::string& what) {
  EXPECT_TRUE(at.visible) << what;
  EXPECT_TRUE(at.onScreen) << what;
  EXPECT_GT(inkPixels(at.drawn), 50) << what;
  EXPECT_FALSE(at.screen.isNull()) << what << ": nothing of the window on the screen";
  EXPECT_TRUE(at.screen == at.drawn) << what << ": the screen shows " << inkPixels(at.screen)
                                     << " dark pixels of " << inkPixels(at.drawn);
}

// With the register switch on and a register companion that never answers, the start
// waits on the console for about ten minutes: the console is on the screen and each text
// of the wait is painted there while the wait holds the program.
TEST_F(StartTest, TheRegisterLogInWaitIsPaintedOnTheShownConsole) {
  autoLogin("hall7");
  const auto stored = [](const QString& plain) {
    return guest::WireCodes(*guest::ScrambleText(plain, 4, true)).toLatin1();
  };
  server().writeFile("DATA/kunde7/x10002.ini",
                     "[clients]\r\nOASIS=1\r\nOASISUser=" + stored("benutzer") +
                         "\r\nOASISpwd=" + stored("geheim#1") + "\r\nOASISSite=Halle-3\r\n");
  server().writeFile("oasis2.ini", "[LOG]\nurl=x");
  testsupport::putFile(admission::pellvarnPath(), "#!/bin/sh\nexit 0\n");
  std::map<QString, PlaceSeen> seen;
  clock_.setSleepHook([&seen](int) {
    if (!forms::exists<cMain>()) return;
    cMain& c = cMain::instance();
    const QString text = c.Meldung->text();
    if ((text == admission::RegisterLoginText::ConfirmCertificate ||
         text == admission::RegisterLoginText::Unreachable) &&
        !seen.count(text))
      seen[text] = seePlace(c, c.Meldung->geometry());
  });

  runStart();
  clock_.setSleepHook({});

  ASSERT_EQ(seen.size(), 2u);
  for (const auto& [text, at] : seen) expectPaintedOnScreen(at, text.toStdString());
  // The wait ran its whole length: the companion never answered.
  EXPECT_GE(clock_.totalSleptMs(), 1000 + 1000 + 600 * 1000 + 1000 + 8000);
}

// Without an answer from the central server the start form waits for it for half a
// minute: the form is on the screen with its text, and the bar grows there while it waits.
TEST_F(StartTest, TheWaitForTheServerIsPaintedOnTheShownStartForm) {
  server().setFailure("update/filial400.ini", sim::Failure::refuse());
  QList<PlaceSeen> seen;
  int sleeps = 0;
  clock_.setSleepHook([&](int) {
    start& s = start::instance();
    if (++sleeps == 1 || sleeps == 30)
      seen << seePlace(s, s.Status->geometry().united(s.Label4->geometry()));
  });

  start::instance().Load();
  clock_.setSleepHook({});

  ASSERT_EQ(seen.size(), 2);
  expectPaintedOnScreen(seen[0], "first try");
  expectPaintedOnScreen(seen[1], "30th try");
  EXPECT_FALSE(seen[0].drawn == seen[1].drawn) << "the bar did not grow";
}

TEST_F(StartTest, RememberBox) {
  start& s = start::instance();
  s.Load();
  s.Text1->setText("hall7");
  s.check1->setChecked(true);
  s.check1_Click();
  EXPECT_EQ(GetINISetting(cl_, "start", "log", ""), "1");
  EXPECT_EQ(GetINISetting(cl_, "start", "ID", ""), "hall7");

  s.check1->setChecked(false);
  s.check1_Click();
  EXPECT_EQ(GetINISetting(cl_, "start", "log", ""), "0");
  EXPECT_EQ(GetINISetting(cl_, "start", "ID", "-"), "");
  EXPECT_TRUE(s.Text1->text().isEmpty());

  platform::deleteFile(cl_);
  s.check1->setChecked(true);
  s.check1_Click();
  EXPECT_FALSE(s.check1->isChecked());
  EXPECT_FALSE(platform::pathExists(cl_));
}

}  // namespace
