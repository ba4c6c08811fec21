// Vist_COM: unattended exchange of the cable catalogue with the instrument.
#include "sessions.h"

int main(int argc, char** argv) { return RunTool(argc, argv); }
