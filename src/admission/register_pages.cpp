/*
 * Recognises the register's pages by fixed texts in their HTML and looks up the page's element
 * names in oasis2.ini. The checks keep nothing between calls and can be asked in any order; where
 * several texts match one page, the order of the tests decides.
 */
#include "admission/register_pages.h"

#include "platform/ini.h"
#include "platform/paths.h"

namespace admission::registerpages {

bool isUnreachablePage(QStringView pagehtml) {
  return pagehtml.contains(PageText::Unreachable);
}

bool isLoginPage(QStringView pagehtml) {
  return pagehtml.contains(PageText::SiteId) || pagehtml.contains(PageText::StaffId);
}

bool isStatusPage(QStringView pagehtml) {
  return pagehtml.contains(PageText::StatusPage);
}

bool offersNewBan(QStringView pagehtml) {
  return pagehtml.contains(PageText::NewBanOffer);
}

bool isNewBanForm(QStringView pagehtml) {
  return pagehtml.contains(PageText::NewBanForm);
}

std::span<const LookupAnswer> lookupAnswers() {
  // Static, so the pointers lookupAnswer hands out stay valid. The order ranks the answers: with
  // "ist gesperrt" moved above "nicht gesperrt", a page holding both would yield code 0 instead of
  // 1.
  static const LookupAnswer answers[] = {
      {QStringLiteral("nicht gesperrt"), 0,
       QStringLiteral("----------------------------- Spieler NICHT gesperrt "
                      "----------------------------"),
       true, 500},
      {QStringLiteral("ist gesperrt"), 1,
       QStringLiteral("----------------------------- Spieler GESPERRT "
                      "-----------------------------"),
       false, 500},
      {QStringLiteral("Ungültige Eingabe"), 3,
       QStringLiteral("Abfrage nicht möglich !!! Ungültige Zeichen."), false, 5000},
      {QStringLiteral("mehr als einen Treffer"), 4,
       QStringLiteral("OASIS - Abfrage ergab mehrere Treffer. Bitte manuell mit Ausweis prüfen !"),
       false, 5000},
  };
  return answers;
}

const LookupAnswer* lookupAnswer(QStringView pagehtml) {
  const LookupAnswer* found = nullptr;
  for (const LookupAnswer& answer : lookupAnswers())
    if (pagehtml.contains(answer.pageText)) found = &answer;
  // Points into the static table, so the caller must not delete it.
  return found;
}

std::optional<QString> problemMessage(QStringView pagehtml) {
  std::optional<QString> message;
  if (pagehtml.contains(PageText::ServerError)) message = Message::ServerError;
  // Tested second so that it overwrites the server error.
  if (pagehtml.contains(PageText::Forbidden)) message = Message::Forbidden;
  return message;
}

QString defaultFormIndex(const QString& section) {
  if (section == Section::Ban) return QStringLiteral("5");
  return QStringLiteral("2");
}

QString pageSetting(const QString& section, const QString& key) {
  // A missing "F" gives "5" in SPERRE and "2" in LOG or LOOK; any other missing key gives an empty
  // name.
  const QString fallback = key == FormKey ? defaultFormIndex(section) : QString();
  return iniDateien::GetINISetting(DataFolder::file(QStringLiteral("oasis2.ini")), section, key,
                                   fallback);
}

}  // namespace admission::registerpages
