// The register query's plain steps: the guest's fields as the register takes them, and the
// query in OASISToDo.INI: its keys and values, its order, and what a companion watching
// the file sees while the client writes.
#include <gtest/gtest.h>

#include <QFile>

#include "admission/register_query.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/paths.h"
#include "support/qt_print.h"

namespace {

namespace todo = admission::todo;
using admission::prepareForRegisterQuery;

guest::GuestFields prepared(guest::GuestFields fields) {
  prepareForRegisterQuery(fields);
  return fields;
}

TEST(RegisterQueryFields, WhichFieldsGetWhichStep) {
  guest::GuestFields fields;
  fields.fill(QStringLiteral("Ärger é"));
  const guest::GuestFields out = prepared(fields);
  for (int i = 0; i < 16; ++i) {
    SCOPED_TRACE(i);
    // German letters written out in 1 to 6, accents stripped in 1, 2 and 6 only.
    const char* expected = (i == 1 || i == 2 || i == 6) ? "Aerger e"
                           : (i >= 3 && i <= 5)         ? "Aerger é"
                                                        : "Ärger é";
    EXPECT_EQ(out[i], QString::fromUtf8(expected));
  }
}

TEST(RegisterQueryFields, GermanLettersAccentsAndTheBirthPlacesNobodyQueries) {
  struct Case {
    int field;
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {1, "Müller-Lüdenscheidt", "Mueller-Luedenscheidt"},
      {1, "ÄÖÜäöüß", "AeOeUeaeoeuess"},
      {1, "Straße", "Strasse"},
      {1, "José Çelik", "Jose Celik"},
      {2, "Zoë Ana-Sofía", "Zoe Ana-Sofia"},
      {2, "Jürgen Éric", "Juergen Eric"},
      {3, "Groß", "Gross"},
      {3, "Garçon", "Garçon"},
      {4, "Renée Höß", "Renée Hoess"},
      {5, "05.03.1971", "05.03.1971"},
      // Written out before the accents go: Ö is "Oe", not the plain letter of the fold.
      {6, "Österreich", "Oesterreich"},
      {6, "Ängelholm", "Aengelholm"},
      {6, "Besançon", "Besancon"},
      {6, "non", ""},
      {6, "NON", ""},
      {6, "nOn", ""},
      {6, "intern", ""},
      {6, "Intern", ""},
      // Never sent (the check skips the query for it), but emptied like any case of it.
      {6, "INTERN", ""},
      {6, "non ", "non "},
      {6, "Nonnweiler", "Nonnweiler"},
      {6, "Internat", "Internat"},
      {6, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.in) + " in field " + std::to_string(c.field));
    guest::GuestFields fields;
    fields[c.field] = QString::fromUtf8(c.in);
    EXPECT_EQ(prepared(fields)[c.field], QString::fromUtf8(c.out));
  }
}

TEST(RegisterQueryFields, QueryTakesNameFirstNamesBirthDateAndPlace) {
  guest::GuestFields fields;
  for (int i = 0; i < 16; ++i) fields[i] = QStringLiteral("f%1").arg(i);
  const admission::RegisterQueryData q = admission::registerQueryData(fields);
  EXPECT_EQ(q.NN, "f1");
  EXPECT_EQ(q.VN, "f2");
  EXPECT_EQ(q.GEB, "f5");
  EXPECT_EQ(q.GORT, "f6");
}

// --- The file ---

QString at(const char* section, const char* key) {
  return iniDateien::GetINISetting(admission::oasisToDoFile(), section, key, "<none>");
}

admission::RegisterQueryData guestOf(const char* nn, const char* vn, const char* geb,
                                     const char* gort) {
  guest::GuestFields fields;
  fields[1] = QString::fromUtf8(nn);
  fields[2] = QString::fromUtf8(vn);
  fields[5] = QString::fromUtf8(geb);
  fields[6] = QString::fromUtf8(gort);
  prepareForRegisterQuery(fields);
  return admission::registerQueryData(fields);
}

TEST(RegisterQueryFile, WritesTheQueryAndKeepsTheLogInKeys) {
  // The file as the log-in hand-off and the test-mode switch left it.
  const QByteArray before =
      "[SYS]\r\nState=-\r\nToDo=RUN\r\n[STATUS]\r\nRES=RUN\r\n"
      "[LOG]\r\nB=-\r\nBN=-\r\nP=-\r\nF=FULL\r\nS=Halle-3\r\n";
  platform::writeFileAtomic(admission::oasisToDoFile(), before);

  admission::writeRegisterQuery(guestOf("Müller-Lüdenscheidt", "Jürgen José", "05.03.1971", "Non"));

  EXPECT_EQ(at("SYS", "ToDo"), "Abfrage");
  EXPECT_EQ(at("SYS", "State"), "-");
  EXPECT_EQ(at("STATUS", "RES"), "-");
  EXPECT_EQ(at("DATEN", "NN"), "Mueller-Luedenscheidt");
  EXPECT_EQ(at("DATEN", "VN"), "Juergen Jose");
  EXPECT_EQ(at("DATEN", "GEB"), "05.03.1971");
  EXPECT_EQ(at("DATEN", "GORT"), "");
  EXPECT_EQ(at("LOG", "F"), "FULL");
  EXPECT_EQ(at("LOG", "S"), "Halle-3");
  EXPECT_EQ(at("LOG", "B"), "-");
  // The file holds plain ASCII and every line the log-in wrote.
  const QByteArray after = platform::readFileBytes(admission::oasisToDoFile()).value_or("");
  EXPECT_TRUE(
      after.contains("[DATEN]\r\nNN=Mueller-Luedenscheidt\r\nVN=Juergen Jose\r\n"
                     "GEB=05.03.1971\r\nGORT=\r\n"))
      << after.toStdString();
  EXPECT_TRUE(after.contains("F=FULL\r\nS=Halle-3\r\n"));
  for (char c : after) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  // The file that carries the register password is its owner's only, also when the query
  // is the first to write it in this run.
  EXPECT_EQ(QFile::permissions(platform::mapPath(admission::oasisToDoFile())),
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                QFileDevice::WriteUser);
}

TEST(RegisterQueryFile, CommandTakenAwayFirstAndHandedOverLast) {
  QStringList writes;
  for (const admission::ToDoWrite& w :
       admission::registerQueryWrites(guestOf("Groß", "Lü", "01.02.1990", "Köln")))
    writes << QStringLiteral("%1/%2=%3").arg(w.key.section, w.key.name, w.value);
  EXPECT_EQ(writes, QStringList({"SYS/ToDo=-", "SYS/State=-", "STATUS/RES=-", "DATEN/NN=Gross",
                                 "DATEN/VN=Lue", "DATEN/GEB=01.02.1990", "DATEN/GORT=Koeln",
                                 "SYS/ToDo=Abfrage"}));
}

// A companion as fast as can be: after every single write of the client it reads the file
// once, and when that reading shows a query (ToDo "Abfrage", State "-") it takes it up and
// answers at once, RES before State. Whatever the file held before, it must take up
// exactly one query, with this guest's data, and its answer must stay.
TEST(RegisterQueryFile, AnInstantCompanionTakesUpOnlyTheNewGuestAndKeepsItsAnswer) {
  const QByteArray previousGuest = "[DATEN]\r\nNN=Alt\r\nVN=Anna\r\nGEB=01.01.1950\r\nGORT=Rom\r\n";
  struct Before {
    const char* what;
    QByteArray file;
  };
  const Before befores[] = {
      {"no file yet", {}},
      {"after the log-in", "[SYS]\r\nState=-\r\nToDo=RUN\r\n[STATUS]\r\nRES=RUN\r\n"},
      {"after a refused log-in", "[SYS]\r\nState=ERROR\r\nToDo=RUN\r\n[STATUS]\r\nRES=Nein\r\n"},
      {"after an answered query",
       "[SYS]\r\nToDo=Abfrage\r\nState=0\r\n[STATUS]\r\nRES=frei\r\n" + previousGuest},
      {"after a query without answer",
       "[SYS]\r\nToDo=Abfrage\r\nState=-\r\n[STATUS]\r\nRES=-\r\n" + previousGuest},
      {"after the end command", "[SYS]\r\nToDo=ENDE\r\nState=-\r\n[STATUS]\r\nRES=-\r\n"},
  };
  const admission::RegisterQueryData guest = guestOf("Müller", "Jörg", "05.03.1971", "Besançon");
  const QStringList guestData = {"Mueller", "Joerg", "05.03.1971", "Besancon"};
  for (const Before& b : befores) {
    SCOPED_TRACE(b.what);
    platform::deleteFile(admission::oasisToDoFile());
    if (!b.file.isEmpty()) platform::writeFileAtomic(admission::oasisToDoFile(), b.file);

    QList<QStringList> takenUp;
    for (const admission::ToDoWrite& w : admission::registerQueryWrites(guest)) {
      todo::write(w.key, w.value);
      const QByteArray now = platform::readFileBytes(admission::oasisToDoFile()).value_or("");
      if (todo::valueIn(now, todo::ToDo) == "Abfrage" && todo::valueIn(now, todo::State) == "-") {
        takenUp << QStringList{todo::valueIn(now, todo::NN), todo::valueIn(now, todo::VN),
                               todo::valueIn(now, todo::GEB), todo::valueIn(now, todo::GORT)};
        todo::write(todo::RES, "Antwort");
        todo::write(todo::State, "1");
      }
    }
    EXPECT_EQ(takenUp, QList<QStringList>{guestData});
    EXPECT_EQ(at("STATUS", "RES"), "Antwort");
    EXPECT_EQ(at("SYS", "State"), "1");
  }
}

}  // namespace
