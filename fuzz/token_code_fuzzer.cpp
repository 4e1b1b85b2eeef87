// The national-character token code and the search-text encoder on any text (the fuzz
// bytes as UTF-8), against plain readings of the token rows.
//
// - Encoding writes every letter of the rows as its token and leaves everything else;
//   encoding again changes nothing.
// - Decoding (record and display) replaces, left to right, every token by its letter,
//   the longer token first; decoding again changes nothing.
// - A text without token-shaped ASCII comes back from encode + decode with every letter of
//   the rows as its token's letter: a capital sharing a token with its small letter comes
//   back small (except where the row says otherwise), all else unchanged.
// - The search text: every letter of the rows but ä, ö, ü and ß as its token; mode 1 first
//   cuts every run of 40 blanks to one; other modes give nothing. A stored text shown in
//   the result list and searched for again gives the stored text.
// - The German letters of a list line come back in every field but the key.

#include <QHash>

#include "fuzz_check.h"
#include "guest/char_token_code.h"
#include "guest/search_text.h"

namespace {

struct Rows {
  QHash<char16_t, QString> tokenOf;  // letter -> token
  QHash<QString, char16_t> decode;   // token -> letter
  QHash<QString, char16_t> display;  // token -> letter the result list shows
  QStringList tokens;
};

const Rows& rows() {
  static const Rows r = [] {
    Rows r;
    for (const guest::TokenRow& row : guest::tokenRows()) {
      const QString token = QString::fromLatin1(row.token);
      r.tokens << token;
      if (row.first) r.tokenOf.insert(row.first, token);
      if (row.second) r.tokenOf.insert(row.second, token);
      r.decode.insert(token, row.decode);
      if (row.display) r.display.insert(token, row.display);
    }
    return r;
  }();
  return r;
}

bool isGerman(QChar c) {
  return c == u'\u00E4' || c == u'\u00F6' || c == u'\u00FC' || c == u'\u00DF';
}

QString plainEncode(const QString& text, bool keepGerman) {
  QString out;
  for (QChar c : text) {
    const auto it = rows().tokenOf.find(c.unicode());
    out += it == rows().tokenOf.end() || (keepGerman && isGerman(c)) ? QString(c) : *it;
  }
  return out;
}

QString plainDecode(const QString& text, const QHash<QString, char16_t>& table) {
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    bool replaced = false;
    for (qsizetype length : {4, 3}) {
      const auto it = table.find(text.mid(i, length));
      if (i + length <= text.size() && it != table.end()) {
        out += QChar(*it);
        i += length;
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[i++];
  }
  return out;
}

bool holdsTokenShape(const QString& text) {
  for (const QString& token : rows().tokens)
    if (text.contains(token)) return true;
  return false;
}

QString cutBlankRuns(const QString& text) {
  const QString run(guest::ResultKeyGap, QLatin1Char(' '));
  QString out;
  for (qsizetype i = 0; i < text.size();) {
    if (QStringView(text).mid(i, run.size()) == run) {
      out += QLatin1Char(' ');
      i += run.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

QString plainGermanRestore(const QString& line) {
  const qsizetype key = line.indexOf(QStringLiteral("---"));
  if (key < 0) return line;
  QString out = line.left(key);
  for (qsizetype i = key; i < line.size();) {
    const QStringView three = QStringView(line).mid(i, 3);
    QChar letter;
    if (three == u"ue1")
      letter = u'\u00FC';
    else if (three == u"oe1")
      letter = u'\u00F6';
    else if (three == u"ae1")
      letter = u'\u00E4';
    else if (three == u"ss1")
      letter = u'\u00DF';
    if (letter.isNull()) {
      out += line[i++];
    } else {
      out += letter;
      i += 3;
    }
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));

  const QString encoded = guest::EncodeTokens(text);
  FUZZ_CHECK(encoded == plainEncode(text, false), "every letter of the rows becomes its token");
  FUZZ_CHECK(guest::EncodeTokens(encoded) == encoded, "encoding again changes nothing");

  const QString decoded = guest::DecodeTokens(text);
  FUZZ_CHECK(decoded == plainDecode(text, rows().decode), "decoding replaces every token");
  FUZZ_CHECK(guest::DecodeTokens(decoded) == decoded, "decoding again changes nothing");
  const QString shown = guest::DecodeTokensForDisplay(text);
  FUZZ_CHECK(shown == plainDecode(text, rows().display), "the display decodes its tokens");
  FUZZ_CHECK(guest::DecodeTokensForDisplay(shown) == shown, "display decoding again: no change");

  if (!holdsTokenShape(text)) {
    QString want;
    for (QChar c : text) {
      const auto it = rows().tokenOf.find(c.unicode());
      want += it == rows().tokenOf.end() ? c : QChar(rows().decode.value(*it));
    }
    FUZZ_CHECK(guest::DecodeTokens(encoded) == want,
               "encode + decode gives each letter as its token's letter, all else unchanged");
    FUZZ_CHECK(
        guest::EncodeSuchtext(2, QString(), guest::DecodeTokensForDisplay(encoded)) == encoded,
        "a stored text shown in the result list searches as the stored text");
  }

  const QString search = guest::EncodeSuchtext(2, QString(), text);
  FUZZ_CHECK(search == plainEncode(text, true), "the search text keeps only ä, ö, ü, ß");
  FUZZ_CHECK(guest::EncodeSuchtext(2, QString(), search) == search,
             "the search text encoded again changes nothing");
  FUZZ_CHECK(
      guest::EncodeSuchtext(1, text, QStringLiteral("x")) == plainEncode(cutBlankRuns(text), true),
      "mode 1 cuts the runs of 40 blanks of the entry");
  FUZZ_CHECK(guest::EncodeSuchtext(3, text, text).isEmpty(), "other modes give nothing");

  FUZZ_CHECK(guest::RestoreGermanLetters(text) == plainGermanRestore(text),
             "the German letters come back in every field but the key");
  return 0;
}
