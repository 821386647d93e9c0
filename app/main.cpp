#include "app/CPhonometApp.h"

int main(int argc, char** argv) { return CPhonometApp::Main(argc, argv); }
