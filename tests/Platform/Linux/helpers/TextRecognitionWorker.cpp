// The worker the recognition process tests start: the application's own
// worker, without the rest of the application. With $KAVRA_TEST_WORKER_REPORT
// set, it writes there, once it ends by itself, whether it could have dumped
// core ("dumpable 0"), which only the process itself can tell.
#include "Platform/Linux/TextRecognitionProcess.h"

#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>

int main(int argc, char** argv) {
    const int code = kavra::runTextRecognitionWorkerIfAsked(argc, argv).value_or(2);
    if (const char* report = std::getenv("KAVRA_TEST_WORKER_REPORT")) {
        if (std::FILE* file = std::fopen(report, "w")) {
            std::fprintf(file, "dumpable %d\n", ::prctl(PR_GET_DUMPABLE));
            std::fclose(file);
        }
    }
    return code;
}
