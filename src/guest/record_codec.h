#pragma once
// The record encoder and decoder: the guest record on screen between letter form and
// token form (cMain.EncodeDatensatz / cMain.DecodeDatensatz, and the same pair of the
// document-check form on its own field array).
//
// Token form: every letter of the token code's encoding table replaced by its token and
// no field empty; an empty field holds "xy". Letter form: tokens turned into letters and
// a field that is exactly "xy" empty again.
//
// Field 0, the GuestKey, is an identity built from token text. It is never token-coded in
// either direction (only "xy" marks it empty), so the key on screen stays the stored key,
// whatever token-shaped characters it happens to hold.

#include <QString>
#include <array>
#include <span>

namespace guest {

inline constexpr int GuestFieldCount = 16;
using GuestFields = std::array<QString, GuestFieldCount>;

// The stored form of an empty field.
inline constexpr QLatin1StringView EmptyFieldMark("xy");

// Fields 0 to 15 of the array (further fields, like field 16 of the document-check form,
// are left alone) into token form, in place.
void EncodeDatensatz(std::span<QString> fields);
// Fields 0 to 15 of the array back into letter form, in place.
void DecodeDatensatz(std::span<QString> fields);

// One field as the two routines treat it (index 0 is the key).
QString EncodeRecordField(int index, const QString& text);
QString DecodeRecordField(int index, const QString& text);

}  // namespace guest
