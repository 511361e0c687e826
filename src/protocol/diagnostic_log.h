#pragma once
// The opt-in diagnostic log: one line per request with its endpoint, the
// address with every secret masked, the HTTP status, the time taken and the
// transport's error text. Off by default; switched on by "[log] file=" in
// client.ini or "--log FILE" on the command line. Lines are appended, so
// several runs can share one file. Any thread may log.
#include <string>
#include <string_view>

namespace lanxi::protocol {

// Starts logging into `path` (appending). An empty path switches the log
// off. False when the file cannot be opened; the log is then off.
bool OpenDiagnosticLog(const std::string& path);
void CloseDiagnosticLog();
bool DiagnosticLogOn();

// Writes one request's line when the log is on:
//   2026-12-13 04:05:06.789 endpoint=GetPhone status=200 ms=12 error="" url=http://...
void LogRequest(const std::string& url, int status, long long ms, const std::string& error);

// Writes one line about the client itself when the log is on (secrets masked):
//   2026-12-13 04:05:06.789 note="kept numbers of 张三: the list is damaged"
void LogNote(const std::string& text);

// `text` with every secret it may hold replaced by "***": the values of the
// query keys that carry passwords and security answers ("password",
// "password1", "p", "w", "w1", "Answer", and any key whose name holds "pass",
// "pwd" or "secret"), the password of a "user:password@" part of an address,
// and, wherever they stand, the logged-in password and the SMTP password of
// the configuration (also in percent form).
std::string MaskSecrets(std::string_view text);

// The endpoint of an address: the first segment of its path ("GetPhone" for
// "http://h:81/GetPhone/username=...", "ys.txt" for "http://h/ys.txt").
std::string EndpointOfUrl(std::string_view url);

}  // namespace lanxi::protocol
