#include "CVersion.h"  // packaging: --version
#include "app/PhonometricaApp.h"

int main(int argc, char** argv) {
  if (CVersion::Requested(argc, argv)) return CVersion::Print("Phonometrica");  // packaging: no display needed
  return PhonometricaApp::Main(argc, argv);
}
