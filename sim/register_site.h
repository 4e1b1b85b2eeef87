#pragma once
// The state register's web site on loopback (127.0.0.1, any free port): the pages the
// register web-page form works, with the texts it looks for, the element names that
// oasis2Ini() gives, and its forms at the indexes the form's defaults expect. Every
// request is recorded with its decoded form fields, so a test sees what was submitted and
// what was not. Pages are sent as Windows-1252, as the register's site sends them.
//
//   /                  log-in page: form 2 holds site identifier, user number, password
//                      and the log-in button; forms 0 and 1 are the site's search and
//                      language choice
//   /anmelden          the log-in (GET): the status page for the account's credentials,
//                      the log-in page again with a notice for any other, or the scripted
//                      error page
//   /status            "Spielerdaten - Status abfragen": form 2 is the status look-up; a
//                      link opens the ban pages; the page raises an alert and has a
//                      script error, as the register's pages do now and then
//   /abfrage           the look-up (GET): the scripted answer page
//   /sperren           the ban pages: a link offers "neue Sperre eintragen"
//   /sperren/neu       the new-ban page: form 5 holds the ban's inputs and its "speichern"
//                      button; form 4 (a ban search) has an input of the same name as the
//                      family name of form 5
//   /sperren/speichern saves a ban (the form never submits it; the user does)

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <memory>

namespace sim {

class RegisterSite {
 public:
  // The answer page of a look-up.
  enum class Answer {
    NotBlocked,        // "Der Spieler ist nicht gesperrt."
    Blocked,           // "Der Spieler ist gesperrt."
    InvalidInput,      // "Ungültige Eingabe ..."
    SeveralHits,       // "Die Abfrage ergab mehr als einen Treffer."
    BlockedAttribute,  // "ist gesperrt" only in an attribute; the visible text holds none
    Pending,           // a page holding none of the answer texts
  };
  // What the log-in answers instead of its normal page.
  enum class LoginFault {
    None,
    ServerError,           // status 500, "Internal Server Error"
    Forbidden,             // status 403, "Forbidden"
    ServerErrorForbidden,  // status 500, a page holding both texts
  };

  // One request as the site received it.
  struct Request {
    QString path;
    QMap<QString, QString> fields;  // the query's fields, decoded
  };

  // The element names of the site's pages (what oasis2.ini names).
  static QByteArray oasis2Ini();

  RegisterSite();
  ~RegisterSite();  // stops the server
  RegisterSite(const RegisterSite&) = delete;
  RegisterSite& operator=(const RegisterSite&) = delete;

  bool start(int port = 0);
  void stop();
  int port() const;
  // "http://127.0.0.1:<port>" + path.
  QString url(const QString& path = QStringLiteral("/")) const;

  // The credentials that log in (default "R1000001", "001", "Kennwort1").
  void setAccount(const QString& siteId, const QString& user, const QString& password);
  void setLoginFault(LoginFault fault);
  // The answer page of every look-up from now on (NotBlocked at start).
  void setAnswer(Answer answer);

  QList<Request> requests() const;
  // The requests to a path, oldest first.
  QList<Request> requestsTo(const QString& path) const;

 private:
  struct Private;
  std::unique_ptr<Private> d;
};

}  // namespace sim
