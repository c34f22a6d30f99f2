// A program's diskette prompt tells the front end which diskette it asks for, before the box
// or dialog that asks for it waits: a changer (the batch driver's, the terminal's diskette
// list) can then put that diskette in, or offer it first.
#pragma once

#include "platform/dos/dos.h"

namespace win {

// Tells the front end of this run, if any, which diskette of which drive is asked for.
void RequestDiskette(const dos::DisketteRequest& request);
// Tells the front end which diskettes the set the program installs from has, once it knows.
void DeclareDiskettes(const dos::DisketteSet& set);

}  // namespace win
