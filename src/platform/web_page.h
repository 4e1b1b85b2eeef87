#pragma once
// Web page control: an embedded browser (Qt WebEngine) that the register's web-page form
// drives as the station's browser control was driven: navigate to an address, learn that
// a page has completed, read the outer HTML of the document's root, set the value of an
// input of a form, click an element.
//
// The engine runs the page in a process of its own and answers every DOM access through
// a callback, so this layer keeps a copy of the document's outer HTML:
// - After every page of the main frame has loaded, the copy is read afresh and then
//   documentComplete() is emitted; a handler connected to it reads outerHtml() and finds
//   the page it was told about.
// - refresh() reads the copy again (for changes a page's scripts make without loading a
//   new page); htmlRead() tells when it has arrived.
// - setFormValue() and click() are sent to the page at once and carried out there in the
//   order they were given, each on its own: one that finds no element (a name not on the
//   page, an empty name) fails without a message, and the next one still runs.
//
// Nothing of the page pops up: script dialogs (alert, confirm, prompt, the "leave this
// page?" question), file choosers and console messages are kept from the screen. An
// alert is only recorded; a confirm is answered "OK", as its default button would be; a
// prompt is cancelled. Script errors go to the console, which says nothing.
//
// A page that cannot be loaded (no connection, unknown host, an address that is not an
// http one, refused by the loopback guard) shows the layer's own page, whose text holds
// UnreachablePageText, as the station's browser showed its page for an unreachable site.
// A server's error page (HTTP status 4xx/5xx) is shown as the server sent it.
//
// Loopback guard: while QUENDAL_LOOPBACK_ONLY is "1", every request of the page to an
// http(s), ws(s) or ftp address whose host is not a literal loopback address (see
// platform::hostAllowed) is refused before it leaves the station: a navigation to it
// shows the unreachable page, a part of a page (image, script, form submission) is
// blocked.

#include <QString>
#include <QStringList>
#include <QWebEngineView>
#include <functional>

class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace platform {

// The text the layer's page for a failed load holds (title and heading).
inline const QString UnreachablePageText = QStringLiteral("Kein Zugriff auf Seite");

class WebPage : public QWebEngineView {
  Q_OBJECT
 public:
  explicit WebPage(QWidget* parent = nullptr);
  ~WebPage() override;

  // Opens the address in the main frame; the page completes later (documentComplete).
  void navigate(const QString& url);

  // The outer HTML of the document's root element as last read; empty before the first
  // page has completed.
  const QString& outerHtml() const { return html_; }
  // Reads the outer HTML again; htmlRead() follows when the copy is new.
  void refresh();
  // Reads the outer HTML again and then runs `then`, which finds the page as it stood when
  // it was read. Nothing runs once the control is going.
  void refresh(std::function<void()> then);

  // Sets the value of the element named `element` (name or id) of the page's form
  // `form` (its index in the document's forms as text, "2", or its name) to `value`.
  void setFormValue(const QString& form, const QString& element, const QString& value);
  // Clicks the element named `element` (id or name) among all elements of the document;
  // nothing happens when no single element has that name.
  void click(const QString& element);

  // Page operations sent but not yet answered by the page.
  int pendingOperations() const { return pending_; }
  // The texts of the alerts the pages raised, oldest first.
  const QStringList& alerts() const { return alerts_; }

 signals:
  // A page of the main frame has loaded and its outer HTML has been read.
  void documentComplete();
  // The outer HTML has been read again after refresh().
  void htmlRead();
  // Every page operation sent so far has been answered.
  void operationsDone();

 private:
  class QuietPage;
  class Guard;

  void onLoadingChanged(const QWebEngineLoadingInfo& info);
  void showUnreachable(const QString& url, const QString& reason);
  void run(const QString& script, std::function<void(const QVariant&)> done = {});
  void readHtml(bool complete, std::function<void()> then = {});

  QWebEngineProfile* profile_ = nullptr;
  QuietPage* page_ = nullptr;
  Guard* guard_ = nullptr;
  QString html_;
  QStringList alerts_;
  int pending_ = 0;
};

}  // namespace platform
