// The worker the recognition process tests start: the application's own
// worker, without the rest of the application.
#include "Platform/Linux/TextRecognitionProcess.h"

int main(int argc, char** argv) { return kavra::runTextRecognitionWorkerIfAsked(argc, argv).value_or(2); }
