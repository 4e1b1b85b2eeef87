// Stored prints: their shape read with GLib's checked reader before libfprint gets them.

#include "platform/fingerprint_prints.h"

#include "platform/fingerprint.h"

namespace platform::fingerprint {

namespace {

// libfprint's stored print: "FP3", then a GVariant of the type below: the print's kind, its
// driver and device, whether the device keeps it, the finger, user name, description, date,
// further properties, and the kind's own data, boxed.
constexpr char StoredPrintType[] = "(issbymsmsia{sv}v)";
constexpr gint32 RawPrint = 1;   // the device's own data in a tuple (storage readers)
constexpr gint32 NbisPrint = 2;  // minutiae lists, matched on the host (image readers)
constexpr char NbisData[] = "(a(aiaiai))";
constexpr gsize MaxMinutiae = 200;  // what one list of libfprint's holds

}  // namespace

// Whether libfprint can read the bytes as a print without ending the program. libfprint
// reads the container with GLib's checked reader, which is safe on any bytes, but then
// takes parts out of the kind's data as its own prints have them, unchecked: where a
// damaged print lacks one (a few bytes overwritten in its boxed data or type), GLib ends
// the program. So the bytes are read here first, the same way, and pass only when every
// part libfprint takes out is there in the shape it takes it.
bool printShapeSound(const QByteArray& bytes) {
  if (bytes.size() <= 3 || bytes.size() > MaxTemplateSize || !bytes.startsWith("FP3")) return false;
  GBytes* data = g_bytes_new(bytes.constData() + 3, gsize(bytes.size() - 3));
  GVariant* stored =
      g_variant_ref_sink(g_variant_new_from_bytes(G_VARIANT_TYPE(StoredPrintType), data, FALSE));
  g_bytes_unref(data);
  GVariant* value = g_variant_get_normal_form(stored);
  g_variant_unref(stored);
  gint32 kind = 0;
  g_variant_get_child(value, 0, "i", &kind);
  GVariant* boxed = g_variant_get_child_value(value, 9);
  GVariant* own = g_variant_get_variant(boxed);
  bool sound = false;
  if (kind == RawPrint) {
    sound = g_variant_is_container(own) && g_variant_n_children(own) > 0;
  } else if (kind == NbisPrint && g_variant_is_of_type(own, G_VARIANT_TYPE(NbisData))) {
    GVariant* lists = g_variant_get_child_value(own, 0);
    sound = true;
    for (gsize i = 0; sound && i < g_variant_n_children(lists); ++i) {
      GVariant* columns = g_variant_get_child_value(lists, i);
      gsize rows[3];
      for (gsize c = 0; c < 3; ++c) {
        GVariant* column = g_variant_get_child_value(columns, c);
        rows[c] = g_variant_n_children(column);
        g_variant_unref(column);
      }
      sound = rows[0] == rows[1] && rows[0] == rows[2] && rows[0] <= MaxMinutiae;
      g_variant_unref(columns);
    }
    g_variant_unref(lists);
  }
  g_variant_unref(own);
  g_variant_unref(boxed);
  g_variant_unref(value);
  return sound;
}

// The print the bytes hold; nullptr when they hold none (or none libfprint reads safely).
FpPrint* readPrint(const QByteArray& bytes) {
  if (!printShapeSound(bytes)) return nullptr;
  return fp_print_deserialize(reinterpret_cast<const guchar*>(bytes.constData()),
                              gsize(bytes.size()), nullptr);
}

bool printReadable(const QByteArray& print) {
  FpPrint* read = readPrint(print);
  if (read) g_object_unref(read);
  return read != nullptr;
}

}  // namespace platform::fingerprint
