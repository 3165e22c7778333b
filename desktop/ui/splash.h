#pragma once
// The start picture, shown for a moment while the program starts.
class QWidget;

// Shows the splash, lets it paint, waits milliseconds and closes it.
void ShowSplash(int milliseconds);
