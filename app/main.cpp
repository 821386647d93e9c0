#include "app/CPhonometApp.h"
#include "CVersion.h"  // packaging: --version

int main(int argc, char** argv) {
  if (CVersion::Requested(argc, argv)) return CVersion::Print("Phonometrica");  // packaging: no display needed
  return CPhonometApp::Main(argc, argv);
}
