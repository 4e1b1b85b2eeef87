#pragma once
// Machine-readable zones of the three document layouts, as the reader program writes them
// into MRZ.ini, for the hand-off tests.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "platform/codepage.h"

namespace testsupport::mrz {

// Passport (TD3, 2 x 44): ABCDE, FGH IJK, born 02.01.1980.
inline const QString Td3Name = QStringLiteral("P<D<<ABCDE<<FGH<IJK<<<<<<<<<<<<<<<<<<<<<<<<<");
inline const QString Td3Data = QStringLiteral("C01X00T478D<<8001024M2702286<<<<<<<<<<<<<<<4");
// Identity card (TD1, 3 x 30): ABCDE, FGH IJK, born 01.02.1960.
inline const QString Td1Top = QStringLiteral("IDD<<T220001293<<<<<<<<<<<<<<<");
inline const QString Td1Data = QStringLiteral("6002014F3001012D<<<<<<<<<<<<<0");
inline const QString Td1Name = QStringLiteral("ABCDE<<FGH<IJK<<<<<<<<<<<<<<<<");
// Document of 36 characters (TD2, 2 x 36): MUSTERMANN, ERIKA ANNA, born 12.08.2004.
inline const QString Td2Name = QStringLiteral("I<D<<MUSTERMANN<<ERIKA<ANNA<<<<<<<<<");
inline const QString Td2Data = QStringLiteral("T220001293D<<0408125F1010310<<<<<<<4");

// The file: a section line, then the lines, each ended by CR LF.
inline QByteArray mrzFile(const QStringList& lines) {
  return platform::toAnsi(QStringLiteral("[MRZ]\r\n") + lines.join(QStringLiteral("\r\n")) +
                          QStringLiteral("\r\n"));
}

}  // namespace testsupport::mrz
