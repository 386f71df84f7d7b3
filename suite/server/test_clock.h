#pragma once
// A test facility, not a setting for real use: the environment variable VEL_SERVER_NOW
// replaces the server's clock, so a test can walk a periodic job through weeks in seconds.
// Its value is a local time "yyyymmdd", "yyyymmddhhmm" or "yyyymmddhhmmss", or "@" and the
// path of a file holding such a time, read at every look: a test moves the clock by
// rewriting the file. An unreadable value or file falls back to the system clock.
namespace velserver {

// The test clock's time as a date value; 0 when there is no test clock.
double TestClockNow();
// For tests inside one process: a fixed time, or 0 to go back to VEL_SERVER_NOW.
void SetTestClock(double now);

}  // namespace velserver
