#pragma once
// The 3G proof form: the guests whose attendance line waits for the proof they showed
// (vaccinated, recovered, tested, tested here, or no entry). A proof button tags the
// selected guest's line, writes it to the attendance log and takes the guest off the queue;
// while guests wait the form comes back every 6 seconds. The queue is kept in a file of its
// own (COVIDlog\C3GListe.log) so that a restart of the client loses no guest's line.

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <array>

#include "startup/forms.h"

class covid3G : public forms::Form {
  Q_OBJECT
 public:
  covid3G();
  static covid3G& instance() { return forms::instance<covid3G>(); }

  // The file that keeps the queue across restarts.
  static QString queueFile();
  // The entering lines of a queue file's text, each as it was written.
  static QStringList queuedLines(const QString& fileText);
  // True when guests are kept in the queue file (checked at start without making the form).
  static bool hasQueuedGuests();

  // Queues a guest's entering line (the admission check with the 3G rule on) and switches
  // the coming back on.
  void queue(const QString& enteringLine);
  // Takes up the queue kept by the last run; the form comes back when it holds guests.
  void loadQueue();

  QStringList C3GListe;  // the hidden list: entering lines, oldest first
  QListWidget* GastDa;   // the shown rows: time of the check, family name, first names
  QPushButton* Geimpft;
  QPushButton* Genesen;
  QPushButton* G_keinEinlass;
  QPushButton* Picture3;
  QPushButton* Picture1;
  QPushButton* Hide;
  QTimer* Timer1;

  void GastDa_Click();
  // Tags the selected guest's line, writes it and takes the guest off the queue.
  void recordProof(const QString& tag);
  void Geimpft_Click() { recordProof(QStringLiteral("--GEIMPFT--")); }
  void Genesen_Click() { recordProof(QStringLiteral("--GENESEN--")); }
  void G_keinEinlass_Click() { recordProof(QStringLiteral("--GETESTET--")); }
  void Picture3_Click() { recordProof(QStringLiteral("--GETESTET Personal--")); }
  void Picture1_Click() { recordProof(QStringLiteral("--KEIN EINLASS--")); }
  void Hide_Click();
  void Timer1_Timer();

 protected:
  void Form_Load() override;

 private:
  void saveQueue();
};
