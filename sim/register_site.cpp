/*
 * Answers HTTP requests on loopback with fixed HTML pages, chosen by path, and keeps a log of what
 * was asked. The peer hands each request to Private::handle, which decodes the fields, logs them
 * and picks the page under one mutex, then encodes the page and sends it. The setters change
 * account, fault and answer under the same mutex, so a test may switch them while the server runs.
 * No session is kept: the look-up and ban pages answer without a log-in before them. The port, and
 * so any URL, is useful only after a successful start().
 */
#include "register_site.h"

#include "http_peer.h"

#include <httplib.h>

#include <mutex>

#include "platform/codepage.h"

namespace sim {

namespace {

// Element names of the pages; oasis2Ini() gives them to the form.
const char* const Oasis2Ini =
    "[LOG]\r\n"
    "F=2\r\n"
    "U=bstk\r\n"
    "UN=mkenn\r\n"
    "PW=kennwort\r\n"
    "B=anmelden\r\n"
    "[LOOK]\r\n"
    "F=2\r\n"
    "NN=nachname\r\n"
    "VN=vorname\r\n"
    "G=gebdat\r\n"
    "GO=gebort\r\n"
    "B=abfragen\r\n"
    "[SPERRE]\r\n"
    "BN=sperrverwaltung\r\n"
    "B=neuesperre\r\n"
    "F=5\r\n"
    "NN=s_nachname\r\n"
    "VN=s_vorname\r\n"
    "G=s_gebdat\r\n"
    "GO=s_gebort\r\n"
    "STR=s_strasse\r\n"
    "PLZ=s_plz\r\n"
    "ORT=s_ort\r\n"
    "HNR=s_hausnr\r\n";

// Both values go into one arg() call, which fills the markers in a single pass. A "%1" inside the
// body therefore stays as it is; chained calls would replace it.
QString page(const QString& title, const QString& body) {
  return QStringLiteral(
             "<!DOCTYPE html>\n<html><head><meta charset=\"windows-1252\"><title>%1</title></head>"
             "<body><div id=\"kopf\">OASIS - Spielersperrsystem</div>\n%2\n</body></html>\n")
      .arg(title, body);
}

// The site's search and language forms, which stand before every page's own forms.
const QString SiteForms = QStringLiteral(
    "<form name=\"suche\" action=\"/suche\"><input name=\"suchbegriff\"></form>\n"
    "<form name=\"sprache\" action=\"/sprache\"><select name=\"lang\"><option>de</option>"
    "</select></form>\n");

// The form named "login" must stay behind exactly two others: SiteForms supplies indexes 0 and 1,
// which makes it number 2, the F of [LOG]. An empty notice leaves an empty paragraph, so the
// layout is the same on the first visit and after a failed log-in.
QString loginPage(const QString& notice) {
  return page(QStringLiteral("OASIS - Anmeldung"),
              SiteForms + QStringLiteral("<p class=\"hinweis\">%1</p>\n"
                                         "<form name=\"login\" action=\"/anmelden\">\n"
                                         "<label>Betriebsstättenkennung <input name=\"bstk\">"
                                         "</label>\n"
                                         "<label>Mitarbeiterkennung <input name=\"mkenn\">"
                                         "</label>\n"
                                         "<label>Kennwort <input type=\"password\" "
                                         "name=\"kennwort\"></label>\n"
                                         "<input type=\"submit\" id=\"anmelden\" "
                                         "name=\"anmelden\" value=\"Anmelden\">\n"
                                         "</form>")
                              .arg(notice));
}

// The input names match [LOOK], and the link's id matches BN of [SPERRE]. The submit button has an
// id but no name, so a look-up sends just the four inputs. The page defines no sitzungsuhrStarten;
// calling it after the alert is what raises the script error, so it has to stay undefined.
QString statusPage() {
  return page(QStringLiteral("Spielerdaten - Status abfragen"),
              SiteForms + QStringLiteral(
                              "<h1>Spielerdaten - Status abfragen</h1>\n"
                              "<form name=\"abfrage\" action=\"/abfrage\">\n"
                              "<label>Nachname <input name=\"nachname\"></label>\n"
                              "<label>Vorname <input name=\"vorname\"></label>\n"
                              "<label>Geburtsdatum <input name=\"gebdat\"></label>\n"
                              "<label>Geburtsort <input name=\"gebort\"></label>\n"
                              "<input type=\"submit\" id=\"abfragen\" value=\"Status abfragen\">\n"
                              "</form>\n"
                              "<a id=\"sperrverwaltung\" href=\"/sperren\">Sperren verwalten</a>\n"
                              "<script>alert('Ihre Sitzung endet nach 20 Minuten ohne Eingabe.');"
                              "sitzungsuhrStarten();</script>"));
}

// The page depends on the scripted answer alone, not on the person looked up. The switch has no
// default, so a compiler can warn when a new Answer has no text here; such a value would give a
// page with an empty result.
QString answerPage(RegisterSite::Answer answer) {
  QString result;
  switch (answer) {
    case RegisterSite::Answer::NotBlocked:
      result = QStringLiteral("<p class=\"ergebnis\">Der Spieler ist nicht gesperrt.</p>");
      break;
    case RegisterSite::Answer::Blocked:
      result = QStringLiteral("<p class=\"ergebnis\">Der Spieler ist gesperrt.</p>");
      break;
    case RegisterSite::Answer::InvalidInput:
      result = QStringLiteral(
          "<p class=\"ergebnis\">Ungültige Eingabe: Die Daten enthalten unzulässige "
          "Zeichen.</p>");
      break;
    case RegisterSite::Answer::SeveralHits:
      result =
          QStringLiteral("<p class=\"ergebnis\">Die Abfrage ergab mehr als einen Treffer.</p>");
      break;
    // The picture's source is an empty data URL, so showing it sends no further request that would
    // turn up in the log.
    case RegisterSite::Answer::BlockedAttribute:
      result = QStringLiteral(
          "<p class=\"ergebnis\"><img src=\"data:,\" alt=\"Spieler ist gesperrt\"> "
          "Status: <b>S</b></p>");
      break;
    case RegisterSite::Answer::Pending:
      result = QStringLiteral("<p class=\"ergebnis\">Die Abfrage wird bearbeitet.</p>");
      break;
  }
  return page(QStringLiteral("OASIS - Ergebnis"),
              SiteForms + QStringLiteral("<h1>Ergebnis der Statusabfrage</h1>\n") + result);
}

// The link's id is the B of [SPERRE]. The form on the page behind it has the same word as its
// name, but that is a different element.
QString banPages() {
  return page(QStringLiteral("OASIS - Sperren verwalten"),
              SiteForms + QStringLiteral("<h1>Sperren verwalten</h1>\n"
                                         "<a id=\"neuesperre\" href=\"/sperren/neu\">neue "
                                         "Sperre eintragen</a>"));
}

// Form order matters here: SiteForms gives 0 and 1, "abmelden" is 2, "filter" 3, "sperrsuche" 4
// and "neuesperre" 5, the F of [SPERRE]. A form added or removed before the last one shifts that
// index. Filling in s_nachname by name across the whole page would hit form 4 first.
QString newBanPage() {
  QString forms = SiteForms;
  forms += QStringLiteral(
      "<form name=\"abmelden\" action=\"/abmelden\"><input type=\"submit\" value=\"Abmelden\">"
      "</form>\n"
      "<form name=\"filter\" action=\"/sperren\"><select name=\"art\"><option>alle</option>"
      "</select></form>\n"
      "<form name=\"sperrsuche\" action=\"/sperren\"><input name=\"s_nachname\"></form>\n");
  forms += QStringLiteral(
      "<form name=\"neuesperre\" action=\"/sperren/speichern\">\n"
      "<input name=\"s_nachname\"> <input name=\"s_vorname\"> <input name=\"s_gebdat\">\n"
      "<input name=\"s_gebort\"> <input name=\"s_strasse\"> <input name=\"s_plz\">\n"
      "<input name=\"s_ort\"> <input name=\"s_hausnr\">\n"
      "<input type=\"submit\" id=\"speichern\" value=\"Sperre speichern\">\n"
      "</form>");
  return page(QStringLiteral("OASIS - Neue Sperre"),
              forms + QStringLiteral("<h1>Neue Sperre</h1>"));
}

// The error pages leave out SiteForms and so hold no form at all; a client that goes straight for
// form 2 finds nothing.
const QString ServerErrorPage =
    page(QStringLiteral("500 Internal Server Error"),
         QStringLiteral(
             "<h1>Internal Server Error</h1><p>The server encountered an internal error.</p>"));
const QString ForbiddenPage =
    page(QStringLiteral("403 Forbidden"),
         QStringLiteral("<h1>Forbidden</h1><p>You don't have permission to access this "
                        "resource.</p>"));
// A client that looks for both error texts finds both here, so the order of its checks decides
// which one it reports.
const QString ServerErrorForbiddenPage =
    page(QStringLiteral("500 Internal Server Error"),
         QStringLiteral("<h1>Internal Server Error</h1><p>Upstream answered: Forbidden</p>"));

}  // namespace

// The mutex guards everything declared after it, since handle() runs on the peer's side while a
// test calls the setters and readers. The peer itself is used without it.
struct RegisterSite::Private {
  HttpPeer peer;
  mutable std::mutex mutex;
  QString siteId = QStringLiteral("R1000001");
  QString user = QStringLiteral("001");
  QString password = QStringLiteral("Kennwort1");
  LoginFault loginFault = LoginFault::None;
  Answer answer = Answer::NotBlocked;
  QList<Request> log;

  void handle(const httplib::Request& req, httplib::Response& res) {
    Request entry{QString::fromStdString(req.path), {}};
    // The library has already undone the percent encoding, leaving raw bytes that are read as ANSI
    // text: %FC arrives as byte FC and becomes "ü". If a key occurs twice, the later value
    // replaces the earlier one.
    for (const auto& [key, value] : req.params)
      entry.fields.insert(platform::fromAnsi(QByteArray::fromStdString(key)),
                          platform::fromAnsi(QByteArray::fromStdString(value)));
    int status = 200;
    QString body;
    {
      std::lock_guard lock(mutex);
      // Logged before the path is looked at, so failed log-ins and unknown paths are recorded too.
      log << entry;
      const QString& path = entry.path;
      // A field that was not sent reads as an empty string, the same as one left blank.
      const auto field = [&entry](const char* name) {
        return entry.fields.value(QString::fromLatin1(name));
      };
      if (path == u"/") {
        body = loginPage(QString());
      } else if (path == u"/anmelden") {
        // A scripted fault comes before the credentials are checked, so even the right account
        // gets the error page.
        switch (loginFault) {
          case LoginFault::ServerError:
            status = 500;
            body = ServerErrorPage;
            break;
          case LoginFault::Forbidden:
            status = 403;
            body = ForbiddenPage;
            break;
          case LoginFault::ServerErrorForbidden:
            status = 500;
            body = ServerErrorForbiddenPage;
            break;
          case LoginFault::None:
            // Blank fields are tested before the comparison, so an account set with an empty user
            // number could never log in. The comparison is exact: "r1000001" does not match
            // "R1000001".
            if (field("bstk").isEmpty() || field("mkenn").isEmpty() || field("kennwort").isEmpty())
              body = loginPage(QStringLiteral("Bitte füllen Sie alle Felder aus."));
            else if (field("bstk") == siteId && field("mkenn") == user &&
                     field("kennwort") == password)
              body = statusPage();
            else
              body = loginPage(QStringLiteral("Die Anmeldung ist fehlgeschlagen."));
            break;
        }
      } else if (path == u"/abfrage") {
        body = answerPage(answer);
      } else if (path == u"/sperren") {
        body = banPages();
      } else if (path == u"/sperren/neu") {
        body = newBanPage();
      } else if (path == u"/sperren/speichern") {
        // Nothing is stored except the log entry, which holds the submitted fields.
        body = page(QStringLiteral("OASIS - Sperre"), QStringLiteral("<p>Sperre gespeichert.</p>"));
      } else {
        // Submitting the site's search form ends here as well, because /suche has no page of its
        // own.
        status = 404;
        body = page(QStringLiteral("404 Not Found"), QStringLiteral("<h1>Not Found</h1>"));
      }
    }
    res.status = status;
    // Encoding happens after the lock is released. The size passed on is that of the encoded
    // bytes, and the charset must agree with the meta tag in page().
    const QByteArray bytes = platform::toAnsi(body);
    res.set_content(bytes.constData(), size_t(bytes.size()), "text/html; charset=windows-1252");
  }
};

QByteArray RegisterSite::oasis2Ini() {
  return QByteArray(Oasis2Ini);
}

RegisterSite::RegisterSite() : d(std::make_unique<Private>()) {}

// The handler holds a pointer to this object, so the server has to stop before the private data
// goes away.
RegisterSite::~RegisterSite() {
  stop();
}

// A second start while running is refused and leaves the running server as it is. With port 0,
// port() tells which one was taken.
bool RegisterSite::start(int port) {
  if (d->peer.running()) return false;
  return d->peer.start(
      "127.0.0.1", port,
      [this](const httplib::Request& req, httplib::Response& res) { d->handle(req, res); });
}

// Takes no lock: a request still in handle() may need the mutex to finish. Log and settings
// survive, so a later start() continues with them.
void RegisterSite::stop() {
  d->peer.stop();
}

int RegisterSite::port() const {
  return d->peer.port();
}

// The path needs its own leading slash and is not encoded. It is filled in last, so percent
// escapes in it stay untouched.
QString RegisterSite::url(const QString& path) const {
  return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path);
}

// All three change under one lock, so no log-in is compared with a mix of old and new values.
void RegisterSite::setAccount(const QString& siteId, const QString& user, const QString& password) {
  std::lock_guard lock(d->mutex);
  d->siteId = siteId;
  d->user = user;
  d->password = password;
}

void RegisterSite::setLoginFault(LoginFault fault) {
  std::lock_guard lock(d->mutex);
  d->loginFault = fault;
}

void RegisterSite::setAnswer(Answer answer) {
  std::lock_guard lock(d->mutex);
  d->answer = answer;
}

// Returns a snapshot; later requests do not change it.
QList<RegisterSite::Request> RegisterSite::requests() const {
  std::lock_guard lock(d->mutex);
  return d->log;
}

// The match is exact: "/sperren" does not find requests to "/sperren/neu".
QList<RegisterSite::Request> RegisterSite::requestsTo(const QString& path) const {
  std::lock_guard lock(d->mutex);
  QList<Request> found;
  for (const Request& request : d->log)
    if (request.path == path) found << request;
  return found;
}

}  // namespace sim
