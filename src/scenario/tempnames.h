// The names of the temporary files that saves have made and not yet renamed.
// Every signal whose default action ends the process (SIGINT, SIGTERM, SIGHUP,
// SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, the faults, the real-time signals, ...)
// removes them before it ends the process (the handler is installed where the
// signal's action is the default one), so a save cut short by a signal leaves
// its folder as it was. SIGKILL cannot be caught: a file made under a name is
// left behind then.
#pragma once

#include <string>

namespace pravex {

// A slot for a name about to be made, -1 when every slot is taken or the
// name is too long (the save goes on, unguarded). Nothing is removed until
// the name is marked as made, so a name that turned out to be someone
// else's is never touched.
int ClaimTemporaryName(const std::string& name);
void MarkTemporaryNameMade(int slot);
// Once the name is gone (renamed or removed): the handler forgets it.
void ReleaseTemporaryName(int slot);

}  // namespace pravex
