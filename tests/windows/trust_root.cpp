// Puts one certificate (a DER file) among the trusted roots of the machine,
// for the test prefix under Wine: the request object checks the chain of an
// HTTPS server and, under Wine, cannot be told to ignore an unknown one.
//   trust_root.exe CERTIFICATE.der
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: trust_root CERTIFICATE.der\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<unsigned char> der((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (der.empty()) {
    std::fputs("trust_root: cannot read the certificate\n", stderr);
    return 1;
  }
  HCERTSTORE store = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
  if (!store) {
    std::fprintf(stderr, "trust_root: CertOpenStore failed (%lu)\n", GetLastError());
    return 1;
  }
  const BOOL ok = CertAddEncodedCertificateToStore(store, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                                   CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
  if (!ok) std::fprintf(stderr, "trust_root: CertAddEncodedCertificateToStore failed (%lu)\n", GetLastError());
  CertCloseStore(store, 0);
  return ok ? 0 : 1;
}
