// The register's web pages as the register web-page form reads them: the fuzz bytes are a
// page's outer HTML (UTF-8, as the web engine hands over any page's text; once more as
// UTF-16 code units, lone surrogates included) and go through every judgement of a page.
//
// - Look-up answer: none exactly when the page holds none of "nicht gesperrt", "ist
//   gesperrt", "Ungültige Eingabe", "mehr als einen Treffer" (case and all); otherwise the
//   code of the last of these, in this order, that it holds (0, 1, 3, 4), green only for 0,
//   unload after 500 ms for 0 and 1, 5000 ms for 3 and 4. Adding "mehr als einen Treffer"
//   anywhere makes any page code 4; adding "ist gesperrt" makes no page "not blocked".
// - Error page: "Forbidden" anywhere wins over "Internal Server Error"; neither, no message.
// - Page kinds: each is the plain search for its texts.

#include <cstring>
#include <string_view>

#include "admission/register_pages.h"
#include "fuzz_check.h"

namespace {

namespace pages = admission::registerpages;

bool holds(const QString& page, const char16_t* text) {
  const std::u16string_view haystack(reinterpret_cast<const char16_t*>(page.utf16()),
                                     size_t(page.size()));
  return haystack.find(std::u16string_view(text)) != std::u16string_view::npos;
}

// The code a plain reading of the page gives; -1 for none.
int plainCode(const QString& page) {
  int code = -1;
  if (holds(page, u"nicht gesperrt")) code = 0;
  if (holds(page, u"ist gesperrt")) code = 1;
  if (holds(page, u"Ungültige Eingabe")) code = 3;
  if (holds(page, u"mehr als einen Treffer")) code = 4;
  return code;
}

void checkLookup(const QString& page) {
  const pages::LookupAnswer* answer = pages::lookupAnswer(page);
  const int code = plainCode(page);
  if (code < 0) {
    FUZZ_CHECK(answer == nullptr, "no answer text, no answer");
  } else {
    FUZZ_CHECK(answer != nullptr, "an answer text gives an answer");
    FUZZ_CHECK(answer->code == code, "the last answer text in the order wins");
    FUZZ_CHECK(answer->green == (code == 0), "only \"not blocked\" is green");
    FUZZ_CHECK(answer->unloadMs == (code <= 1 ? 500 : 5000), "the unload delay of the code");
    FUZZ_CHECK(!answer->message.isEmpty(), "an answer has its message");
  }

  const int cut = int(page.size() / 2);
  const QString several = page.left(cut) + QStringLiteral("mehr als einen Treffer") + page.mid(cut);
  const pages::LookupAnswer* severalAnswer = pages::lookupAnswer(several);
  FUZZ_CHECK(severalAnswer && severalAnswer->code == 4, "several hits override everything");
  const QString blocked = page + QStringLiteral("<i title=\"ist gesperrt\"></i>");
  const pages::LookupAnswer* blockedAnswer = pages::lookupAnswer(blocked);
  FUZZ_CHECK(blockedAnswer && blockedAnswer->code != 0, "\"blocked\" overrides \"not blocked\"");
}

void checkProblem(const QString& page) {
  const std::optional<QString> message = pages::problemMessage(page);
  if (holds(page, u"Forbidden"))
    FUZZ_CHECK(message == QStringLiteral("OASIS meldet - Verboten"), "\"Forbidden\" wins");
  else if (holds(page, u"Internal Server Error"))
    FUZZ_CHECK(message == QStringLiteral("OASIS meldet - Server ERROR"), "a server error");
  else
    FUZZ_CHECK(!message, "no error text, no message");
}

void checkKinds(const QString& page) {
  FUZZ_CHECK(pages::isUnreachablePage(page) == holds(page, u"Kein Zugriff auf Seite"),
             "the unreachable page");
  FUZZ_CHECK(pages::isLoginPage(page) ==
                 (holds(page, u"Betriebsstättenkennung") || holds(page, u"Mitarbeiterkennung")),
             "the log-in page");
  FUZZ_CHECK(pages::isStatusPage(page) == holds(page, u"Spielerdaten - Status abfragen"),
             "the status page");
  FUZZ_CHECK(pages::offersNewBan(page) == holds(page, u"neue Sperre eintragen"),
             "the page offering a new ban");
  FUZZ_CHECK(pages::isNewBanForm(page) == holds(page, u"speichern"), "the new-ban form");
}

void checkPage(const QString& page) {
  checkLookup(page);
  checkProblem(page);
  checkKinds(page);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  checkPage(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
  QString units(qsizetype(size / 2), Qt::Uninitialized);
  std::memcpy(units.data(), data, size_t(units.size()) * sizeof(QChar));
  checkPage(units);
  return 0;
}
