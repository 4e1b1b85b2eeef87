#include "guest/char_token_code.h"

#include <array>

namespace guest {
namespace {

// The one table. Columns: token; the characters written as this token (capital and small
// letter, or the two characters sharing it, or one character, or none for a token that is
// only read); the character the decoder writes; the character the result list shows (0:
// the search list holds ä, ö, ü and ß as letters, so their tokens never reach the display).
//
// The doubled letter is the base letter; letters without one take a chosen letter (thorns
// t; schwa, ezh and eng e; the ligatures Œ o and Ǽ a). The tokens of a letter are numbered
// 1–9, then x1–x9, then y1. Decoding gives the small letter, except: Ə/Ǝ gives Ə; Ǯ/ǯ and
// Ʒ/ʒ give their capital, and the result list shows ǯ small. "eex9" and "eey1" are second
// tokens of ė and ę that this client reads but never writes.
//
// Stored guest data on every station depend on these rows: never change a row, only
// docs/token-table.md may be regenerated from it.
constexpr std::array<TokenRow, 157> kRows = {{
    {"aa1", u'\u0100', u'\u0101', u'\u0101', u'\u0101'},   // Ā ā
    {"aa2", u'\u0102', u'\u0103', u'\u0103', u'\u0103'},   // Ă ă
    {"aa3", u'\u0104', u'\u0105', u'\u0105', u'\u0105'},   // Ą ą
    {"aa4", u'\u01CD', u'\u01CE', u'\u01CE', u'\u01CE'},   // Ǎ ǎ
    {"aa5", u'\u01DE', u'\u01DF', u'\u01DF', u'\u01DF'},   // Ǟ ǟ
    {"aa6", u'\u01FA', u'\u01FB', u'\u01FB', u'\u01FB'},   // Ǻ ǻ
    {"aa7", u'\u01FC', u'\u01FD', u'\u01FD', u'\u01FD'},   // Ǽ ǽ
    {"aa8", u'\u1EA0', u'\u1EA1', u'\u1EA1', u'\u1EA1'},   // Ạ ạ
    {"aa9", u'\u1EA2', u'\u1EA3', u'\u1EA3', u'\u1EA3'},   // Ả ả
    {"aax1", u'\u1EA4', u'\u1EA5', u'\u1EA5', u'\u1EA5'},  // Ấ ấ
    {"aax2", u'\u1EA6', u'\u1EA7', u'\u1EA7', u'\u1EA7'},  // Ầ ầ
    {"aax3", u'\u1EAA', u'\u1EAB', u'\u1EAB', u'\u1EAB'},  // Ẫ ẫ
    {"aax4", u'\u1EAC', u'\u1EAD', u'\u1EAD', u'\u1EAD'},  // Ậ ậ
    {"aax5", u'\u1EAE', u'\u1EAF', u'\u1EAF', u'\u1EAF'},  // Ắ ắ
    {"aax6", u'\u1EB0', u'\u1EB1', u'\u1EB1', u'\u1EB1'},  // Ằ ằ
    {"aax7", u'\u1EB2', u'\u1EB3', u'\u1EB3', u'\u1EB3'},  // Ẳ ẳ
    {"aax8", u'\u1EB4', u'\u1EB5', u'\u1EB5', u'\u1EB5'},  // Ẵ ẵ
    {"aax9", u'\u1EB6', u'\u1EB7', u'\u1EB7', u'\u1EB7'},  // Ặ ặ
    {"ae1", u'\u00E4', 0, u'\u00E4', 0},                   // ä
    {"oe1", u'\u00F6', 0, u'\u00F6', 0},                   // ö
    {"ue1", u'\u00FC', 0, u'\u00FC', 0},                   // ü
    {"bb1", u'\u1E02', u'\u1E03', u'\u1E03', u'\u1E03'},   // Ḃ ḃ
    {"cc1", u'\u0106', u'\u0107', u'\u0107', u'\u0107'},   // Ć ć
    {"cc2", u'\u0108', u'\u0109', u'\u0109', u'\u0109'},   // Ĉ ĉ
    {"cc3", u'\u010A', u'\u010B', u'\u010B', u'\u010B'},   // Ċ ċ
    {"cc4", u'\u010C', u'\u010D', u'\u010D', u'\u010D'},   // Č č
    {"dd1", u'\u010E', u'\u010F', u'\u010F', u'\u010F'},   // Ď ď
    {"dd2", u'\u0110', u'\u0111', u'\u0111', u'\u0111'},   // Đ đ
    {"dd3", u'\u1E0A', u'\u1E0B', u'\u1E0B', u'\u1E0B'},   // Ḋ ḋ
    {"dd4", u'\u1E10', u'\u1E11', u'\u1E11', u'\u1E11'},   // Ḑ ḑ
    {"ee1", u'\u0112', u'\u0113', u'\u0113', u'\u0113'},   // Ē ē
    {"ee2", u'\u0114', u'\u0115', u'\u0115', u'\u0115'},   // Ĕ ĕ
    {"ee3", u'\u0116', u'\u0117', u'\u0117', u'\u0117'},   // Ė ė
    {"ee4", u'\u0118', u'\u0119', u'\u0119', u'\u0119'},   // Ę ę
    {"ee5", u'\u011A', u'\u011B', u'\u011B', u'\u011B'},   // Ě ě
    {"ee6", u'\u018F', u'\u018E', u'\u018F', u'\u018F'},   // Ə Ǝ
    {"ee7", u'\u0259', 0, u'\u0259', u'\u0259'},           // ə
    {"ee8", u'\u01EE', u'\u01EF', u'\u01EE', u'\u01EF'},   // Ǯ ǯ
    {"ee9", u'\u01B7', u'\u0292', u'\u01B7', u'\u01B7'},   // Ʒ ʒ
    {"eex1", u'\u014A', u'\u014B', u'\u014B', u'\u014B'},  // Ŋ ŋ
    {"eex2", u'\u1EB8', u'\u1EB9', u'\u1EB9', u'\u1EB9'},  // Ẹ ẹ
    {"eex3", u'\u1EBA', u'\u1EBB', u'\u1EBB', u'\u1EBB'},  // Ẻ ẻ
    {"eex4", u'\u1EBC', u'\u1EBD', u'\u1EBD', u'\u1EBD'},  // Ẽ ẽ
    {"eex5", u'\u1EBE', u'\u1EBF', u'\u1EBF', u'\u1EBF'},  // Ế ế
    {"eex6", u'\u1EC0', u'\u1EC1', u'\u1EC1', u'\u1EC1'},  // Ề ề
    {"eex7", u'\u1EC4', u'\u1EC5', u'\u1EC5', u'\u1EC5'},  // Ễ ễ
    {"eex8", u'\u1EC6', u'\u1EC7', u'\u1EC7', u'\u1EC7'},  // Ệ ệ
    {"eex9", 0, 0, u'\u0117', u'\u0117'},                  // (decode only) ė
    {"eey1", 0, 0, u'\u0119', u'\u0119'},                  // (decode only) ę
    {"gg1", u'\u011C', u'\u011D', u'\u011D', u'\u011D'},   // Ĝ ĝ
    {"gg2", u'\u011E', u'\u011F', u'\u011F', u'\u011F'},   // Ğ ğ
    {"gg3", u'\u0120', u'\u0121', u'\u0121', u'\u0121'},   // Ġ ġ
    {"gg4", u'\u0122', u'\u0123', u'\u0123', u'\u0123'},   // Ģ ģ
    {"gg5", u'\u01E4', u'\u01E5', u'\u01E5', u'\u01E5'},   // Ǥ ǥ
    {"gg6", u'\u01F4', u'\u01F5', u'\u01F5', u'\u01F5'},   // Ǵ ǵ
    {"gg7", u'\u1E20', u'\u1E21', u'\u1E21', u'\u1E21'},   // Ḡ ḡ
    {"hh1", u'\u0124', u'\u0125', u'\u0125', u'\u0125'},   // Ĥ ĥ
    {"hh2", u'\u0126', u'\u0127', u'\u0127', u'\u0127'},   // Ħ ħ
    {"hh3", u'\u021E', u'\u021F', u'\u021F', u'\u021F'},   // Ȟ ȟ
    {"hh4", u'\u1E24', u'\u1E25', u'\u1E25', u'\u1E25'},   // Ḥ ḥ
    {"hh5", u'\u1E26', u'\u1E27', u'\u1E27', u'\u1E27'},   // Ḧ ḧ
    {"ii1", u'\u0128', u'\u0129', u'\u0129', u'\u0129'},   // Ĩ ĩ
    {"ii2", u'\u012A', u'\u012B', u'\u012B', u'\u012B'},   // Ī ī
    {"ii3", u'\u012C', u'\u012D', u'\u012D', u'\u012D'},   // Ĭ ĭ
    {"ii4", u'\u012E', u'\u012F', u'\u012F', u'\u012F'},   // Į į
    {"ii5", u'\u0130', u'\u0131', u'\u0131', u'\u0131'},   // İ ı
    {"ii6", u'\u01CF', u'\u01D0', u'\u01D0', u'\u01D0'},   // Ǐ ǐ
    {"ii7", u'\u1EC8', u'\u1EC9', u'\u1EC9', u'\u1EC9'},   // Ỉ ỉ
    {"ii8", u'\u1ECA', 0, u'\u1ECA', u'\u1ECA'},           // Ị
    {"ii9", u'\u1ECB', 0, u'\u1ECB', u'\u1ECB'},           // ị
    {"jj1", u'\u0134', u'\u0135', u'\u0135', u'\u0135'},   // Ĵ ĵ
    {"jj2", u'\u01F0', 0, u'\u01F0', u'\u01F0'},           // ǰ
    {"kk1", u'\u0136', u'\u0137', u'\u0137', u'\u0137'},   // Ķ ķ
    {"kk2", u'\u0138', 0, u'\u0138', u'\u0138'},           // ĸ
    {"kk3", u'\u01E8', u'\u01E9', u'\u01E9', u'\u01E9'},   // Ǩ ǩ
    {"kk4", u'\u1E30', u'\u1E31', u'\u1E31', u'\u1E31'},   // Ḱ ḱ
    {"ll1", u'\u0139', u'\u013A', u'\u013A', u'\u013A'},   // Ĺ ĺ
    {"ll2", u'\u013B', u'\u013C', u'\u013C', u'\u013C'},   // Ļ ļ
    {"ll3", u'\u013D', 0, u'\u013D', u'\u013D'},           // Ľ
    {"ll4", u'\u013F', 0, u'\u013F', u'\u013F'},           // Ŀ
    {"ll5", u'\u0141', u'\u0142', u'\u0142', u'\u0142'},   // Ł ł
    {"ll6", u'\u023D', u'\u019A', u'\u019A', u'\u019A'},   // Ƚ ƚ
    {"mm1", u'\u1E40', u'\u1E41', u'\u1E41', u'\u1E41'},   // Ṁ ṁ
    {"nn1", u'\u0143', u'\u0144', u'\u0144', u'\u0144'},   // Ń ń
    {"nn2", u'\u0145', u'\u0146', u'\u0146', u'\u0146'},   // Ņ ņ
    {"nn3", u'\u0147', u'\u0148', u'\u0148', u'\u0148'},   // Ň ň
    {"nn4", u'\u0149', 0, u'\u0149', u'\u0149'},           // ŉ
    {"nn5", u'\u1E44', u'\u1E45', u'\u1E45', u'\u1E45'},   // Ṅ ṅ
    {"oo1", u'\u014C', u'\u014D', u'\u014D', u'\u014D'},   // Ō ō
    {"oo2", u'\u014E', u'\u014F', u'\u014F', u'\u014F'},   // Ŏ ŏ
    {"oo3", u'\u0150', u'\u0151', u'\u0151', u'\u0151'},   // Ő ő
    {"oo4", u'\u0152', u'\u0153', u'\u0153', u'\u0153'},   // Œ œ
    {"oo5", u'\u01A0', u'\u01A1', u'\u01A1', u'\u01A1'},   // Ơ ơ
    {"oo6", u'\u01D1', u'\u01D2', u'\u01D2', u'\u01D2'},   // Ǒ ǒ
    {"oo7", u'\u01EA', u'\u01EB', u'\u01EB', u'\u01EB'},   // Ǫ ǫ
    {"oo8", u'\u01EC', u'\u01ED', u'\u01ED', u'\u01ED'},   // Ǭ ǭ
    {"oo9", u'\u01FE', u'\u01FF', u'\u01FF', u'\u01FF'},   // Ǿ ǿ
    {"oox1", u'\u022A', u'\u022B', u'\u022B', u'\u022B'},  // Ȫ ȫ
    {"oox2", u'\u022E', u'\u022F', u'\u022F', u'\u022F'},  // Ȯ ȯ
    {"oox3", u'\u0230', u'\u0231', u'\u0231', u'\u0231'},  // Ȱ ȱ
    {"oox4", u'\u1ECC', u'\u1ECD', u'\u1ECD', u'\u1ECD'},  // Ọ ọ
    {"oox5", u'\u1ECE', u'\u1ECF', u'\u1ECF', u'\u1ECF'},  // Ỏ ỏ
    {"oox6", u'\u1ED0', u'\u1ED1', u'\u1ED1', u'\u1ED1'},  // Ố ố
    {"oox7", u'\u1ED2', u'\u1ED3', u'\u1ED3', u'\u1ED3'},  // Ồ ồ
    {"oox8", u'\u1ED8', u'\u1ED9', u'\u1ED9', u'\u1ED9'},  // Ộ ộ
    {"oox9", u'\u1EDA', u'\u1EDB', u'\u1EDB', u'\u1EDB'},  // Ớ ớ
    {"ooy1", u'\u1EDC', u'\u1EDD', u'\u1EDD', u'\u1EDD'},  // Ờ ờ
    {"pp1", u'\u1E56', u'\u1E57', u'\u1E57', u'\u1E57'},   // Ṗ ṗ
    {"rr1", u'\u0154', u'\u0155', u'\u0155', u'\u0155'},   // Ŕ ŕ
    {"rr2", u'\u0156', u'\u0157', u'\u0157', u'\u0157'},   // Ŗ ŗ
    {"rr3", u'\u0158', u'\u0159', u'\u0159', u'\u0159'},   // Ř ř
    {"ss1", u'\u00DF', 0, u'\u00DF', 0},                   // ß
    {"ss2", u'\u015A', u'\u015B', u'\u015B', u'\u015B'},   // Ś ś
    {"ss3", u'\u015E', u'\u015F', u'\u015F', u'\u015F'},   // Ş ş
    {"ss4", u'\u0160', u'\u0161', u'\u0161', u'\u0161'},   // Š š
    {"ss5", u'\u0218', u'\u0219', u'\u0219', u'\u0219'},   // Ș ș
    {"ss6", u'\u1E60', u'\u1E61', u'\u1E61', u'\u1E61'},   // Ṡ ṡ
    {"ss7", u'\u1E62', u'\u1E63', u'\u1E63', u'\u1E63'},   // Ṣ ṣ
    {"tt1", u'\u00DE', 0, u'\u00DE', u'\u00DE'},           // Þ
    {"tt2", u'\u00FE', 0, u'\u00FE', u'\u00FE'},           // þ
    {"tt3", u'\u0162', u'\u0163', u'\u0163', u'\u0163'},   // Ţ ţ
    {"tt4", u'\u0164', u'\u0165', u'\u0165', u'\u0165'},   // Ť ť
    {"tt5", u'\u0166', u'\u0167', u'\u0167', u'\u0167'},   // Ŧ ŧ
    {"tt6", u'\u021A', u'\u021B', u'\u021B', u'\u021B'},   // Ț ț
    {"tt7", u'\u1E6A', u'\u1E6B', u'\u1E6B', u'\u1E6B'},   // Ṫ ṫ
    {"uu1", u'\u016A', u'\u016B', u'\u016B', u'\u016B'},   // Ū ū
    {"uu2", u'\u016C', u'\u016D', u'\u016D', u'\u016D'},   // Ŭ ŭ
    {"uu3", u'\u016E', u'\u016F', u'\u016F', u'\u016F'},   // Ů ů
    {"uu4", u'\u0170', u'\u0171', u'\u0171', u'\u0171'},   // Ű ű
    {"uu5", u'\u0172', u'\u0173', u'\u0173', u'\u0173'},   // Ų ų
    {"uu6", u'\u01AF', u'\u01B0', u'\u01B0', u'\u01B0'},   // Ư ư
    {"uu7", u'\u1EE4', u'\u1EE5', u'\u1EE5', u'\u1EE5'},   // Ụ ụ
    {"uu8", u'\u1EE6', u'\u1EE7', u'\u1EE7', u'\u1EE7'},   // Ủ ủ
    {"uu9", u'\u1EE8', u'\u1EE9', u'\u1EE9', u'\u1EE9'},   // Ứ ứ
    {"uux1", u'\u1EEA', u'\u1EEB', u'\u1EEB', u'\u1EEB'},  // Ừ ừ
    {"uux2", u'\u1EEC', u'\u1EED', u'\u1EED', u'\u1EED'},  // Ử ử
    {"uux3", u'\u1EEE', u'\u1EEF', u'\u1EEF', u'\u1EEF'},  // Ữ ữ
    {"uux4", u'\u1EF0', u'\u1EF1', u'\u1EF1', u'\u1EF1'},  // Ự ự
    {"ww1", u'\u0174', u'\u0175', u'\u0175', u'\u0175'},   // Ŵ ŵ
    {"ww2", u'\u1E80', u'\u1E81', u'\u1E81', u'\u1E81'},   // Ẁ ẁ
    {"ww3", u'\u1E82', u'\u1E83', u'\u1E83', u'\u1E83'},   // Ẃ ẃ
    {"ww4", u'\u1E84', u'\u1E85', u'\u1E85', u'\u1E85'},   // Ẅ ẅ
    {"xx1", u'\u1E8C', u'\u1E8D', u'\u1E8D', u'\u1E8D'},   // Ẍ ẍ
    {"yy1", u'\u00DD', u'\u00FD', u'\u00FD', u'\u00FD'},   // Ý ý
    {"yy2", u'\u0176', u'\u0177', u'\u0177', u'\u0177'},   // Ŷ ŷ
    {"yy3", u'\u0178', 0, u'\u0178', u'\u0178'},           // Ÿ
    {"yy4", u'\u0232', u'\u0233', u'\u0233', u'\u0233'},   // Ȳ ȳ
    {"yy5", u'\u1E8E', u'\u1E8F', u'\u1E8F', u'\u1E8F'},   // Ẏ ẏ
    {"yy6", u'\u1EF2', u'\u1EF3', u'\u1EF3', u'\u1EF3'},   // Ỳ ỳ
    {"yy7", u'\u1EF4', u'\u1EF5', u'\u1EF5', u'\u1EF5'},   // Ỵ ỵ
    {"yy8", u'\u1EF6', u'\u1EF7', u'\u1EF7', u'\u1EF7'},   // Ỷ ỷ
    {"yy9", u'\u1EF8', u'\u1EF9', u'\u1EF9', u'\u1EF9'},   // Ỹ ỹ
    {"zz1", u'\u0179', u'\u017A', u'\u017A', u'\u017A'},   // Ź ź
    {"zz2", u'\u017B', u'\u017C', u'\u017C', u'\u017C'},   // Ż ż
    {"zz3", u'\u017D', u'\u017E', u'\u017E', u'\u017E'},   // Ž ž
    {"zz4", u'\u1E90', u'\u1E91', u'\u1E91', u'\u1E91'},   // Ẑ ẑ
    {"zz5", u'\u1E92', u'\u1E93', u'\u1E93', u'\u1E93'},   // Ẓ ẓ
}};

constexpr char16_t kGerman[] = {u'\u00E4', u'\u00F6', u'\u00FC', u'\u00DF'};

bool isGerman(char16_t c) {
  for (char16_t g : kGerman)
    if (g == c) return true;
  return false;
}

ReplacementTable buildEncoding(bool withGerman) {
  std::vector<ReplacementTable::Row> rows;
  for (const TokenRow& r : kRows) {
    for (char16_t c : {r.first, r.second}) {
      if (c == 0 || (!withGerman && isGerman(c))) continue;
      rows.push_back({QString(QChar(c)), QString::fromLatin1(r.token)});
    }
  }
  return ReplacementTable(std::move(rows));
}

ReplacementTable buildDecoding(bool display) {
  std::vector<ReplacementTable::Row> rows;
  for (const TokenRow& r : kRows) {
    const char16_t to = display ? r.display : r.decode;
    if (to != 0) rows.push_back({QString::fromLatin1(r.token), QString(QChar(to))});
  }
  return ReplacementTable(std::move(rows));
}

// The display's letters, each to the token the encoder writes for it, in table order.
ReplacementTable buildSearch() {
  const ReplacementTable& enc = tokenEncodingTable();
  std::vector<ReplacementTable::Row> rows;
  for (const TokenRow& r : kRows) {
    if (r.display == 0) continue;
    const QString letter(QChar(r.display));
    bool listed = false;
    for (const auto& row : rows) listed = listed || row.from == letter;
    if (listed) continue;
    if (const QString* token = enc.find(letter)) rows.push_back({letter, *token});
  }
  return ReplacementTable(std::move(rows));
}

ReplacementTable buildGermanRestore() {
  // ü, then ö, then ä, then ß, as the list filling does it.
  std::vector<ReplacementTable::Row> rows;
  for (char16_t g : {u'\u00FC', u'\u00F6', u'\u00E4', u'\u00DF'})
    rows.push_back({tokenOf(QChar(g)), QString(QChar(g))});
  return ReplacementTable(std::move(rows));
}

}  // namespace

std::span<const TokenRow> tokenRows() {
  return kRows;
}

const ReplacementTable& tokenEncodingTable() {
  static const ReplacementTable table = buildEncoding(true);
  return table;
}

const ReplacementTable& tokenDecodingTable() {
  static const ReplacementTable table = buildDecoding(false);
  return table;
}

const ReplacementTable& tokenDisplayTable() {
  static const ReplacementTable table = buildDecoding(true);
  return table;
}

const ReplacementTable& tokenSearchTable() {
  static const ReplacementTable table = buildSearch();
  return table;
}

const ReplacementTable& searchEncodingTable() {
  static const ReplacementTable table = buildEncoding(false);
  return table;
}

QString EncodeTokens(const QString& text) {
  return tokenEncodingTable().apply(text);
}
QString DecodeTokens(const QString& text) {
  return tokenDecodingTable().apply(text);
}
QString DecodeTokensForDisplay(const QString& text) {
  return tokenDisplayTable().apply(text);
}

QString tokenOf(QChar c) {
  const QString* token = tokenEncodingTable().find(QStringView(&c, 1));
  return token ? *token : QString();
}

QString RestoreGermanLetters(const QString& listLine) {
  static const ReplacementTable table = buildGermanRestore();
  const qsizetype end = listLine.indexOf(QLatin1StringView("---"));
  if (end < 0) return listLine;
  const QString rest = listLine.mid(end);
  const QString restored = table.apply(rest);
  if (restored.constData() == rest.constData()) return listLine;  // nothing replaced
  return listLine.left(end) + restored;
}

}  // namespace guest
