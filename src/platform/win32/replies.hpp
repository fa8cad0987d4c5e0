#pragma once
// What kelvane.exe tells the player outside its picture: the replies to its command line, start-up
// errors and notices. A process started from Explorer has no standard streams, so each goes where
// the player can see it: the stream when there is one, else a console or a message box.
#include <windows.h>

#include <string>

namespace kelvane {

// The reply to --help, --version or a usage error: on the standard output (or, for an error, the
// standard error) stream when there is one, else in the console of the command prompt that
// started the game, else (started from Explorer, say) in a message box.
void ShowReply(const std::string& text, bool error);

// An error, already worded for the player (at start-up, or a stage that cannot be played), in a
// message box over `owner` (none: on its own). With KELVANE_NO_MESSAGE_BOX set to a non-empty
// value other than 0 it goes to the standard error stream instead, for unattended runs such as
// the tests, where nobody would click the box away.
void ShowErrorBox(HWND owner, const std::string& message);

// "kelvane: MESSAGE" on the standard error stream, when the process has one.
void WriteNotice(const std::string& message);

// What the system says of its last failed call, as "what (the system's words, error N)".
std::string SystemError(const char* what);

} // namespace kelvane
