/*
 * Passes the window's switch, first showing and exit on to this process's transfer service; a
 * switch first sets the wanted state, then has the service act on it.
 */
#include "ui/main/InProcessLink.h"

#include "service/TransferService.h"

bool InProcessLink::TransfersOn() const { return service_.Running(); }

void InProcessLink::RequestTransfers(bool on) {
    service_.SetRunning(on);
    service_.UpdateService();
}

void InProcessLink::Begin() {
    service_.SetRunning(true);
    service_.UpdateService(true);
}

void InProcessLink::Exit() { service_.ExitSequence(); }  // overlay, and at most 15 s for the worker

bool InProcessLink::WorkerStillEnding() const { return service_.WorkerStillEnding(); }
