#include "platform/web_page.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QUrl>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "platform/http.h"

namespace platform {
namespace {

// The text as a JavaScript string literal (JSON's quoting is valid JavaScript).
QString jsString(const QString& text) {
  const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
  return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// Schemes whose requests leave the station.
bool isNetworkScheme(const QString& scheme) {
  return scheme == u"http" || scheme == u"https" || scheme == u"ws" || scheme == u"wss" ||
         scheme == u"ftp";
}

// The network error of a load that was cut off (net::ERR_ABORTED).
constexpr int AbortedError = -3;

bool requestAllowed(const QUrl& url) {
  if (!isNetworkScheme(url.scheme())) return true;
  return hostAllowed(url.toString(QUrl::FullyEncoded));
}

}  // namespace

// Keeps every dialog of the page from the screen.
class WebPage::QuietPage : public QWebEnginePage {
 public:
  QuietPage(QWebEngineProfile* profile, WebPage* owner)
      : QWebEnginePage(profile, owner), owner_(owner) {}

 protected:
  void javaScriptAlert(const QUrl&, const QString& msg) override { owner_->alerts_ << msg; }
  bool javaScriptConfirm(const QUrl&, const QString&) override { return true; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }

 private:
  WebPage* owner_;
};

// The loopback guard for every request of the page.
class WebPage::Guard : public QWebEngineUrlRequestInterceptor {
 public:
  using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (!requestAllowed(info.requestUrl())) info.block(true);
  }
};

WebPage::WebPage(QWidget* parent) : QWebEngineView(parent) {
  // A profile of its own, kept in memory only: every form starts without the cookies and
  // the cache of an earlier one.
  profile_ = new QWebEngineProfile(this);
  guard_ = new Guard(this);
  profile_->setUrlRequestInterceptor(guard_);
  page_ = new QuietPage(profile_, this);
  // A failed load shows the layer's page, not the engine's.
  page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
  setPage(page_);
  connect(page_, &QWebEnginePage::loadingChanged, this, &WebPage::onLoadingChanged);
}

WebPage::~WebPage() {
  // The engine answers the operations still open when the page goes; nobody is told.
  blockSignals(true);
  // The page goes before its profile.
  setPage(nullptr);
  delete page_;
  page_ = nullptr;
  delete profile_;
}

void WebPage::navigate(const QString& url) {
  const QUrl target = QUrl::fromUserInput(url);
  if (!target.isValid() || !isNetworkScheme(target.scheme()) || !requestAllowed(target)) {
    showUnreachable(url, QString());
    return;
  }
  page_->load(target);
}

void WebPage::onLoadingChanged(const QWebEngineLoadingInfo& info) {
  switch (info.status()) {
    case QWebEngineLoadingInfo::LoadSucceededStatus:
      readHtml(true);
      break;
    case QWebEngineLoadingInfo::LoadFailedStatus:
      // A server's error page is a page; a load that a newer one cut off is no failure;
      // anything else never reached a server.
      if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain)
        readHtml(true);
      else if (info.errorCode() != AbortedError)
        showUnreachable(info.url().toString(), info.errorString());
      break;
    case QWebEngineLoadingInfo::LoadStartedStatus:
    case QWebEngineLoadingInfo::LoadStoppedStatus:
      break;
  }
}

void WebPage::showUnreachable(const QString& url, const QString& reason) {
  const QString page =
      QStringLiteral(
          "<html><head><meta charset=\"utf-8\"><title>%1</title></head><body><h1>%1</h1>"
          "<p>%2</p><p>%3</p></body></html>")
          .arg(UnreachablePageText, url.toHtmlEscaped(), reason.toHtmlEscaped());
  page_->setHtml(page);
}

void WebPage::run(const QString& script, std::function<void(const QVariant&)> done) {
  ++pending_;
  // The layer's scripts run in a world of their own: the page's scripts can neither see
  // nor replace them, and both share the same document.
  page_->runJavaScript(script, QWebEngineScript::ApplicationWorld,
                       [this, done = std::move(done)](const QVariant& result) {
                         if (done) done(result);
                         if (--pending_ == 0) emit operationsDone();
                       });
}

void WebPage::readHtml(bool complete, std::function<void()> then) {
  run(QStringLiteral("document.documentElement ? document.documentElement.outerHTML : ''"),
      [this, complete, then = std::move(then)](const QVariant& result) {
        html_ = result.toString();
        if (complete)
          emit documentComplete();
        else
          emit htmlRead();
        // The destructor blocks the signals before the engine answers what is still open.
        if (then && !signalsBlocked()) then();
      });
}

void WebPage::refresh() {
  readHtml(false);
}

void WebPage::refresh(std::function<void()> then) {
  readHtml(false, std::move(then));
}

void WebPage::setFormValue(const QString& form, const QString& element, const QString& value) {
  run(QStringLiteral("(function (f, n, v) { try { document.forms[f].elements[n].value = v; "
                     "return true; } catch (e) { return false; } })(%1, %2, %3)")
          .arg(jsString(form), jsString(element), jsString(value)));
}

void WebPage::click(const QString& element) {
  run(QStringLiteral("(function (n) { try { document.all[n].click(); return true; } "
                     "catch (e) { return false; } })(%1)")
          .arg(jsString(element)));
}

}  // namespace platform
