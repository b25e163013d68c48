// The file-size limit (ulimit -f) met as a failed write, not as the program's end.
#pragma once

// A write past the file-size limit raises SIGXFSZ, whose default action ends the program at once:
// no line, nothing saved, and the save under way leaves its temporary as big as the limit. With the
// signal ignored the write fails with "File too large" instead, which the save routine reports and
// cleans up as it does a full disk, and the program goes on to its orderly end. Called by every
// program's main before it writes anything.
void SizeSignal_Ignore();
