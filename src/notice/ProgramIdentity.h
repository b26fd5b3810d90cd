#pragma once

#include "notice/NoticeMessage.h"

class ProcessValues;

// This program on this computer for this customer, as every notice names it: the program's
// title, the machine's host name and the customer of the business database (read at login).
NoticeIdentity ProgramIdentity(const ProcessValues& values);
