// The outcome of the admission check: the admission (door, displays, marker, last
// admissions, entrance log, snapshot, counter, present guests, confirmation), the refusal
// for a register error, the plain refusal, and the ending every check shares; the entrance
// log itself.
#include <QPalette>
#include <algorithm>

#include "admission/admission_rules.h"
#include "admission/gastdaliste.h"
#include "admission/outcome_rules.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "platform/files.h"
#include "platform/http.h"
#include "platform/http_async.h"
#include "platform/msgbox.h"
#include "platform/paths.h"
#include "startup/cmain.h"
#include "startup/settings_form.h"
#include "startup/start.h"

void cMain::paintVerdict(bool admitted) {
  // Colour values &HC000 (green) and 255 (red).
  QPalette palette = backg->palette();
  palette.setColor(QPalette::Window,
                   admitted ? QColor(0x00, 0xC0, 0x00) : QColor(0xFF, 0x00, 0x00));
  backg->setPalette(palette);
  backg->setAutoFillBackground(true);
}

namespace {

// The checked guest as his entrance log line names him.
guest::GuestFields loggedGuest(const admission::CheckResult& verdict) {
  guest::GuestFields guest = verdict.fields;
  guest[0] = admission::entranceLogKey(verdict.loaded);
  return guest;
}

}  // namespace

void cMain::AdmissionOutcome(const admission::CheckResult& verdict) {
  Settings& settings = Settings::instance();
  const QDateTime now = platform::clock().now();
  switch (verdict.outcome) {
    case admission::Outcome::Admission: {
      paintVerdict(true);
      repaint();
      PicNo->hide();
      TextOK->show();
      // The door of the check's input point (a bell at another gate meanwhile does not
      // move it), and its own display.
      if (const auto door = admission::doorOfPoint(verdict.inputPoint)) {
        if (R1a[door->relayBox]->isChecked()) {
          PicZu_Click(door->relay);
          if (LCD[door->display - 1]->currentIndex() > 0) {
            ShowLCDScreen(admission::Screen::Admitted, door->display);
            start::instance().TComm[0] = QStringLiteral("0");
          }
        }
      }
      verdictNotice(admission::Screen::Admitted);
      guest::GuestFields fields = verdict.fields;
      last->setText(admission::entryMarker(now.time().toString(QStringLiteral("hh:mm")), fields));
      if (settings.lfive->isChecked()) {
        if (fields[4] == QLatin1String("xy")) {
          datarecord[4]->clear();
          fields[4].clear();
        }
        lastfive->addItem(admission::lastFiveEntry(now.time(), fields));
        // Only the oldest entry goes: a list restored longer than five keeps its length.
        if (lastfive->count() > 5) delete lastfive->takeItem(0);
        SaveLastGuests();
        // The list is shown once it holds an entry, also on a station that started with
        // none; the fingerprint panel puts it back itself when it closes.
        if (!FPpic || FPpic->isHidden()) lastfive->show();
      }
      WriteEntranceLog(1, loggedGuest(verdict));
      if (!GBild->isHidden() && GBild->height() > GBild->width())
        SaveSnapshot_Webcam();
      else
        SaveSnapshot();
      if (settings.PCountAktiv->isChecked()) {
        if (settings.PCountQNoIP[0]->isChecked()) PCountCAP(1);
        if (settings.CovidLogFile->isChecked() && settings.PCountQNoIP[3]->isChecked()) {
          GastDaListe::instance().addGuest(Covid19LogData, covid19GastDa);
          showPresentGuests();
        }
        platform::Sleep(1500);
        PCountCAP(5);
      }
      if (settings.Covid->isChecked()) {
        FormCorona();
        PrintFormCorona();
      }
      break;
    }
    case admission::Outcome::RegisterError:
      Meldung->setText(admission::registerErrorText(verdict.state));
      paintVerdict(false);
      verdictNotice(admission::Screen::RegisterError);
      break;
    case admission::Outcome::Refusal:
      paintVerdict(false);
      repaint();
      PicOK->hide();
      TextNO->show();
      Meldung->setText(QStringLiteral(" !!! Kein Einlass !!!"));
      WriteEntranceLog(0, loggedGuest(verdict));
      break;
  }

  // The ending of every check.
  CheckIt->hide();
  startResultHold();
  returnToSearch();
  if (nocard == QLatin1String("card")) {
    if (verdict.inputPoint != QLatin1String("I"))
      QueueCardGuest(admission::cardGuestEntry(now.time(), verdict.fields));
    Inputhelper->setText(QStringLiteral("I"));
    nocard = QStringLiteral("nocard");
  }
  CheckNewData();
  meldung2->clear();
}

void cMain::WriteEntranceLog(int admitted) {
  WriteEntranceLog(admitted, recordFields());
}

void cMain::WriteEntranceLog(int admitted, const guest::GuestFields& guest) {
  const QDateTime now = platform::clock().now();
  const QString file = admission::entranceLogName(now.date(), flic);
  const QString line = admission::entranceLogLine(guest[0], now, admitted, guest[15]);
  const QString path = QString(DataFolder::Log) + file;
  // Owed to the server before it stands in the station's own log: a station ended between
  // the two writes sends the line at its next start rather than keep it from the server.
  // The lines an earlier run still owes come first.
  if (!entranceLogQueue_.isOpen()) RestoreOwedEntranceLog();
  keepOwedEntranceLog(entranceLogQueue_.append(admission::OwedLogLine{file, line, {}}));
  if (platform::appendLine(path, line)) {
    entranceLogFailShown_ = false;
  } else if (!entranceLogFailShown_) {
    // Said once; the server still gets the line.
    entranceLogFailShown_ = true;
    platform::MsgBox(QStringLiteral("Das Eintrittsprotokoll ") + path +
                         QStringLiteral(" kann nicht geschrieben werden (Datenträger voll oder "
                                        "Datei gesperrt). Der Eintritt wird nur an den Server "
                                        "gemeldet. Bitte den Administrator verständigen !"),
                     platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                     platform::MsgTitle::QuendalError);
  }
  // The reply tells nothing the station relies on: the admission goes on at once.
  sendNextEntranceLog();
}

QString cMain::owedLogFile() {
  return DataFolder::file(QStringLiteral("logpending.ini"));
}

void cMain::keepOwedEntranceLog(bool written) {
  if (written) {
    owedLogFailShown_ = false;
    return;
  }
  if (owedLogFailShown_) return;
  // Said once; the lines are kept in memory and written again with the next change.
  owedLogFailShown_ = true;
  const QString file = owedLogFile();
  platform::MsgBox(QStringLiteral("Die Datei ") + file +
                       QStringLiteral(" kann nicht geschrieben werden (Datenträger voll oder "
                                      "Datei gesperrt). Eintritte, die der Server noch nicht "
                                      "hat, gehen beim Beenden von QUENDAL verloren. Bitte "
                                      "den Administrator verständigen !"),
                   platform::MsgButtons::OK, platform::MsgIcon::Exclamation,
                   platform::MsgTitle::QuendalError);
}

void cMain::RestoreOwedEntranceLog() {
  // Read once a run: lines of this run come after those of the last.
  entranceLogQueue_.open();
  if (entranceLogBusy_ || entranceLogQueue_.isEmpty() || EntranceLogTimer->isActive()) return;
  const QDateTime sent = entranceLogQueue_.lines().first().sentAt;
  if (sent.isValid()) {
    // What is left of its late window; a clock set back counts as a whole window.
    const qint64 past = sent.msecsTo(platform::clock().now());
    EntranceLogTimer->start(
        int(past < 0 ? LateWindowMs : std::clamp<qint64>(LateWindowMs - past, 0, LateWindowMs)));
    return;
  }
  sendNextEntranceLog();
}

void cMain::EntranceLogTimer_Timer() {
  EntranceLogTimer->stop();
  sendNextEntranceLog();
}

qsizetype cMain::owedEntranceLogIndex(const admission::OwedLogLine& owed) const {
  const QList<admission::OwedLogLine>& lines = entranceLogQueue_.lines();
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (lines[i].logName == owed.logName && lines[i].line == owed.line) return i;
  return -1;
}

void cMain::sendNextEntranceLog() {
  if (entranceLogBusy_ || entranceLogQueue_.isEmpty() || EntranceLogTimer->isActive()) return;
  entranceLogBusy_ = true;
  const admission::OwedLogLine owed = entranceLogQueue_.lines().first();
  // The line settled (the server has it or answered it), the next one follows.
  const auto settled = [this, owed] {
    entranceLogLooks_ = 0;
    if (const qsizetype i = owedEntranceLogIndex(owed); i >= 0)
      keepOwedEntranceLog(entranceLogQueue_.remove(i));
    entranceLogBusy_ = false;
    sendNextEntranceLog();
  };
  // It may still be carried out: the next line waits for it.
  const auto unanswered = [this] {
    entranceLogBusy_ = false;
    EntranceLogTimer->start(LateWindowMs);
  };
  if (owed.sentAt.isValid()) {
    // Sent without reply, its window past: the server's log tells whether it came.
    platform::httpGetReplyAsync(
        startup::CentralServerURL() + QStringLiteral("DATA/") + start::instance().quendalverz +
            QStringLiteral("/log/") + owed.logName,
        RecordTimeoutMs, this, [this, owed, settled, unanswered](const platform::HttpReply& reply) {
          std::optional<bool> holds;
          if (reply.succeeded())
            holds = admission::logHoldsLine(platform::toAnsi(reply.body), owed.line);
          else if (reply.status == 404)
            holds = false;
          if (holds == true) return settled();
          // A log without the line (none at all: not found) gets it again once it has shown
          // it missing for as many windows as a late request may take; anything else tells
          // nothing, and the line is looked up again after another window.
          if (!holds || ++entranceLogLooks_ <= SettleLooks) return unanswered();
          if (const qsizetype i = owedEntranceLogIndex(owed); i >= 0)
            keepOwedEntranceLog(entranceLogQueue_.setSent(i, QDateTime()));
          entranceLogBusy_ = false;
          sendNextEntranceLog();
        });
    return;
  }
  entranceLogLooks_ = 0;
  keepOwedEntranceLog(entranceLogQueue_.setSent(0, platform::clock().now()));
  platform::httpGetAsync(
      admission::entranceLogRequest(startup::CentralServerURL(), start::instance().quendalverz,
                                    owed.logName, owed.line),
      RecordTimeoutMs, this,
      [this, owed, settled, unanswered](const std::optional<QString>& reply) {
        // A line that could not be built carries nothing to the server: sent once, as it is.
        if (platform::replyIs(reply, u"OK") || owed.line.isEmpty()) return settled();
        if (!reply) return unanswered();
        // Any other reply (an error page, an empty body, garbled text): the server did not
        // take the line, and nothing is on its way. It goes again after a window, before
        // the lines behind it.
        if (const qsizetype i = owedEntranceLogIndex(owed); i >= 0)
          keepOwedEntranceLog(entranceLogQueue_.setSent(i, QDateTime()));
        entranceLogBusy_ = false;
        EntranceLogTimer->start(LateWindowMs);
      });
}

void cMain::Read_log() {
  loglist.clear();
  const QDate today = platform::clock().now().date();
  for (const QDate& month : {today, today.addMonths(-1)}) {
    const auto text =
        platform::readTextFile(QString(DataFolder::Log) + admission::entranceLogName(month, flic));
    if (!text) return;  // this month missing: last month is not read either
    for (const QString& l : text->split(QStringLiteral("\r\n")))
      if (l.size() >= 11) loglist << l;
  }
}
