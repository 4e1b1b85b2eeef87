#include "admission/register_query.h"

#include <array>

#include "guest/ascii_fold.h"

namespace admission {

namespace {

const std::array<RegisterAnswer, 7>& answers() {
  static const std::array<RegisterAnswer, 7> table = {{
      {QLatin1String("0"), RegisterCode::NotBlocked,
       QStringLiteral("----------------------------- Spieler NICHT gesperrt "
                      "----------------------------"),
       RegisterUnloadClearMs, true},
      {QLatin1String("1"), RegisterCode::Blocked,
       QStringLiteral("----------------------------- Spieler GESPERRT ---------------------------"),
       RegisterUnloadClearMs, false},
      {QLatin1String("3"), RegisterCode::InvalidCharacters,
       QStringLiteral("Abfrage nicht möglich !!! Ungültige Zeichen."), RegisterUnloadMs, false},
      {QLatin1String("4"), RegisterCode::SeveralHits,
       QStringLiteral("OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !"),
       RegisterUnloadMs, false},
      {QLatin1String("6"), RegisterCode::BirthDateTooOld,
       QStringLiteral("OASIS - Abfrage - Geburtstaum nicht gültig > 120 Jahre"), RegisterUnloadMs,
       false},
      {QLatin1String("7"), RegisterCode::Maintenance,
       QStringLiteral("OASIS meldet - Wartungsarbeiten!"), RegisterUnloadMs, false},
      {QLatin1String("8"), RegisterCode::InvalidInput,
       QStringLiteral("OASIS meldet - ungültige Eingabe!"), RegisterUnloadMs, false},
  }};
  return table;
}

}  // namespace

std::span<const RegisterAnswer> knownRegisterAnswers() {
  return answers();
}

const RegisterAnswer* knownRegisterAnswer(QStringView state) {
  for (const RegisterAnswer& answer : answers())
    if (state == answer.state) return &answer;
  return nullptr;
}

QString writeOutGermanLetters(const QString& text) {
  static const std::array<std::pair<QChar, QLatin1String>, 7> letters = {{
      {QChar(0x00C4), QLatin1String("Ae")},  // Ä
      {QChar(0x00D6), QLatin1String("Oe")},  // Ö
      {QChar(0x00DC), QLatin1String("Ue")},  // Ü
      {QChar(0x00E4), QLatin1String("ae")},  // ä
      {QChar(0x00F6), QLatin1String("oe")},  // ö
      {QChar(0x00FC), QLatin1String("ue")},  // ü
      {QChar(0x00DF), QLatin1String("ss")},  // ß
  }};
  QString out = text;
  for (const auto& [letter, written] : letters) out.replace(letter, written);
  return out;
}

void prepareForRegisterQuery(guest::GuestFields& fields) {
  QString& birthPlace = fields[6];
  if (birthPlace.compare(QLatin1String("non"), Qt::CaseInsensitive) == 0 ||
      birthPlace.compare(QLatin1String("intern"), Qt::CaseInsensitive) == 0)
    birthPlace.clear();
  for (int i = 1; i <= 6; ++i) fields[i] = writeOutGermanLetters(fields[i]);
  for (int i : {1, 2, 6}) fields[i] = guest::StripAccents(fields[i]);
}

RegisterQueryData registerQueryData(const guest::GuestFields& prepared) {
  return {prepared[1], prepared[2], prepared[5], prepared[6]};
}

QList<ToDoWrite> registerQueryWrites(const RegisterQueryData& query) {
  // Pellvarn takes up a query when one reading of the file shows ToDo "Abfrage" together
  // with State "-"; it then reads the guest from [DATEN] and answers RES first, State last.
  // Before this query the file may already show that pair: after the log-in (State stays
  // "-") or after a query that got no answer (ToDo stays "Abfrage"). So:
  // - ToDo := "-" comes first and takes the command away, whatever State says: from here
  //   on Pellvarn sees nothing to do, and it cannot take up the previous guest's data or
  //   a half-written new guest;
  // - State, RES and the guest's data follow while no command stands;
  // - ToDo := "Abfrage" comes last and is the one write that hands the query over. The
  //   client writes neither State nor RES after it, so Pellvarn's answer, whenever it
  //   comes, is never overwritten.
  // (An answer Pellvarn still owed to an earlier query that got none, landing while these
  // writes run, cannot be told apart: the file carries no query number.)
  const QString nothing = todo::Nothing;
  return {
      {todo::ToDo, nothing},    {todo::State, nothing},    {todo::RES, nothing},
      {todo::NN, query.NN},     {todo::VN, query.VN},      {todo::GEB, query.GEB},
      {todo::GORT, query.GORT}, {todo::ToDo, todo::Query},
  };
}

bool writeRegisterQuery(const RegisterQueryData& query) {
  for (const ToDoWrite& w : registerQueryWrites(query))
    if (!todo::write(w.key, w.value)) return false;
  return true;
}

void RegisterAnswerOwed::beforeQuery(const QString& stateNow) {
  if (stateNow != todo::Nothing) owed_ = false;
}

void RegisterAnswerOwed::afterWait(const QString& stateNow) {
  owed_ = stateNow == todo::Nothing;
}

}  // namespace admission
