/*
 * Builds the settings window in code, switches its pages and keeps dependent controls in step with
 * each other. The constructor creates every control, so values can be set before the first
 * showing; the load then lays the pages over each other and opens the first tab. A tab change
 * always ends in ShowTab, which leaves one page visible. Each drive box feeds the folder list
 * below it, and the list keeps the folder it shows. Saving is handed to the console, and closing
 * only hides the window, so the controls keep what was entered.
 */
#include "startup/settings_form.h"

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QStyledItemDelegate>

#include "platform/drives.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "startup/cmain.h"
#include "startup/twips.h"

using startup::placed;
using startup::twipsRect;
using startup::twipsToPixels;

namespace {

// Positions and sizes are in twips and go through twipsRect. The caption is read as UTF-8 because
// it may hold umlauts; the object name is plain Latin-1.
QCheckBox* checkBox(QWidget* page, const char* name, const char* caption, int left, int top,
                    int width = 4200) {
  return placed(new QCheckBox(QString::fromUtf8(caption), page), QString::fromLatin1(name),
                twipsRect(left, top, width, 255));
}

// The name comes as a QString, not a literal, because rows of boxes build theirs from a number,
// such as HIP3 or KListe0.
QLineEdit* textBox(QWidget* page, const QString& name, const QString& text, int left, int top,
                   int width = 1800) {
  auto* box = placed(new QLineEdit(text, page), name, twipsRect(left, top, width, 285));
  return box;
}

QLabel* label(QWidget* page, const char* text, int left, int top, int width = 6000,
              int height = 255) {
  auto* note = new QLabel(QString::fromUtf8(text), page);
  note->setGeometry(twipsRect(left, top, width, height));
  // Only a label taller than one line of 255 twips wraps: a height of 435 breaks its text into
  // lines, the default height keeps it on one.
  note->setWordWrap(height > 255);
  return note;
}

// A label that reports clicks, for the close picture.
class ClickLabel : public QLabel {
 public:
  using QLabel::QLabel;
  // Set after construction; while it is empty a click does nothing.
  std::function<void()> onClick;

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QLabel::mouseReleaseEvent(event);
    // The action comes after the base class has dealt with the release, since it may hide the
    // window this label stands in.
    if (onClick && event->button() == Qt::LeftButton) onClick();
  }
};

QString withoutTrailingSeparator(QString path) {
  while (path.size() > 3 && (path.endsWith(QLatin1Char('\\')) || path.endsWith(QLatin1Char('/'))))
    path.chop(1);
  return path;
}

// The folders from the drive (or the UNC share) down to the folder itself, each as its full
// path: c:\a\b gives c:\, c:\a and c:\a\b.
QStringList folderChain(const QString& path) {
  // For a share the server and the share name together form the root, as neither can be opened as
  // a folder above it: \\srv\data\x gives \\srv\data and \\srv\data\x. A path without any part
  // gives an empty chain.
  const bool unc = path.startsWith(QLatin1String("\\\\"));
  const QStringList parts = (unc ? path.mid(2) : path).split(QLatin1Char('\\'), Qt::SkipEmptyParts);
  if (parts.isEmpty()) return {};
  const int rootParts = unc ? 2 : 1;
  QString root =
      (unc ? QStringLiteral("\\\\") : QString()) + parts.mid(0, rootParts).join(QLatin1Char('\\'));
  if (!unc) root += QLatin1Char('\\');
  QStringList chain{root};
  // A drive's path grows from c: and not from the root c:\, because the loop puts a backslash
  // before each part and would otherwise double the first one.
  QString at = unc ? root : parts[0];
  for (qsizetype k = rootParts; k < parts.size(); ++k) {
    at += QLatin1Char('\\') + parts[k];
    chain << at;
  }
  return chain;
}

// Roles of a folder entry: its full path and its level below the drive.
constexpr int FolderPathRole = Qt::UserRole;
constexpr int FolderLevelRole = Qt::UserRole + 1;

// Draws each folder entry indented by its level, as the folders stand inside each other.
class FolderIndent : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    // Moving the left edge of the entry's rectangle shifts icon and text together. Level 0, the
    // drive or share, stays at the edge; level 2 moves in by twice the width of 180 twips.
    option->rect.adjust(index.data(FolderLevelRole).toInt() * twipsToPixels(180), 0, 0, 0);
  }
};

void addFolder(QListWidget* list, const QString& path, const QString& name, int level,
               const QIcon& icon) {
  // Created with the list as its parent, the item appends itself and belongs to the list, so the
  // order of the calls is the order on screen. The tooltip carries the full path, as the entry
  // shows only a short name.
  auto* item = new QListWidgetItem(icon, name, list);
  item->setData(FolderPathRole, path);
  item->setData(FolderLevelRole, level);
  item->setToolTip(path);
}

}  // namespace

DriveList::DriveList(QWidget* parent) : QComboBox(parent) {
  const QStringList drives = platform::drives();
  addItems(drives);
  // Without a drive c: indexOf gives -1, which leaves the box without a selection. Nothing is
  // connected to the box yet, so this first choice does not fill a folder list.
  setCurrentIndex(int(drives.indexOf(QStringLiteral("c:"))));
}

FolderList::FolderList(QWidget* parent) : QListWidget(parent) {
  // A view does not take ownership of its delegate; the list as parent is what destroys it.
  setItemDelegate(new FolderIndent(this));
  // A double-click on an entry opens that folder: a parent goes up, a
  // sub-folder down.
  connect(this, &QListWidget::itemDoubleClicked, this, [this](const QListWidgetItem* item) {
    // setPath clears the list and with it the clicked item, so the path is taken out as a string
    // of its own before the call.
    if (item) setPath(item->data(FolderPathRole).toString());
  });
}

// Opens a folder and rebuilds the whole list for it; returns false when the path is no folder that
// can be listed. The path is kept in its system form, while the mapped form is used only to look
// at the disk.
bool FolderList::setPath(const QString& systemPath) {
  QString path = withoutTrailingSeparator(systemPath);
  if (path.size() == 2 && path.endsWith(QLatin1Char(':'))) path += QLatin1Char('\\');
  const QString native = platform::mapPath(path);
  // Only a path the system names can be a folder of the settings: a host path ("/etc")
  // that a downloaded value brings is never listed.
  if (!platform::isSystemPath(path) || !QFileInfo(native).isDir()) {
    // As long as no folder was ever shown, the refused path is still remembered, with an empty
    // list. Once a folder is shown, a refused path changes nothing: the list and its path stay
    // together.
    if (!showsFolder_) {
      path_ = systemPath;
      clear();
    }
    return false;
  }
  path_ = path;
  showsFolder_ = true;
  clear();
  setToolTip(path_);
  // The way down from the drive to the open folder, one entry a level, then the open
  // folder's sub-folders one level further in.
  const QStringList chain = folderChain(path_);
  // Open icons mark the way down to the current folder, closed ones its sub-folders. For c:\a\b
  // the entries are c:\, a and b at levels 0 to 2, and the sub-folders follow at level 3.
  const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
  const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
  for (qsizetype level = 0; level < chain.size(); ++level)
    addFolder(this, chain[level],
              level == 0 ? chain[0] : chain[level].section(QLatin1Char('\\'), -1), int(level),
              open);
  const QStringList folders =
      QDir(native).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
  QString base = path_;
  if (!base.endsWith(QLatin1Char('\\'))) base += QLatin1Char('\\');
  for (const QString& folder : folders)
    addFolder(this, base + folder, folder, int(chain.size()), closed);
  // No entry is current after a rebuild, so chosenPath answers with the opened folder until an
  // entry is selected.
  setCurrentRow(-1);
  return true;
}

// A single click chooses an entry without opening it: with c:\a open and its sub-folder b selected
// the result is c:\a\b. The check for a selection is needed because a list can make a row current
// without anyone having picked it.
QString FolderList::chosenPath() const {
  const QListWidgetItem* item = currentItem();
  if (!item || !item->isSelected()) return path_;
  return item->data(FolderPathRole).toString();
}

QString Settings::GuestPictureFolder() const {
  QString folder = GpicP ? GpicP->path() : QString();
  if (!platform::isSystemPath(folder)) folder = QString(DataFolder::Pics);
  while (folder.endsWith(u'\\')) folder.chop(1);
  return folder;
}

Settings::Settings() : forms::Form(QStringLiteral("Settings")) {
  setWindowTitle(QStringLiteral("QUENDAL-Spielerschutz"));
  setupUi();
}

// Creates the controls page by page. The variable p is the page being filled, and each control
// becomes a child of it, which is how ShowTab shows or hides a whole page at once.
void Settings::setupUi() {
  resize(twipsToPixels(11400), twipsToPixels(7605));
  Caption = placed(new QLabel(QStringLiteral("Erweiterte Einstellungen"), this),
                   QStringLiteral("Caption"), twipsRect(240, 120, 6000, 375));
  QFont captionFont = Caption->font();
  captionFont.setPointSize(12);
  captionFont.setBold(true);
  Caption->setFont(captionFont);

  TabStrip1 =
      placed(new QTabBar(this), QStringLiteral("TabStrip1"), twipsRect(120, 600, 11100, 375));
  for (const char* tab :
       {"Allgemein", "Speicherpfade", "People Counter", "Hygienekonzept", "Listen", "Sentrik"})
    TabStrip1->addTab(QString::fromUtf8(tab));
  TabStrip1->setCurrentIndex(-1);
  // Connected only after the tabs are added: a tab bar selects its first tab by itself, and the
  // handler would then reach for pages that are created further down.
  connect(TabStrip1, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });

  for (int i = 0; i < 7; ++i) {
    // Page i belongs to tab i. Only the first page gets its real rectangle here; Form_Load copies
    // it to the others.
    Picture1[i] = placed(new QWidget(this), QStringLiteral("Picture1_%1").arg(i),
                         i == 0 ? twipsRect(120, 1000, 11100, 5800) : twipsRect(0, 0, 100, 100));
    // A child hidden explicitly stays hidden when its window is shown, so no page appears before
    // ShowTab picks one.
    Picture1[i]->hide();
  }

  overwsave = placed(new QPushButton(QStringLiteral("alles speichern"), this),
                     QStringLiteral("overwsave"), twipsRect(240, 6960, 2400, 435));
  connect(overwsave, &QPushButton::clicked, this, [this] { overwsave_Click(); });
  // Held by its own type first, because onClick is a member of ClickLabel, while setend is placed
  // as a plain QLabel.
  auto* close = new ClickLabel(QStringLiteral("X"), this);
  close->onClick = [this] { setend_Click(); };
  // Closing from the title bar takes the same way as the X. Without this the form would be
  // unloaded and the entries in its controls lost.
  closesWith([this] { setend_Click(); });
  setend = placed<QLabel>(close, QStringLiteral("setend"), twipsRect(10800, 120, 375, 375));
  setend->setAlignment(Qt::AlignCenter);

  // --- Allgemein ---
  QWidget* p = Picture1[0];
  label(p, "CORONA Covid-19 Gasterfassung", 120, 60, 4200);
  CovidLogFile = checkBox(p, "CovidLogFile", "Anwesenheitsliste führen", 120, 360);
  CovidVoll = checkBox(p, "CovidVoll", "auf Vollständigkeit prüfen", 360, 660);
  covid3G = checkBox(p, "covid3G", "3G Regel - Nachweis", 360, 960);
  Covid = checkBox(p, "Covid", "Druck", 120, 1260);
  Command1 = placed(new QPushButton(QStringLiteral("..."), p), QStringLiteral("Command1"),
                    twipsRect(120, 1560, 375, 255));
  label(p, "  Listen einsehen.", 540, 1560, 2400);
  label(p,
        "Die Abfrage wird in eine Anwesenheitsliste eingetragen. Ggf. fehlende Gastdaten müssen "
        "ergänzt werden wenn auf Vollständigkeit prüfen aktiviert ist.",
        120, 1860, 4200, 840);
  label(p, "Nach erfolgter Abfrage wird auf dem Standard-Drucker ein Gastblatt ausgedruckt.", 120,
        2760, 4200, 435);
  label(p,
        "Soll auch der Zeitpunkt erfasst werden wann ein Gast gegangen ist, benötigen Sie den "
        "People Counter.",
        120, 3240, 4200, 630);
  label(p, " Einlass/Registrierung", 120, 3900, 4200);
  label(p, " Anzeigemodi bei Abfrage", 120, 4140, 4200);
  NDFP = checkBox(p, "NDFP", "Alias/Geb.Ort, Geb.Name ausblenden", 120, 4380);
  NDAD = checkBox(p, "NDAD", "Adresse nicht anzeigen", 120, 4680);
  NDV = checkBox(p, "NDV", "Vorlieben ausblenden", 120, 4980);
  label(p, "ab                   Jahre", 120, 5310, 2400);
  abj = placed(new QComboBox(p), QStringLiteral("abj"), twipsRect(480, 5280, 900, 315));
  // The placeholder shows only while nothing is selected, hence the index -1 after the ages are
  // added. Index 0 stands for 18, index 5 for 23.
  abj->setPlaceholderText(QStringLiteral("-Auswahl-"));
  for (int age = 18; age <= 23; ++age) abj->addItem(QString::number(age));
  abj->setCurrentIndex(-1);
  label(p, " Dokumentenkontrolle", 4560, 60, 3000);
  DC = checkBox(p, "DC", "Aktiviert", 4560, 360, 3000);
  label(p,
        "Bei aktivierter Kontrolle und wenn kein amtl. Dokument angegeben wird darauf hingeweisen "
        "eine erneute Kontrolle durchzuführern.",
        4560, 660, 3000, 1050);
  label(p, " Doppelter Einlass", 4560, 1800, 3000);
  // The index of this box is what holdSeconds takes, 0 for 15 seconds up to 4 for 180, so the
  // order of its entries has to match that table.
  DE = placed(new QComboBox(p), QStringLiteral("DE"), twipsRect(4560, 2100, 2400, 315));
  // The picture settings below the two right-hand columns, where their captions have room.
  label(p, " Gastbilder aktiv", 4560, 3960, 6400);
  Gpic = checkBox(p, "Gpic", "Bilder von Webcam oder ARH Ausweis-Scanner", 4560, 4260, 6400);
  label(p, "Ggf. unter Speicherpfade Speicherort anpassen.", 4560, 4560, 6400);
  label(p, " Allgemeine Einstellungen", 7800, 60, 3200);
  GDup = checkBox(p, "GDup", "Duplikate suchen", 7800, 360, 3200);
  label(p, "Sucht und filtert Duplikate von Gastdaten - Start dauert länger ", 7800, 660, 3200,
        435);
  noclose = checkBox(p, "noclose", "beenden verbieten ", 7800, 1140, 3200);
  nomin = checkBox(p, "nomin", "minimieren verbieten", 7800, 1440, 3200);
  Check3 = checkBox(p, "Check3", "automatisch minimieren", 7800, 1740, 3200);
  Check2 = checkBox(p, "Check2", "mit Windows starten", 7800, 2040, 3200);
  winblock = checkBox(p, "winblock", "Windows blockieren", 7800, 2340, 3200);
  lfive = checkBox(p, "lfive", "letzte 5 Einlässe anzeigen", 7800, 2640, 3200);
  K2 = checkBox(p, "K2", "Klingelton erst beim 2.Mal", 7800, 2940, 3200);
  FaceAktiv = checkBox(p, "FaceAktiv", "QUENDAL Face aktiv", 7800, 3240, 3200);
  TR5 = checkBox(p, "TR5", "TR5 Modul aktiv", 7800, 3540, 3200);
  // The toggled signal also fires when code sets the box, not just on a click by the user, so
  // filling the form runs this rule too. The same goes for the HS, HT and S1T2 boxes.
  connect(CovidLogFile, &QCheckBox::toggled, this, [this] { CovidLogFile_Click(); });
  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });

  // --- Speicherpfade ---
  p = Picture1[1];
  // Builds one column: caption, drive box and folder list, all from the same left edge. The
  // columns are 3300 wide with a gap of 300, which gives the edges 120, 3720 and 7320.
  auto folderPair = [p](const char* caption, const char* driveName, const char* listName,
                        int left) {
    label(p, caption, left, 120, 3500);
    auto* drive =
        placed(new DriveList(p), QString::fromLatin1(driveName), twipsRect(left, 420, 3300, 315));
    auto* list =
        placed(new FolderList(p), QString::fromLatin1(listName), twipsRect(left, 840, 3300, 4200));
    return std::pair{drive, list};
  };
  std::tie(Drive2, Dir1) = folderPair(" Fingerprintdatei Speicherort", "Drive2", "Dir1", 120);
  std::tie(Drive1, GpicP) = folderPair(" Gastbilder Speicherort", "Drive1", "GpicP", 3720);
  std::tie(FoDrive, FoPath) = folderPair("Formulare Speicherort", "FoDrive", "FoPath", 7320);
  // Connected once both halves of every pair exist, as each handler passes the drive on to its
  // list. The signal comes only on a change: picking the drive already selected does not take the
  // list back to the root.
  connect(Drive1, &QComboBox::currentIndexChanged, this, [this] { Drive1_Change(); });
  connect(Drive2, &QComboBox::currentIndexChanged, this, [this] { Drive2_Change(); });
  connect(FoDrive, &QComboBox::currentIndexChanged, this, [this] { FoDrive_Change(); });

  // --- People Counter ---
  p = Picture1[2];
  label(p, "People Counter - Personenzähler", 120, 60, 6000);
  PCountAktiv = checkBox(p, "PCountAktiv", "Aktiv", 120, 360, 2400);
  label(p, "IP Adresse People Counter Server", 120, 720, 3600);
  PCountIP = textBox(p, QStringLiteral("PCountIP"), QString(), 3840, 690, 2400);
  auto* inFrame = placed(new QGroupBox(QStringLiteral("Funktion Anwesend - EINLASS"), p),
                         QStringLiteral("FrameIn"), twipsRect(120, 1140, 5940, 1200));
  auto* outFrame = placed(new QGroupBox(QStringLiteral("Funktion Abwesend - VERLASSEN"), p),
                          QStringLiteral("FrameOut"), twipsRect(120, 2460, 5940, 1200));
  auto* socFrame = placed(new QGroupBox(QStringLiteral("Auswahl"), p), QStringLiteral("FrameSoC"),
                          twipsRect(6240, 1140, 2400, 1200));
  const char* options[] = {"QUENDAL meldet Anwesend durch Abfrage",
                           "IP Kamera zählt am Eingang und meldet Anwesendheit",
                           "wird sofort durch IP Kamera oder manuell abgezogen",
                           "wird durch ausbuchen mit der Anwesendheitsliste gebucht"};
  // Radio buttons exclude each other within one parent, so the frames decide the groups: 0 and 1
  // are one choice, 2 and 3 another. The remainder gives the row inside the frame; button 3 sits
  // at 300 + 360 = 660.
  for (int i = 0; i < 4; ++i)
    PCountQNoIP[i] = placed(
        new QRadioButton(QString::fromUtf8(options[i]), i < 2 ? inFrame : outFrame),
        QStringLiteral("PCountQNoIP%1").arg(i), twipsRect(120, 300 + (i % 2) * 360, 5700, 285));
  // A frame of its own keeps this choice independent of the two groups above.
  PCountSoC[0] = placed(new QRadioButton(QStringLiteral("Server"), socFrame),
                        QStringLiteral("PCountSoC0"), twipsRect(120, 300, 2000, 285));
  PCountSoC[1] = placed(new QRadioButton(QStringLiteral("Client"), socFrame),
                        QStringLiteral("PCountSoC1"), twipsRect(120, 660, 2000, 285));
  label(p,
        "Der People Counter ist ein EXTRA Programm welches sich auf diesem oder einem anderen "
        "Couputer im Netzwerk befindet.",
        120, 3780, 10000, 435);
  label(p,
        "QUENDAL sendet an den PeopleCounter Server die Anwesendheit nachdem eine Abfrage Intern "
        "oder bei OASIS stattgefunden hat.",
        120, 4260, 10000, 435);
  label(p,
        "Eine am Eingang installierte IP Kamera zählt am Eingang und meldet per HTTP Ereignis die "
        "Anwesedheit dem Server.",
        120, 4740, 10000, 435);

  // --- Hygienekonzept ---
  p = Picture1[3];
  label(p, "Hygienkonzept - Erweiterungen", 120, 60, 6000);
  label(p, "Eingang ", 120, 360, 1200);
  label(p, "IP-Adresse", 6000, 360, 1200);
  label(p, "IO IP-Adresse", 7320, 360, 1500);
  HRIP = placed(new QLabel(QStringLiteral("xxx.xxx.xxx.IP:xx"), p), QStringLiteral("HRIP"),
                twipsRect(7320, 120, 3000, 255));
  for (int i = 0; i < 6; ++i) {
    // Row 0 is the counter, rows 1 to 5 the entrances. They stand 360 twips apart, from 660 to
    // 2460, which leaves room for the timeout line at 2940.
    const int top = 660 + i * 360;
    const QString point = i == 0 ? QStringLiteral("Theke 1") : QStringLiteral("Einlass %1").arg(i);
    HS[i] = placed(new QCheckBox(point + QStringLiteral(" Spender"), p),
                   QStringLiteral("HS%1").arg(i), twipsRect(120, top, 2560, 255));
    // Wide enough for the hygiene polling's "Thermalkamera 5 OK-war Fehler".
    HT[i] = placed(new QCheckBox(point + QStringLiteral(" Thermalsensor"), p),
                   QStringLiteral("HT%1").arg(i), twipsRect(2720, top, 3240, 255));
    HIP[i] = textBox(p, QStringLiteral("HIP%1").arg(i), QString(), 6000, top, 1200);
    H1[i] = placed(new QLabel(QStringLiteral("0"), p), QStringLiteral("H1_%1").arg(i),
                   twipsRect(7320, top, 375, 255));
    H2[i] = placed(new QLabel(QStringLiteral("0"), p), QStringLiteral("H2_%1").arg(i),
                   twipsRect(7800, top, 375, 255));
    // With the form as parent the timer is found and stopped by forms::unload, so it cannot fire
    // on a form that is waiting to be destroyed. It is not started here.
    TimerH[i] = new QTimer(this);
    TimerH[i]->setObjectName(QStringLiteral("TimerH%1").arg(i));
    // The row number is captured by value, so each handler keeps its own row after the loop has
    // moved on.
    connect(HS[i], &QCheckBox::toggled, this, [this, i] { HS_Click(i); });
    connect(HT[i], &QCheckBox::toggled, this, [this, i] { HT_Click(i); });
    connect(TimerH[i], &QTimer::timeout, this, [this, i] { TimerH_Timer(i); });
  }
  label(p, "Timeout                  s", 120, 2940, 2400);
  Hsec = textBox(p, QStringLiteral("Hsec"), QStringLiteral("60"), 960, 2910, 600);
  S1T2 = checkBox(p, "S1T2", "1 Sensor / 2 Türen", 2880, 2940, 3000);
  connect(S1T2, &QCheckBox::toggled, this, [this] { S1T2_Click(); });
  label(p, "Hardwareerweiterung zur Einhaltung von Hygienemaßnahmen vor Einlaß / Prüfung. ", 120,
        3300, 10000, 255);
  label(p,
        "Damit eine Abfrage der Sperrdateien Intern und/oder OASIS durchgeführt werden kann muss "
        "zuerst die Hygienemaßnahmen durchgeführt werden.",
        120, 3600, 10000, 435);
  label(p,
        "Für diese Funktion benötigen Sie ein Modul WebIO an denen potentialfrei Eingänge "
        "registriert werden. Einstellungen nicht aktiv wenn Steuerung über das eVarno erfolgt.",
        120, 4080, 10000, 435);

  // --- Listen ---
  p = Picture1[4];
  label(p, "Kontrolllisten", 120, 60, 3000);
  for (int i = 0; i < 5; ++i)
    KListe[i] = textBox(p, QStringLiteral("KListe%1").arg(i), QString(), 120, 360 + i * 360, 6000);

  // --- Sentrik ---
  p = Picture1[5];
  SKaktiv = checkBox(p, "SKaktiv", "Videobild aktivieren", 120, 120, 3000);
  label(p, "Sentrik IP-Adresse", 120, 540, 2400);
  SKIP = textBox(p, QStringLiteral("SKIP"), QString(), 2640, 510, 2400);
  label(p, "Sentrik Ports Kamera", 120, 900, 2400);
  SKP1 = textBox(p, QStringLiteral("SKP1"), QStringLiteral("80"), 2640, 870, 700);
  SKP2 = textBox(p, QStringLiteral("SKP2"), QStringLiteral("4550"), 3420, 870, 700);
  SKP3 = textBox(p, QStringLiteral("SKP3"), QStringLiteral("5550"), 4200, 870, 700);
  SKCam = textBox(p, QStringLiteral("SKCam"), QStringLiteral("1"), 4980, 870, 500);
  label(p, "Benutzername", 120, 1260, 2400);
  SKUser = textBox(p, QStringLiteral("SKUser"), QString(), 2640, 1230, 2400);
  label(p, "Passwort", 120, 1620, 2400);
  SKpwd = textBox(p, QStringLiteral("SKpwd"), QString(), 2640, 1590, 2400);
}

// Runs once, before the first showing. It puts the window at the top right of the primary screen:
// 760 pixels wide on a screen of 1920, it starts at x = 1160. Without a screen the sum gives x =
// 0.
void Settings::Form_Load() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  const int screenWidth = screen ? screen->geometry().width() : width();
  resize(width(), twipsToPixels(7605));
  move(screenWidth - width(), 0);
  // Has to come before ShowTab, as these pages still have the small rectangle they were created
  // with.
  for (int i = 1; i < 7; ++i) Picture1[i]->setGeometry(Picture1[0]->geometry());
  ShowTab(1);
}

// Runs at every showing, unlike Form_Load, so the address text follows what the console holds at
// that time.
void Settings::showEvent(QShowEvent* event) {
  forms::Form::showEvent(event);
  Form_Activate();
}

void Settings::Form_Activate() {
  // Asking for the instance would create the console, so its existence is checked first.
  if (!forms::exists<cMain>()) return;
  const cMain& console = cMain::instance();
  if (!console.RIP0) return;
  // Joins the console's three address parts and the port around a fixed IP mark: parts a, b, c and
  // port d give a.b.c.IP:d, the pattern of the label's initial text.
  HRIP->setText(console.RIP0->text() + QLatin1Char('.') + console.RIP1->text() + QLatin1Char('.') +
                console.RIP->text() + QStringLiteral(".IP:") + console.RP->text());
}

// Tabs are counted from 1 here, pages and tab bar indexes from 0: tab 3 shows Picture1[2] and
// hides the others. A number outside 1 to 6 is ignored.
void Settings::ShowTab(int n) {
  if (n < 1 || n > 6) return;
  // This comparison ends the recursion. Setting the index calls TabStrip1_Click and so ShowTab
  // again with the same number; that inner call finds the index already set, skips this block and
  // shows the page, and the outer call then repeats the same steps.
  if (TabStrip1->currentIndex() != n - 1) {
    QCoreApplication::processEvents();
    TabStrip1->setCurrentIndex(n - 1);  // its click event comes back here for the same tab
    TabStrip1->update();
    QCoreApplication::processEvents();
  }
  for (int i = 0; i < 7; ++i) Picture1[i]->setVisible(i + 1 == n);
  QWidget* page = Picture1[n - 1];
  page->raise();
  QCoreApplication::processEvents();
  // The focus moves on to the page's first control; nothing happens when it cannot.
  page->setFocus();
  // When the page has no control to offer, the focus chain leads to a widget outside it; the
  // ancestor check keeps the focus from jumping there.
  if (QWidget* next = page->nextInFocusChain(); next && page->isAncestorOf(next)) next->setFocus();
}

void Settings::TabStrip1_Click() {
  // A tab bar reports -1 when no tab is selected, and then no page changes.
  if (TabStrip1->currentIndex() >= 0) ShowTab(TabStrip1->currentIndex() + 1);
}

// Gives the page index, one less than the number ShowTab takes, or -1 while no page is switched
// on. Visibility is asked relative to the form, so the answer holds even while the window itself
// is hidden; isVisible would then be false for every page.
int Settings::visiblePage() const {
  for (int i = 0; i < 7; ++i)
    if (Picture1[i]->isVisibleTo(const_cast<Settings*>(this))) return i;
  return -1;
}

void Settings::Command1_Click() {
  // The folder is fixed in the command and does not follow the paths chosen on the second page.
  platform::Shell(QStringLiteral("explorer.exe c:\\ProgramData\\Qor\\quendal\\CovidLog"),
                  platform::WindowStyle::Normal);
}

// Keeps dependent boxes consistent: switching the list on clears DC, switching it off clears the
// two checks that build on it. Code that fills these boxes therefore has to set CovidLogFile
// first, or its change wipes what was set before.
void Settings::CovidLogFile_Click() {
  if (CovidLogFile->isChecked()) {
    DC->setChecked(false);
  } else {
    covid3G->setChecked(false);
    CovidVoll->setChecked(false);
  }
}

void Settings::Drive1_Change() {
  // setPath turns a bare drive such as d: into its root. When that root cannot be listed, a folder
  // shown earlier stays in the list.
  GpicP->setPath(Drive1->drive());
}

void Settings::Drive2_Change() {
  // Drive2 goes with Dir1 and Drive1 with GpicP; the pairs follow the folderPair calls in setupUi,
  // not the numbers in the names.
  Dir1->setPath(Drive2->drive());
}

void Settings::FoDrive_Change() {
  FoPath->setPath(FoDrive->drive());
}

// Unticking restores the plain caption of the row, while ticking leaves the caption of rows 1 to 5
// alone.
void Settings::HS_Click(int i) {
  if (i < 0 || i > 5) return;
  if (!HS[i]->isChecked()) HS[i]->setText(QStringLiteral("Einlass %1 Spender").arg(i));
  // Comes last so that row 0 ends up with the counter's caption: unticked, it has just been given
  // "Einlass 0 Spender".
  if (i == 0) HS[0]->setText(QStringLiteral("Theke Spender"));
}

void Settings::HT_Click(int i) {
  if (i < 0 || i > 5) return;
  // The hygiene polling writes its state into this caption, so switching the sensor off has to
  // bring the plain text back.
  if (!HT[i]->isChecked()) HT[i]->setText(QStringLiteral("Einlass %1 Thermalsensor").arg(i));
  if (i == 0) HT[0]->setText(QStringLiteral("Theke Thermalsensor"));
}

// With one sensor for two doors, row 2 follows row 1 and needs no address of its own. The two
// ticks are copied once, when the box is ticked; a later change in row 1 is not carried over.
void Settings::S1T2_Click() {
  if (S1T2->isChecked()) {
    HIP[2]->clear();
    HIP[2]->setEnabled(false);
    HS[2]->setChecked(HS[1]->isChecked());
    HT[2]->setChecked(HT[1]->isChecked());
  } else {
    // Only the field is opened again; the address cleared above does not come back and has to be
    // entered anew.
    HIP[2]->setEnabled(true);
  }
}

// The console's save; it makes the console's Restart button visible only when the settings
// reached the server: a restart after a refused or failed save would download the old server
// copy over the settings just saved.
void Settings::overwsave_Click() {
  cMain::instance().overwsave_Click();
  // The window is put away whatever came of the save, since no result is looked at here.
  setend_Click();
}

void Settings::setend_Click() {
  // The exists check keeps closing from creating a console. The control is looked up by its object
  // name, and nothing happens when there is none.
  if (forms::exists<cMain>())
    if (auto* ende = cMain::instance().findChild<QWidget*>(QStringLiteral("ende"))) ende->show();
  // Hidden, not unloaded: the next Show skips the load, so the entries and the open tab are as
  // they were left.
  hide();
}

// Sets both readings of a row back to 0 when its time has run out.
void Settings::TimerH_Timer(int i) {
  if (i < 0 || i > 5) return;
  H1[i]->setText(QStringLiteral("0"));
  H2[i]->setText(QStringLiteral("0"));
  // Row 2 shares the sensor of row 1 in this mode, so its readings expire together with those of
  // row 1.
  if (i == 1 && S1T2->isChecked()) {
    H1[2]->setText(QStringLiteral("0"));
    H2[2]->setText(QStringLiteral("0"));
  }
  // A QTimer repeats by default; stopping it here makes each start count for one timeout only.
  TimerH[i]->stop();
}
