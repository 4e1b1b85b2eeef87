#pragma once
// FieldScramble: the client's reversible scrambling of single stored fields (guest fields
// on the central server, three log-in values in the branch settings file).
//
// Characters are handled by their Windows-1252 codes 0–255 (a character outside the code
// page counts as "?", as everywhere at the ANSI boundary). For a plain text t of n
// characters with codes c(1..n), key k and tail shift r (the value of t's last two
// characters, see TailShift), character i becomes the character of code c(i) + r − i + k.
// Scrambled text: the key digit (not for field 0, whose key comes from the login ID), the
// n scrambled characters, then the last two characters of t unchanged (all of t when it
// is shorter). On the wire each character is written as its decimal code, joined by "-".

#include <QRandomGenerator>
#include <QString>
#include <QStringView>
#include <optional>

#include "guest/record_codec.h"

namespace guest {

// DecodeField's modes for the log-in values of the branch settings file.
inline constexpr int ModeOASISpwd = 97;   // `OASISpwd`
inline constexpr int ModeOASISUser = 98;  // `OASISUser`
inline constexpr int ModePassword = 99;   // `pwdn1`

// The number a text starts with: leading blanks skipped, an optional sign, digits and at
// most one decimal point up to the first other character; 0 when no digit is read.
double LeadingNumber(QStringView text);

// The tail value: LeadingNumber of the last two characters (the whole text when shorter).
double TailValue(QStringView text);

// What the scrambling adds for a tail: the tail value rounded to the nearest whole
// number, a half upwards. For every whole or non-half tail this is exactly what the
// system computes; a tail of ".5" scrambles and unscrambles with 1, so such a field comes
// back unchanged.
int TailShift(QStringView text);

// The key of field 0: the digit value of the login ID's third character, 0 when that is
// no digit or the ID is shorter.
int LoginKeyDigit(QStringView loginId);

// The scrambled text with key `key` (0–9), with the key digit in front when
// `withKeyDigit`. nullopt when a scrambled code would leave 0–255: such a text cannot be
// stored in this form.
std::optional<QString> ScrambleText(const QString& plain, int key, bool withKeyDigit);

// The plain text of a scrambled text that starts with its key digit. Texts of three
// characters are one-character fields (key digit, scrambled character, the character);
// shorter texts are empty fields. Codes that fall outside 0–255 give no character.
QString UnscrambleText(const QString& scrambled);

// cMain.EncodeField: the scrambled form of guest field p (0–15). Field 0 is scrambled with
// the login ID's key digit and without a key digit in front, so one key always gives the
// same text under one login. Other fields take a key drawn from `random` (1–9); when that
// key would put a code out of range, another key that fits is drawn. nullopt when no key
// fits: the field cannot be stored (the record must not be stored with it).
std::optional<QString> EncodeField(int p, const QString& fieldText, QStringView loginId,
                                   QRandomGenerator& random);

// cMain.DecodeField: the plain text of field p (0–15), or of a log-in value (97–99). For
// field 0 the login ID's third character is put in front as the key digit ("0" when the
// ID is shorter, the key EncodeField used then).
QString DecodeField(int p, const QString& scrambled, QStringView loginId);

// cMain.decodierPWD: a stored log-in value (decimal codes joined by "-") to plain text.
// nullopt when a piece is outside 0–255: the value stays in its stored form.
std::optional<QString> decodierPWD(const QString& stored);

// The wire form of a scrambled text: the decimal codes of its characters joined by "-".
QString WireCodes(const QString& scrambled);
// The scrambled text of one wire field: each "-"-separated piece read as a number
// (LeadingNumber, nearest whole number); a piece that is no number is code 0, a code
// outside 0–255 gives no character; an empty field gives the empty text.
QString WireCodesToText(QStringView wireField);

// cMain.DecodeRecordLine: one downloaded GuestWireRecord (16 fields joined by "---").
struct DecodedRecordLine {
  GuestFields fields;  // plain stored text (token text, "xy" as stored)
  int parts = 0;       // "---" parts the line had
  bool complete() const { return parts >= GuestFieldCount; }
};
// Parts after the sixteenth are not read; fields the line lacks are empty.
DecodedRecordLine DecodeRecordFields(QStringView wireLine, QStringView loginId);
// The GuestListLine: the 16 fields, each followed by "---".
QString DecodeRecordLine(QStringView wireLine, QStringView loginId);

}  // namespace guest
