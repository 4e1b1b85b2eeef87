// A stored print as it comes from a database file of the shared folder: the fuzz bytes are
// the print, read as an identification reads the gallery.
//
// - Reading never ends the program, whatever the bytes: what libfprint would stop on is no
//   print.
// - A print that is read, written out again by libfprint, is read again.

#include <fprint.h>

#include "fuzz_check.h"
#include "platform/fingerprint.h"

namespace fp = platform::fingerprint;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const QByteArray bytes = fuzz::bytesOf(data, size);
  if (!fp::printReadable(bytes)) return 0;
  FpPrint* print = fp_print_deserialize(reinterpret_cast<const guchar*>(bytes.constData()),
                                        gsize(size), nullptr);
  FUZZ_CHECK(print != nullptr, "a readable print is read");
  guchar* written = nullptr;
  gsize length = 0;
  const bool serialized = fp_print_serialize(print, &written, &length, nullptr);
  g_object_unref(print);
  FUZZ_CHECK(serialized, "a print that was read is written out again");
  const QByteArray again(reinterpret_cast<const char*>(written), qsizetype(length));
  g_free(written);
  FUZZ_CHECK(fp::printReadable(again), "a print written out again is read again");
  return 0;
}
