// Names in the one-line form ("CN=X, OU=Y, O=Z") as the gateway sends them and the client
// compares them: two texts split at the first NUL byte, each parsed, then compared.
#include "FuzzSupport.h"
#include "pki/SubjectName.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const fuzz::Fields fields(data, size);
  const QString first = fields.text(0);
  const QString second = fields.text(1);
  const auto parts = SubjectName::parse(first);
  (void)SubjectName::parse(second);
  const bool same = SubjectName::same(first, second);
  fuzz::check(same == SubjectName::same(second, first), "comparison is symmetric");
  if (parts && !parts->isEmpty()) fuzz::check(SubjectName::same(first, first), "a name is itself");
  return 0;
}
