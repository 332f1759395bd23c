// Standard error of torvane-render as lines: the memory stream writes its
// texts ("File error!", ...) without a line end and the progress bar redraws
// one line in place, so the tool's own messages must know whether they start
// at the beginning of a line.
#ifndef TORVANE_APP_RENDER_TOOL_STDERR_H
#define TORVANE_APP_RENDER_TOOL_STDERR_H

// Replaces the C stream stderr by an unbuffered stream that writes to file
// descriptor 2 and remembers the last character written. Call once at the
// start of main, before any thread starts; later calls do nothing.
void RenderTool_TrackStderr();

// Ends the current line of standard error when something has been written
// to it since the last line end. Thread-safe.
void RenderTool_StartStderrLine();

#endif
