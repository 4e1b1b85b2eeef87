#pragma once
// The window blocker's allow lists: which foreground window may stay on the entrance
// PC's screen. Every 300 ms the console asks its window layer for the foreground window
// and, when no stage allows it, has it closed (Escape, a short wait, Alt+F4) and comes
// back to the front.
//
// The stages are tested in order; the first that matches lets the window stay:
//   1 the title equals "Screen Saver" or begins with "3D-" (screen savers);
//   2 it contains "Windows-Sicherheit", "Windows Sicherheit", "WordPad", "Word Pad" or
//     "QUENDAL" (security prompts, the editor, the client's own titled windows);
//   3 the administrator panel is open;
//   4 it contains "Pellvarn" or "Microsoft Edge WebView2";
//   5 the blocker is switched off;
//   6 it contains "Skriptfehler", "Ostravi", "sentrik", "Horavell" or "tastatur".
// Before all of them, a window of the client's own process always stays: its message
// boxes are titled "Hinweis" or "Fehler" and carry no "QUENDAL", and staff must see them.
// Title tests are case-sensitive.

#include <QString>
#include <QStringView>

namespace startup::winblock {

// The longest title the blocker reads.
inline constexpr int MaxTitleLength = 255;

// The title as the blocker compares it: cut before the first NUL, at most 255
// characters, leading and trailing blanks removed.
QString normaliseTitle(QStringView raw);

// What the blocker knows about the foreground window and the console in one tick.
struct Situation {
  QString title;            // normalised title
  bool ownProcess = false;  // the window belongs to the client itself
  bool adminPanelOpen = false;
  bool blockerOn = false;  // Settings.winblock ticked
};

// Stage 0 is the client's own window; 1 to 6 the table above; NoStage: close it.
inline constexpr int OwnWindowStage = 0;
inline constexpr int NoStage = -1;

// The first stage that lets the window stay, or NoStage.
int allowingStage(const Situation& situation);

inline bool mustClose(const Situation& situation) {
  return allowingStage(situation) == NoStage;
}

}  // namespace startup::winblock
