#pragma once

// Every log entry as one line, coloured by its level (a level outside the three keeps the colour
// of the line before) and prefixed "[n]" when repeated n > 1 times. Shared by the console's log
// pane and the log tab; texts are shown as they are, never as formats.
void DrawLogEntries();
