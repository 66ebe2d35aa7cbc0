#pragma once
// The pickers' dialogs in the window: GTK's native file chooser, shown on the
// main thread while the command worker waits for the answer.

namespace fw::shell {

// Makes select_file and select_folder show the dialogs.
void install_gtk_pickers();

// Answers every pick still waiting with a cancel, and every later one too:
// called once the main loop has stopped.
void close_gtk_pickers();

}  // namespace fw::shell
