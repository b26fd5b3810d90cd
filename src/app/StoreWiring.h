#pragma once

class TFrm_Main;

// Puts a driver for every store this build has into the main window's service.
void AttachStoreDrivers(TFrm_Main& window);
